// Drawing between physics steps, with transforms moved in per-step calls (no physics
// needed): per-step calls see the simulated pose, per-frame calls the pose between the
// last two steps, and teleports show at once at the new place.
#include "platform/core/core.h"
#include "platform/loop/loop.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::GameObject;
using engine::Vec3;

constexpr float kFrame = 1.0f / 60.0f;

// Moves its object 1 unit along z every physics step and notes where each step
// found it; may teleport, re-parent or make an object in a chosen step.
class Stepper : public engine::Behaviour {
  ENGINE_COMPONENT(Stepper)
  void FixedUpdate() override {
    ++steps;
    seen.push_back(transform()->Position().z);
    if (moving) transform()->SetLocalPosition(transform()->LocalPosition() + Vec3(0, 0, 1));
    if (steps == reparentAt) transform()->SetParent(newParent);
    if (steps == makeAt) made = world().CreateObject("Made");
    if (made && steps == makeAt) made->transform()->SetPosition({7, 0, 7});
  }
  int steps = 0;
  bool moving = true;
  int reparentAt = -1, makeAt = -1;
  engine::Transform* newParent = nullptr;
  GameObject* made = nullptr;
  std::vector<float> seen;
};

// Follows the stepper 2 units behind in its per-frame call, as a camera does, and
// notes where the frame showed the stepper.
class Follower : public engine::Behaviour {
  ENGINE_COMPONENT(Follower)
  void Update() override {
    const Vec3 p = target->Position();
    shown.push_back(p.z);
    transform()->SetPosition(p - Vec3(0, 0, 2));
  }
  engine::Transform* target = nullptr;
  std::vector<float> shown;
};

struct InterpolationTest : ::testing::Test {
  InterpolationTest() {
    mover = e.world().CreateObject("Mover");
    stepper = mover->AddComponent<Stepper>();
    GameObject* cam = e.world().CreateObject("Camera");
    follower = cam->AddComponent<Follower>();
    follower->target = mover->transform();
    e.Step(kFrame);  // first-frame calls
  }
  float Z() const { return mover->transform()->Position().z; }
  engine::Engine e;
  GameObject* mover = nullptr;
  Stepper* stepper = nullptr;
  Follower* follower = nullptr;
};

TEST_F(InterpolationTest, FramesSeeAnEvenGlideAndStepsSeeTheSimulatedPose) {
  for (int i = 0; i < 60; ++i) {
    e.Step(kFrame);
    // Followers placed in per-frame calls move with what they follow.
    EXPECT_EQ(follower->transform()->Position().z, Z() - 2) << i;
  }
  // Every step saw a whole number of units: the simulated pose.
  for (size_t i = 0; i < stepper->seen.size(); ++i) EXPECT_EQ(stepper->seen[i], float(i)) << i;
  // Every frame moved on by the same 1/60 s of the run at 50 units a second,
  // including the frames without a step, and trails the simulation by one step.
  const auto& shown = follower->shown;
  for (size_t i = 10; i < shown.size(); ++i)
    EXPECT_NEAR(shown[i] - shown[i - 1], 50 * kFrame, 1e-3f) << i;
  EXPECT_NEAR(e.Time() * 50 - 1, Z(), 0.05f);
}

TEST_F(InterpolationTest, AWriteBetweenStepsIsATeleportWithoutSmear) {
  for (int i = 0; i < 20; ++i) e.Step(kFrame);
  // Moved far between steps: shown there at once, and the steps go on from there.
  mover->transform()->SetPosition({3, 0, 100});
  const size_t from = stepper->seen.size();
  e.Step(kFrame);
  EXPECT_GE(Z(), 100);
  EXPECT_LE(Z(), 101);
  EXPECT_EQ(mover->transform()->Position().x, 3);
  ASSERT_GT(stepper->seen.size(), from);
  EXPECT_EQ(stepper->seen[from], 100);
  // Only the part written is taken as it stands: a turn between steps keeps the glide.
  const float before = Z();
  mover->transform()->SetLocalEulerAngles({0, 30, 0});
  e.Step(kFrame);
  EXPECT_NEAR(Z() - before, 50 * kFrame, 1e-3f);
  EXPECT_NEAR(mover->transform()->LocalEulerAngles().y, 30, 1e-3f);
}

