// Moving walkways: the speed boost and the wider view while the character is on one,
// the vibrations at entry and exit, and the scrolling belt.
#include "hazard_level.h"

#include "game/hazards/moving_walkway.h"
#include "game/player/player_movement.h"
#include "platform/render/render.h"
#include "support/scene_error.h"

#include <sstream>

namespace {

using hazardtest::HazardLevel;

// A walkway from `fromZ` to `toZ` with its trigger zone and its belt.
std::string Walkway(const std::string& name, float fromZ, float toZ) {
  std::ostringstream s;
  // The root sits midway and the zone is as long as the walkway: 10 to 20 gives z 15 and a length
  // of 10. The camera shift is on the root while the accelerator is on the child zone, so the
  // latter has to look beyond its own object.
  s << R"({"name": ")" << name << R"(", "position": [0, 0, )" << (fromZ + toZ) / 2 << R"(],
    "components": [{"type": "MovablePlatform_CameraShift"}, {"type": "MovablePlatform_MovingVisualization"}],
    "children": [
      {"name": "MovablePlatform", "components": [{"type": "MeshRenderer", "materials": ["DarkGrey", "Belt"]}]},
      {"name": "Zone", "position": [0, 1, 0],
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [10, 2, )" << toZ - fromZ << R"(]},
                      {"type": "MovablePlatform_Accelerate"}]}]})";
  return s.str();
}

class WalkwayLevel : public HazardLevel {
 public:
  float Speed() { return Get<game::Player_MovementController>("Player")->MoveSpeed(); }
  float View() { return Get<engine::Camera>("Main Camera")->fieldOfView; }
  // Entry and exit each vibrate once for 60 ms, so the tests use this count to tell when the
  // character crosses an edge.
  int Vibrations() { return Count(engine::HapticsEvent{.ms = 60}); }
  float BeltOffset(const std::string& walkway) {
    engine::GameObject* belt = Find(walkway)->transform()->Find("MovablePlatform")->gameObject();
    // The belt is material slot 1, and it scrolls along the y of its texture offset.
    return belt->GetComponent<engine::MeshRenderer>()->materials[1].GetTextureOffset("_MainTex").y;
  }
};

TEST(WalkwayTest, OnTheWalkwayTheRunIsFasterAndTheViewWider) {
  WalkwayLevel f;
  f.Load({Walkway("Walkway", 10, 20)});
  f.StartRun();
  ASSERT_TRUE(f.StepUntil([&] { return f.Vibrations() == 1; }, 120));
  EXPECT_FLOAT_EQ(f.Speed(), 20);
  // The view goes from 60 to 75 in 0.2 s, or 12 frames, so after 6 it is at 67.5. One frame
  // changes it by 15 / 12 = 1.25, which the tolerance of 1.3 just covers.
  f.Step(6);  // 0.1 s: half way
  EXPECT_NEAR(f.View(), 67.5f, 1.3f);
  // Thirteen frames in all, one more than the change needs, so the end value is exact.
  f.Step(7);
  EXPECT_FLOAT_EQ(f.View(), 75);
  // Checks that the boost reaches the body itself and not only the stored speed.
  EXPECT_FLOAT_EQ(f.Body()->velocity.z, 20);

  ASSERT_TRUE(f.StepUntil([&] { return f.Vibrations() == 2; }, 60));
  EXPECT_GT(f.PlayerZ(), 20);
  EXPECT_FLOAT_EQ(f.Speed(), 12);
  f.Step(6);
  EXPECT_NEAR(f.View(), 67.5f, 1.3f);
  f.Step(7);
  EXPECT_FLOAT_EQ(f.View(), 60) << "back to the scene's view";
  EXPECT_FLOAT_EQ(f.Body()->velocity.z, 12);
  // With the walkway well behind, no late or repeated exit may follow.
  f.StepSeconds(1);
  EXPECT_EQ(f.Vibrations(), 2);
}

TEST(WalkwayTest, TouchingWalkwaysEndTheBoostAtTheFirstExit) {
  WalkwayLevel f;
  f.Load({Walkway("First", 10, 20), Walkway("Second", 20, 40)});
  f.StartRun();
  // The zones meet at z 20 and the character has some depth, so it enters the second before it has
  // left the first.
  ASSERT_TRUE(f.StepUntil([&] { return f.Vibrations() == 3; }, 120));  // in, in, out
  // Beyond z 25 the view has had more than its 0.2 s to return, so both values checked next are
  // settled.
  ASSERT_TRUE(f.StepUntil([&] { return f.PlayerZ() > 25; }, 60));
  EXPECT_FLOAT_EQ(f.Speed(), 12) << "still on the second walkway, but no boost";
  EXPECT_FLOAT_EQ(f.View(), 60);
  // Leaving the second walkway still vibrates, but the speed is already back at 12 and must not
  // drop further.
  ASSERT_TRUE(f.StepUntil([&] { return f.Vibrations() == 4; }, 120));
  EXPECT_FLOAT_EQ(f.Speed(), 12);
}

