// A piece of luggage through its life: the size rule, a refused pick-up, sinking onto
// the piece below, the thrown-off piece's last five seconds, the ladder glide and the
// piece that switches the steering on.
#include "luggage_scene.h"

#include "game/finish/finish.h"
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>

using luggagetest::LevelScene;
using luggagetest::Piece;

namespace {

Piece At(const std::string& name, const std::string& size, float z, float height = 0.5f) {
  Piece p;
  p.name = name;
  p.size = size;
  p.height = height;
  p.position = {4, 0, z};
  return p;
}

float LocalY(LevelScene& s, const std::string& name) { return s.tr(name)->LocalPosition().y; }

}  // namespace

TEST(LuggageSizeRule, APieceFitsOnItsOwnSizeOrALargerOne) {
  struct Case {
    std::vector<std::string> stacked;  // bottom first
    std::string piece;
    bool joins;
  };
  const std::string S = "Luggage_Small", M = "Luggage_Medium", L = "Luggage_Large";
  const Case cases[] = {
      {{}, L, true},       {{S}, L, true},      // at most one piece: anything goes
      {{L, S}, S, true},   {{L, S}, M, false},  {{L, S}, L, false},
      {{L, M}, S, true},   {{L, M}, M, true},   {{L, M}, L, false},
      {{L, L}, S, true},   {{L, L}, M, true},   {{L, L}, L, true},
      {{L, M, S}, L, false}};
  for (const Case& c : cases) {
    std::string label = c.piece + " on";
    for (const auto& t : c.stacked) label += " " + t;
    SCOPED_TRACE(label);
    std::vector<Piece> pieces;
    std::vector<std::string> names;
    for (size_t i = 0; i < c.stacked.size(); ++i) {
      names.push_back("S" + std::to_string(i));
      pieces.push_back(At(names.back(), c.stacked[i], 10.0f + 2 * i));
    }
    pieces.push_back(At("New", c.piece, 30));
    LevelScene s(pieces);
    s.Pick(names);
    ASSERT_EQ(s.stack()->Count(), static_cast<int>(c.stacked.size()));

    s.piece("New")->AddToStack();
    EXPECT_EQ(s.stack()->Count(), static_cast<int>(c.stacked.size()) + (c.joins ? 1 : 0));
  }
}

TEST(LuggageRefused, ComesUpOnTopAndIsThrownOffWithoutCounting) {
  // Thirteen small pieces, so that the camera's refresh at the refused pick-up shows:
  // it sees 13 pieces for the first time and rises to the middle band.
  std::vector<Piece> pieces;
  std::vector<std::string> names;
  for (int i = 0; i < 13; ++i) {
    names.push_back("S" + std::to_string(i));
    pieces.push_back(At(names.back(), "Luggage_Small", 10.0f + 2 * i));
  }
  pieces.push_back(At("Big", "Luggage_Large", 50, 0.8f));
  LevelScene s(pieces);
  s.Pick(names);
  ASSERT_FLOAT_EQ(s.camera()->YPosition(), 6);
  const int pulses = s.Count(engine::HapticsEvent{.ms = 20});

  s.piece("Big")->AddToStack();
  EXPECT_EQ(s.LayerOf("Big"), "Luggage_Taken");
  EXPECT_EQ(s.Count(engine::HapticsEvent{.ms = 20}), pulses + 1);
  s.piece("Big")->AddToStack();  // not ownerless any more: nothing happens
  EXPECT_EQ(s.Count(engine::HapticsEvent{.ms = 20}), pulses + 1);

  // Shrinks where it lies, then appears on top of the stack and grows there.
  engine::Transform* big = s.tr("Big");
  ASSERT_TRUE(s.StepUntil([&] { return big->Parent() == s.tr("Stack"); }, 10));
  EXPECT_NEAR(big->LocalPosition().y, 1.582f + 13 * 0.5f, 1e-4);
  EXPECT_LT(big->LocalScale().y, 0.5f);
  ASSERT_TRUE(s.StepUntil([&] { return s.LayerOf("Big") == "Luggage_Lost"; }, 12));

  // Thrown off with a hop and a spin about -x; the stack never counted it.
  EXPECT_EQ(big->Parent(), nullptr);
  EXPECT_FLOAT_EQ(big->LocalScale().y, 1);
  auto* body = s.Find("Big")->GetComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_NEAR(body->velocity.y, 3, 0.25);
  EXPECT_LT(body->angularVelocity.x, -5);
  EXPECT_EQ(s.stack()->Count(), 13);
  EXPECT_FLOAT_EQ(s.stack()->Height(), 1.582f + 13 * 0.5f);
  EXPECT_EQ(s.Count(engine::HapticsEvent{.ms = 20}), pulses + 2);

  s.StepSeconds(1);
  EXPECT_FLOAT_EQ(s.camera()->YPosition(), 8);
}

TEST(LuggageRefused, ThrownOffByAFrameOnItsWayUpItLeavesTheStackAlone) {
  LevelScene s({At("A", "Luggage_Small", 10), At("B", "Luggage_Small", 12),
                At("Big", "Luggage_Large", 14)});
  s.Pick({"A", "B"});
  auto* slider = s.Get<game::UI_Scale>("Slider");
  const float value = slider->Value();

  s.piece("Big")->AddToStack();
  s.Step(3);
  const size_t mark = s.Mark();
  s.piece("Big")->RemoveFromStack(true, true);  // as the lamp frame does
  EXPECT_TRUE(s.StackNotes(mark).empty());
  EXPECT_FLOAT_EQ(slider->Value(), value);
  EXPECT_EQ(s.stack()->Count(), 2);
  s.StepSeconds(1);
  EXPECT_EQ(s.tr("Big")->Parent(), nullptr);
  EXPECT_FLOAT_EQ(slider->Value(), value);
}

