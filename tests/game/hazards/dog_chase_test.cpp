// The dog chase: release by the dog frame, the chase at 12.6 units per second, the
// attack and its delayed bite, the give-up, and dog stoppers.
#include "hazard_level.h"

#include "game/hazards/dog_chase.h"
#include "game/player/player_movement.h"
#include "support/scene_error.h"

#include <sstream>

namespace game {
// Reads which dog the player's enemy maker made last.
struct DogChaseTest {
  static engine::GameObject* LastDog(const Player_Enemies& enemies) { return enemies.dog; }
};
}  // namespace game

namespace {

using hazardtest::HazardLevel;
using hazardtest::Piece;

std::string DogFrame(const std::string& name, float z) {
  std::ostringstream s;
  s << R"({"name": ")" << name << R"(", "position": [0, 0, )" << z << R"(],
    "components": [{"type": "BoxCollider", "isTrigger": true, "size": [10, 2, 1], "center": [0, 1, 0]},
                   {"type": "MeshRenderer", "materials": ["White", "White", "Light"]},
                   {"type": "AirportFrameForDog"}]})";
  return s.str();
}

// A volume across the track whose near face (towards -z) is at `nearZ`.
std::string DogStopper(float nearZ, float depth = 1) {
  std::ostringstream s;
  s << R"({"name": "DogStopper", "position": [0, 0, )" << nearZ + depth / 2 << R"(],
    "components": [{"type": "BoxCollider", "isTrigger": true, "size": [10, 2, )" << depth
    << R"(], "center": [0, 1, 0]}, {"type": "DogStopper"}]})";
  return s.str();
}

// The level with the game's dog template set on the character, and helpers for the dog.
class DogLevel : public HazardLevel {
 public:
  void LoadWithDog(std::vector<std::string> objects) {
    Load(std::move(objects), testsupport::kFrame, [](engine::Json& level) {
      for (auto& o : level["objects"])
        if (o["name"] == "Player")
          for (auto& c : o["components"])
            if (c["type"] == "Player_Enemies")
              c["dogPf"] = {{"prefab", "prefabs/dog.json"}};
    });
  }
  // Pieces P0.. of alternating colours, carried.
  void CarryPieces(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back("P" + std::to_string(i));
    Carry(names);
  }
  static std::vector<std::string> PieceObjects(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
      out.push_back(Piece("P" + std::to_string(i), i % 2 ? "Blue" : "Red", -5.0f - i));
    return out;
  }

  engine::GameObject* Dog() { return Find("Dog"); }
  float DogZ() { return Dog()->transform()->Position().z; }
  int Dogs() {
    return static_cast<int>(Payloads<engine::CreateEvent>("Dog").size());
  }
  double Now() { return engine().Time(); }
  game::Player_MovementController* Movement() {
    return Get<game::Player_MovementController>("Player");
  }
};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(DogChaseTest, CatchesAPlayerAtTwelveAfterAboutNineAndAHalfSecondsAndBitesAtPointThree) {
  DogLevel f;
  f.LoadWithDog(With({DogFrame("DogFrame", 5)}, DogLevel::PieceObjects(5)));
  f.CarryPieces(5);
  f.StartRun();
  ASSERT_TRUE(f.StepUntil([&] { return f.Dogs() == 1; }, 120));
  // Made 9 behind; its first step, in the frame it is made, already runs.
  const double released = f.Now();
  const float gap = f.PlayerZ() - f.DogZ();
  EXPECT_NEAR(gap, 9 - 12.6f / 60, 0.25f);
  EXPECT_EQ(f.Count(engine::HapticsEvent{.ms = 200}), 1);

  // It gains 0.6 units per second until it is 3.3 from the player.
  ASSERT_TRUE(f.StepUntil([&] { return f.TimeOf(engine::AnimationEvent{"Attack"}, "Dog") >= 0; }, 900));
  const double attack = f.Now();
  EXPECT_NEAR(attack - released, (gap - 3.3) / 0.6, 0.05);
  // Roughly 9.5 s: a little less, as the dog chases the player as drawn, a physics
  // step behind where it runs.
  EXPECT_GE(attack - released, 8.6);
  EXPECT_LE(attack - released, 10.0);
  EXPECT_EQ(f.Stack()->Count(), 5);

  // The bite lands 0.3 s after the attack: the attacked animation and the top three go.
  f.StepSeconds(0.25);
  EXPECT_EQ(f.Stack()->Count(), 5);
  f.StepSeconds(0.1);
  EXPECT_NEAR(f.TimeOf(engine::AnimationEvent{"Attacked"}, "Player") - attack, 0.3, 0.02);
  EXPECT_EQ(f.Carried(), (std::vector<std::string>{"P0", "P1"}));
  EXPECT_EQ(f.Stops(), 0) << "the run goes on";

  // Until 0.7 s the dog sticks just behind the player, then it stands.
  f.StepSeconds(0.2);
  EXPECT_NEAR(f.PlayerZ() - f.DogZ(), 2.55f + 0.2f, 0.1f);
  f.StepSeconds(0.2);
  const float stood = f.DogZ();
  f.StepSeconds(1);
  EXPECT_FLOAT_EQ(f.DogZ(), stood);
  EXPECT_EQ(f.Triggers("Dog"), (std::vector<std::string>{"Attack"}));

  ASSERT_TRUE(f.StepUntil([&] { return f.Dog() == nullptr; }, 400));
  EXPECT_NEAR(f.Now() - attack, 5, 0.05);
}

TEST(DogChaseTest, PlayerFasterThanTheDogIsNeverCaughtAndTheDogGivesUpElevenBehind) {
  for (float speed : {13.0f, 12.7f}) {
    SCOPED_TRACE("player speed " + std::to_string(speed));
    DogLevel f;
    f.LoadWithDog(With({DogFrame("DogFrame", 5)}, DogLevel::PieceObjects(3)));
    f.CarryPieces(3);
    f.Movement()->MoveSpeed(speed);
    f.StartRun();
    ASSERT_TRUE(f.StepUntil([&] { return f.Dogs() == 1; }, 120));
    const double released = f.Now();
    const float gap = f.PlayerZ() - f.DogZ();
    ASSERT_TRUE(f.StepUntil([&] { return f.TimeOf(engine::AnimationEvent{"Stay"}, "Dog") >= 0; }, 1800));
    // The gap grows by (speed - 12.6) per second, from about 9 to 11. The character
    // moves once per physics step, so a gap read at a frame is good to a step's travel.
    const double gain = speed - 12.6;
    EXPECT_NEAR(f.Now() - released, (11 - gap) / gain, 0.25 / gain + 0.05);
    const float gaveUpAt = f.DogZ();
    EXPECT_GE(f.PlayerZ() - gaveUpAt, 11);
    EXPECT_LT(f.PlayerZ() - gaveUpAt, 11.3f);
    f.StepSeconds(2);
    EXPECT_FLOAT_EQ(f.DogZ(), gaveUpAt) << "a dog that gave up stands";
    EXPECT_EQ(f.Triggers("Dog"), (std::vector<std::string>{"Stay"}));
    EXPECT_EQ(f.Stack()->Count(), 3);
    EXPECT_TRUE(f.StepUntil([&] { return f.Dog() == nullptr; }, 200)) << "gone 5 s after";
  }
}

// The character never starts: it stands inside the dog frame, so the dog is released at
// the first physics step, 9 behind, and reaches it after (9 - 3.3) / 12.6 s.
TEST(DogChaseTest, StoppedPlayerIsStillReachedAndRobbed) {
  DogLevel f;
  f.LoadWithDog(With({DogFrame("DogFrame", 0)}, DogLevel::PieceObjects(2)));
  f.CarryPieces(2);
  ASSERT_EQ(f.Dogs(), 1);
  ASSERT_TRUE(f.StepUntil([&] { return f.TimeOf(engine::AnimationEvent{"Attacked"}, "Player") >= 0; }, 120));
  EXPECT_EQ(f.Carried(), (std::vector<std::string>{"P0"})) << "two pieces: all but the bottom go";
  f.StepSeconds(0.5);
  EXPECT_NEAR(f.DogZ(), f.PlayerZ() - 2.55f, 1e-3f);
}

TEST(DogChaseTest, DogStopperMakesTheDogGiveUpButNotCancelTheBite) {
  struct Case {
    const char* name;
    float stopperNearZ;
    bool bites;
  };
  // The dog's front is 0.5 ahead of its centre; it attacks with its centre at -3.3.
  for (const Case& c : {Case{"before the attack", -6, false}, Case{"just after the attack", -2.3f, true}}) {
    SCOPED_TRACE(c.name);
    DogLevel f;
    f.LoadWithDog(With({DogFrame("DogFrame", 0), DogStopper(c.stopperNearZ, 0.5f)},
                       DogLevel::PieceObjects(4)));
    f.CarryPieces(4);
    const double released = f.TimeOf(engine::CreateEvent{}, "Dog");
    ASSERT_GE(released, 0);
    f.StepSeconds(2);
    const double stay = f.TimeOf(engine::AnimationEvent{"Stay"}, "Dog");
    const double attack = f.TimeOf(engine::AnimationEvent{"Attack"}, "Dog");
    ASSERT_GE(stay, 0);
    EXPECT_EQ(attack >= 0, c.bites);
    EXPECT_EQ(f.Stack()->Count(), c.bites ? 1 : 4);
    if (c.bites) {
      EXPECT_LT(stay - attack, 0.15) << "stopped before the hard follow was due";
      EXPECT_NEAR(f.TimeOf(engine::AnimationEvent{"Attacked"}, "Player") - attack, 0.3, 0.02);
      // The pending hard follow ran anyway and brought the dog right behind the player.
      EXPECT_NEAR(f.DogZ(), f.PlayerZ() - 2.55f, 1e-3f);
    } else {
      EXPECT_LT(f.DogZ(), -3.3f);
    }
    const double doomedFrom = c.bites ? attack : stay;
    ASSERT_TRUE(f.StepUntil([&] { return f.Dog() == nullptr; }, 400));
    EXPECT_NEAR(f.Now() - doomedFrom, 5, 0.05);
  }
}

TEST(DogChaseTest, EachDogFrameReleasesOneDogOnce) {
  DogLevel f;
  f.LoadWithDog({DogFrame("DogFrame1", 5), DogFrame("DogFrame2", 30)});
  engine::Material* light = &f.Find("DogFrame1")->GetComponent<engine::MeshRenderer>()->materials[2];
  f.StartRun();
  ASSERT_TRUE(f.StepUntil([&] { return f.Dogs() == 1; }, 120));
  engine::GameObject* first = game::DogChaseTest::LastDog(*f.Get<game::Player_Enemies>("Player"));
  f.StepSeconds(1.1);
  EXPECT_NEAR(light->color.g, 0, 0.02f) << "the frame's light turned red";
  EXPECT_NEAR(light->color.r, 1, 0.02f);

  ASSERT_TRUE(f.StepUntil([&] { return f.Dogs() == 2; }, 240));
  engine::GameObject* second = game::DogChaseTest::LastDog(*f.Get<game::Player_Enemies>("Player"));
  EXPECT_NE(first, second);
  EXPECT_EQ(f.Count(engine::HapticsEvent{.ms = 200}), 2);

  f.Teleport({0, 0.5f, 2});  // through the first frame again
  f.StepSeconds(1);
  EXPECT_EQ(f.Dogs(), 2);
}

// Found at load, not when the frame fires mid-run.
TEST(DogChaseTest, MissingDogTemplateIsANamedError) {
  HazardLevel f;
  testsupport::ExpectSceneError([&] { f.Load({DogFrame("DogFrame", 5)}); }, {"dogPf"});
}

}  // namespace