TEST(WalkwayTest, OnlyTheCharacterTagCounts) {
  WalkwayLevel f;
  std::vector<std::string> objects = {Walkway("Walkway", 10, 20)};
  struct Visitor {
    const char* tag;
    const char* layer;
  };
  int i = 0;
  // The first visitor is on the character's layer without its tag, which shows that the layer
  // alone is not enough.
  for (const Visitor& v : {Visitor{"Untagged", "Player"}, Visitor{"Luggage_Small", "Luggage_Ownerless"},
                           Visitor{"Untagged", "Dog"}}) {
    std::ostringstream s;
    s << R"({"name": "Visitor)" << i << R"(", "tag": ")" << v.tag << R"(", "layer": ")" << v.layer
      << R"(", "position": [)" << (i - 1) * 2 << R"(, 4, 15],
         "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}]})";
    objects.push_back(s.str());
    ++i;
  }
  f.Load(objects);
  f.StepSeconds(1.5);  // they fall through the zone onto the track
  // Shows that a visitor really got into the zone, without which the missing vibration would prove
  // nothing. The character itself never starts to run here.
  EXPECT_LT(f.Find("Visitor1")->transform()->Position().y, 1.0f);
  EXPECT_EQ(f.Vibrations(), 0);
  EXPECT_FLOAT_EQ(f.Speed(), 12);
  EXPECT_FLOAT_EQ(f.View(), 60);
}

TEST(WalkwayTest, AWalkwayUnderTheCharacterAtLoadBoostsFromTheFirstStepAfterItsStart) {
  // The physics steps before the frame's first-frame calls, so the overlap begins
  // before the walkway has looked up its camera shift.
  WalkwayLevel f;
  // The zone from -5 to 20 already holds the character, and a first frame of 0.02 s is a whole
  // physics step, which brings about the order described above.
  f.Load({Walkway("Walkway", -5, 20)}, 0.02f);
  f.Step(3);
  EXPECT_EQ(f.Vibrations(), 1) << "the entry comes once, after the walkway's start";
  EXPECT_FLOAT_EQ(f.Speed(), 20);
  f.StartRun();
  // The exit must still work after such an early entry, so the boost ends as on any walkway.
  ASSERT_TRUE(f.StepUntil([&] { return f.Vibrations() == 2; }, 120));
  EXPECT_FLOAT_EQ(f.Speed(), 12);
}

TEST(WalkwayTest, BeltScrollsFromTheFirstFrameTwoLengthsPerSecond) {
  WalkwayLevel f;
  f.Load({Walkway("Walkway", 10, 20), Walkway("Other", 100, 110)});
  // Load has already run one frame, so the scroll is measured from here and not from 0.
  const float start = f.BeltOffset("Walkway");
  f.Step(60);
  EXPECT_NEAR(f.BeltOffset("Walkway") - start, 2.0f, 1e-3f);
  // Compared with the first belt's start on purpose: both belts must scroll in step, even the one
  // far from the character.
  EXPECT_NEAR(f.BeltOffset("Other") - start, 2.0f, 1e-3f);
  const auto* plain = f.Find("Walkway")->transform()->Find("MovablePlatform")->gameObject()
                          ->GetComponent<engine::MeshRenderer>();
  EXPECT_FLOAT_EQ(plain->materials[0].GetTextureOffset("_MainTex").y, 0) << "only the belt";
}

TEST(WalkwayTest, MissingPartsAreNamedErrors) {
  struct Case {
    std::string object;
    const char* mentions;
  };
  // The first zone has no parent that could hold the camera shift; the second walkway has no
  // "MovablePlatform" child to take the belt material from.
  const std::vector<Case> cases = {
      {R"({"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "MovablePlatform_Accelerate"}]})",
       "cameraShift"},
      {R"({"name": "Walkway", "components": [{"type": "MovablePlatform_MovingVisualization"}]})",
       "platformMaterial"}};
  for (const Case& c : cases) {
    HazardLevel f;
    testsupport::ExpectSceneError([&] { f.Load({c.object}); }, {c.mentions});
  }
}

}  // namespace
