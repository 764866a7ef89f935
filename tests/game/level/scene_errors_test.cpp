// Scenes that lack what the level and player classes need are reported with the
// class, the object and the field, never a crash.
#include "support/fixture.h"
#include "support/scene_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Loads scenes that each lack something a component needs and checks that the error raised names
// what is missing. The table pairs a scene with the words its error has to mention, and one test
// runs every row through the load. A scene without a curtain for its manager has its own test,
// because that error comes from the first step and not from the load.
struct BadScene {
  const char* name;
  const char* json;
  // Quoted entries such as 'Player' are object names as the message prints them; the others are
  // classes, fields or missing objects.
  std::vector<const char*> mentions;
};

// Scenes hold enough for set-up to get as far as the lack being tested. The confetti row, for
// example, asks for 3 effects and has two children, each with a valid ParticleSystem.
const BadScene kBadScenes[] = {
    {"no track",
     R"({"objects": [{"name": "Player", "components": [{"type": "Rigidbody"},
         {"type": "Player_MovementController"}]}]})",
     {"Player_MovementController", "'Player'", "border", "Platform"}},
    {"track without a box",
     R"({"objects": [{"name": "Platform"}, {"name": "Player", "components": [
         {"type": "Rigidbody"}, {"type": "Player_MovementController"}]}]})",
     {"border", "'Platform'", "BoxCollider"}},
    {"no hint",
     R"({"objects": [{"name": "Platform", "components": [{"type": "BoxCollider"}]},
         {"name": "Player", "components": [{"type": "Rigidbody"},
         {"type": "Player_MovementController"}, {"type": "Player_Rotation"},
         {"type": "Player_States"}]}]})",
     {"slideToMove", "SlideToMove"}},
    {"no manager",
     R"({"objects": [{"name": "Player", "components": [{"type": "Animator"},
         {"type": "Player_States"}]}]})",
     {"Player_States", "levelManager", "Manager"}},
    {"canvas without the lose banner",
     R"({"objects": [{"name": "Canvas", "components": [{"type": "UI_ConclusionBanners"}],
         "children": [{"name": "Win", "components": [{"type": "RectTransform"}]},
                      {"name": "Slider"}]}]})",
     {"UI_ConclusionBanners", "looseTransform", "Loose"}},
    {"banner without a rectangle",
     R"({"objects": [{"name": "Canvas", "components": [{"type": "UI_ConclusionBanners"}],
         "children": [{"name": "Win"}, {"name": "Loose"}, {"name": "Slider"}]}]})",
     {"winTransform", "Canvas/Win", "RectTransform"}},
    {"fewer effects than confetti",
     R"({"objects": [{"name": "Burst", "components": [{"type": "Confetti", "confettiQuantity": 3}],
         "children": [{"name": "C0", "components": [{"type": "ParticleSystem"}]},
                      {"name": "C1", "components": [{"type": "ParticleSystem"}]}]}]})",
     {"Confetti", "'Burst'", "confetti"}},
    {"curtain without an image",
     R"({"objects": [{"name": "Curtain", "components": [{"type": "Curtain_Fade"}]}]})",
     {"Curtain_Fade", "image", "Image"}},
};

TEST(LevelSceneErrors, NameTheClassObjectAndField) {
  for (const BadScene& c : kBadScenes) {
    SCOPED_TRACE(c.name);
    // A new game for each row, so nothing from a load that broke off reaches the next.
    testsupport::GameFixture f;
    testsupport::ExpectSceneError([&] { f.Load(c.json, "bad.json"); }, c.mentions);
  }
}

TEST(LevelSceneErrors, ManagerWithoutCurtainIsReportedBeforeItsFirstFrame) {
  testsupport::GameFixture f;
  // Outside the check on purpose: this load has to succeed, and only the step may raise the error.
  f.Load(R"({"objects": [{"name": "Manager", "components": [{"type": "Manager_LevelManager"}]}]})");
  testsupport::ExpectSceneError([&] { f.Step(); }, {"Manager_LevelManager", "Curtain"});
}

}  // namespace