TEST(LuggageSinking, TheTopPieceSinksOntoTheBottomOneAtFivePerSecond) {
  LevelScene s({At("A", "Luggage_Large", 10, 0.5f), At("B", "Luggage_Large", 12, 1.5f),
                At("C", "Luggage_Large", 14, 0.7f)});
  s.Pick({"A", "B", "C"});
  ASSERT_NEAR(LocalY(s, "C"), 3.582f, 1e-4);

  s.piece("B")->RemoveFromStack(true, true);
  s.StepSeconds(0.2);  // ten physics steps of 0.02 s
  EXPECT_NEAR(LocalY(s, "C"), 3.582f - 1.0f, 0.11);
  s.StepSeconds(0.5);
  EXPECT_NEAR(LocalY(s, "C"), 2.082f, 0.011);  // resting on A
  const float rested = LocalY(s, "C");
  s.StepSeconds(1);
  EXPECT_FLOAT_EQ(LocalY(s, "C"), rested);
  EXPECT_NEAR(LocalY(s, "A"), 1.582f, 1e-5);
}

TEST(LuggageSinking, WithTheBottomPieceGoneThePileSettlesOnTheStackFloor) {
  LevelScene s({At("A", "Luggage_Large", 10), At("B", "Luggage_Large", 12),
                At("C", "Luggage_Large", 14)});
  s.Pick({"A", "B", "C"});

  s.piece("A")->RemoveFromStack(true, true);
  s.StepSeconds(2);
  EXPECT_NEAR(LocalY(s, "B"), 1.582f, 1e-4);
  EXPECT_NEAR(LocalY(s, "C"), 2.082f, 0.1);
  EXPECT_GE(LocalY(s, "C"), 2.082f - 0.1f);
}

TEST(LuggageFirstOnPlatform, SwitchesSteeringOnAndNeverSinks) {
  for (bool first : {false, true}) {
    SCOPED_TRACE(first ? "firstOnPlatform" : "ordinary");
    Piece a = At("A", "Luggage_Large", 10);
    Piece b = At("B", "Luggage_Large", 12);
    b.firstOnPlatform = first;
    LevelScene s({a, b});
    s.Pick({"A"});
    // A finger held down, then dragged to the right after the pick-up.
    s.Press(500, 500);
    s.Step();
    s.piece("B")->AddToStack();
    s.Move(560, 500);
    s.Step(3);
    const float vx = s.Find("Player")->GetComponent<engine::Rigidbody>()->velocity.x;
    if (first)
      EXPECT_GT(vx, 0);
    else
      EXPECT_EQ(vx, 0);

    s.Step(20);
    s.piece("A")->RemoveFromStack(true, true);
    s.StepSeconds(1);
    if (first)
      EXPECT_NEAR(LocalY(s, "B"), 2.082f, 1e-4);  // stays where it was put
    else
      EXPECT_NEAR(LocalY(s, "B"), 1.582f, 1e-4);
  }
}

TEST(LuggageLost, LivesFiveSecondsOnTheLostLayer) {
  LevelScene s({At("A", "Luggage_Large", 10)});
  s.Pick({"A"});
  engine::WeakRef<engine::GameObject> a = s.Find("A");

  s.piece("A")->RemoveFromStack(true, true);
  EXPECT_EQ(s.stack()->Count(), 0);
  s.StepSeconds(4.9);
  ASSERT_TRUE(a);
  EXPECT_EQ(s.LayerOf("A"), "Luggage_Lost");
  s.StepSeconds(0.2);
  EXPECT_FALSE(a);
}

TEST(LuggageLost, APieceThrownOffWhileStillShrinkingStaysOff) {
  LevelScene s({At("A", "Luggage_Large", 10), At("B", "Luggage_Large", 12),
                At("C", "Luggage_Large", 14)});
  s.Pick({"A", "B"});
  s.piece("C")->AddToStack();
  s.Step(2);
  s.stack()->Remove(1);  // a bite that takes the piece just picked up
  EXPECT_EQ(s.LayerOf("C"), "Luggage_Lost");
  s.StepSeconds(1);
  EXPECT_EQ(s.tr("C")->Parent(), nullptr);
  EXPECT_EQ(s.stack()->Count(), 2);
}

TEST(LuggageLadder, GlidesItsStepAlongZ) {
  for (float shift : {0.0f, 0.8f}) {
    SCOPED_TRACE(shift);
    LevelScene s({At("A", "Luggage_Large", 10)});
    s.piece("A")->ShiftForLedder(shift);
    float reachedAt = -1;
    bool beyond = false;
    for (int frame = 1; frame <= 40; ++frame) {
      s.Step();
      const float z = s.tr("A")->Position().z;
      if (z > 10 + shift + 1e-5f) beyond = true;
      if (reachedAt < 0 && z == 10 + shift) reachedAt = frame / 60.0f;
    }
    EXPECT_FALSE(beyond);
    EXPECT_FLOAT_EQ(s.tr("A")->Position().z, 10 + shift);
    if (shift > 0) {
      EXPECT_GT(reachedAt, 0.26f);
      EXPECT_LT(reachedAt, 0.32f);
    }
  }
}