TEST_F(InterpolationTest, ReparentedOrMadeInAStepShowsAtItsNewPlace) {
  GameObject* far = e.world().CreateObject("Far");
  far->transform()->SetPosition({0, 50, 0});
  stepper->newParent = far->transform();
  stepper->reparentAt = stepper->steps + 3;
  stepper->makeAt = stepper->steps + 3;
  stepper->moving = false;  // still, so any smear would show
  for (int i = 0; i < 5; ++i) {
    e.Step(kFrame);
    if (stepper->made) break;
  }
  ASSERT_NE(stepper->made, nullptr);
  EXPECT_EQ(mover->transform()->Parent(), far->transform());
  EXPECT_EQ(mover->transform()->Position().z, Z());
  EXPECT_NEAR(mover->transform()->Position().y, 0, 1e-5f);  // world pose kept
  EXPECT_EQ(stepper->made->transform()->Position(), Vec3(7, 0, 7));
}

// Moves a plain object along z every step; in a chosen step it destroys the object
// and brings it back (World::Retire, World::Revive), placed elsewhere.
class Carrier : public engine::Behaviour {
  ENGINE_COMPONENT(Carrier)
  void FixedUpdate() override {
    ++steps;
    engine::Transform* t = box->transform();
    t->SetLocalPosition(t->LocalPosition() + Vec3(0, 0, 1));
    if (steps != reviveAt) return;
    world().Retire(box);
    world().Revive(box, nullptr);
    t->SetPosition({7, 0, 7});
  }
  GameObject* box = nullptr;
  int steps = 0, reviveAt = -1;
};

class Plate : public engine::Component {
  ENGINE_COMPONENT(Plate)
};

// The object brought back is a new one to the interpolation, as a copy would be: it
// shows at its new place at once, without smear from where the old one was going.
TEST_F(InterpolationTest, RevivedInAStepShowsAtItsNewPlace) {
  GameObject* box = e.world().CreateObject("Box");
  box->AddComponent<Plate>();
  auto* carrier = e.world().CreateObject("Carrier")->AddComponent<Carrier>();
  carrier->box = box;
  e.Step(kFrame);  // first-frame calls
  for (int i = 0; i < 6; ++i) e.Step(kFrame);  // gliding: tracked
  carrier->reviveAt = carrier->steps + 1;
  while (carrier->steps < carrier->reviveAt) e.Step(kFrame);
  EXPECT_EQ(box->transform()->Position(), Vec3(7, 0, 7));
  // From there it glides on as any new object moved in steps.
  for (int i = 0; i < 12; ++i) e.Step(kFrame);
  const float z = box->transform()->Position().z;
  EXPECT_GT(z, 7.0f);
  EXPECT_LE(z, 7.0f + static_cast<float>(carrier->steps - carrier->reviveAt));
}

TEST_F(InterpolationTest, WhatStopsMovingRestsAtItsSimulatedPose) {
  e.Step(kFrame);
  e.Step(kFrame);
  stepper->moving = false;
  for (int i = 0; i < 4; ++i) e.Step(kFrame);
  ASSERT_FALSE(stepper->seen.empty());
  EXPECT_EQ(Z(), stepper->seen.back());
  // Destroyed while moving: nothing is left behind to touch.
  stepper->moving = true;
  e.Step(kFrame);
  e.world().Destroy(mover);
  e.world().Destroy(follower->gameObject());
  e.Step(kFrame);
  e.Step(kFrame);
}

// The list shrinks from the middle as things come to rest: one that moves again
// after another took its place in the list glides again, as before it rested.
TEST_F(InterpolationTest, WhatMovesAgainAfterRestingGlidesAgain) {
  GameObject* other = e.world().CreateObject("Other");
  auto* second = other->AddComponent<Stepper>();
  for (int i = 0; i < 3; ++i) e.Step(kFrame);  // both move, the mover listed first
  ASSERT_FALSE(second->seen.empty());
  stepper->moving = false;
  for (int i = 0; i < 4; ++i) e.Step(kFrame);  // the mover rests; the other moves on
  stepper->moving = true;
  follower->shown.clear();
  for (int i = 0; i < 30; ++i) e.Step(kFrame);
  const auto& shown = follower->shown;
  for (size_t i = 5; i < shown.size(); ++i)
    EXPECT_NEAR(shown[i] - shown[i - 1], 50 * kFrame, 1e-3f) << i;
}

}  // namespace
