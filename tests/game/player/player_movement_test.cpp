// The run and the steering of the character in the small test level, stepped at
// 1/60 s with the physics step of 0.02 s.
#include "game/player/player_movement.h"

#include "game/level/level_run.h"

#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Records, at the start of every physics step, the velocity the character carries
// into it (what the routines of the previous step left) and its x position.
class StepProbe : public engine::Behaviour {
  ENGINE_COMPONENT(StepProbe)
  void FixedUpdate() override {
    auto* rb = GetComponent<engine::Rigidbody>();
    velocity.push_back(rb->velocity);
    x.push_back(rb->Position().x);
  }
  std::vector<engine::Vec3> velocity;
  std::vector<float> x;
};

struct RunTest : ::testing::Test {
  RunTest() {
    run.Launch();
    player = run.Find("Player");
    rb = player->GetComponent<engine::Rigidbody>();
    movement = player->GetComponent<game::Player_MovementController>();
    probe = player->AddComponent<StepProbe>();
    run.Step();  // the probe's first frame
    run.trace().Clear();
  }
  // Steps frames until at least one more physics step has run; the velocity that
  // step left is then rb->velocity.
  void NextPhysicsStep() {
    const size_t n = probe->velocity.size();
    while (probe->velocity.size() == n) run.Step();
  }
  // Moves the finger by `dx` in a frame that holds a physics step.
  void MoveInStep(float dx) {
    InStep([&] { run.Move(run.engine().input().PointerPosition().x + dx, 800); });
  }
  void InStep(const std::function<void()>& change) {
    size_t n = probe->velocity.size();
    do {
      n = probe->velocity.size();
      run.Step();
    } while (probe->velocity.size() != n);
    change();
    run.Step();
    ASSERT_EQ(probe->velocity.size(), n + 1);
  }
  void Touch(float x, float y = 800) {
    run.Press(x, y);
    run.Step();
  }
  float Yaw() const { return player->transform()->LocalEulerAngles().y; }
  // The character running and steering, the finger held still at (x, 800).
  void SteerFrom(float x) {
    Touch(x);
    movement->MoveAside();
    run.Step(10);
    ASSERT_EQ(rb->velocity.x, 0.0f);
  }

  leveltest::LevelRun run;
  engine::GameObject* player = nullptr;
  engine::Rigidbody* rb = nullptr;
  game::Player_MovementController* movement = nullptr;
  StepProbe* probe = nullptr;
};

TEST_F(RunTest, StandsUntilTheFirstTouchThenRunsAtTwelve) {
  run.Step(30);
  EXPECT_EQ(rb->velocity, engine::Vec3(0, 0, 0));
  EXPECT_TRUE(run.Triggers().empty());
  ASSERT_NE(run.Find("SlideToMove"), nullptr);

  Touch(540);
  EXPECT_EQ(run.Triggers(), std::vector<std::string>{"Empty"});
  EXPECT_EQ(run.Find("SlideToMove"), nullptr);  // hidden
  const size_t first = probe->velocity.size();
  run.Step(60);
  ASSERT_GT(probe->velocity.size(), first + 40);
  for (size_t i = first; i < probe->velocity.size(); ++i) {
    EXPECT_EQ(probe->velocity[i].z, 12.0f) << i;
    EXPECT_EQ(probe->velocity[i].x, 0.0f) << i;
  }
  // A second touch starts nothing again.
  run.Release();
  run.Step();
  Touch(300);
  run.Step(10);
  EXPECT_EQ(run.Triggers(), std::vector<std::string>{"Empty"});
  EXPECT_EQ(rb->velocity.z, 12.0f);
  EXPECT_GT(player->transform()->Position().z, 8.0f);
}

TEST_F(RunTest, MoveSpeedAppliesFromTheNextPhysicsStep) {
  Touch(540);
  run.Step(5);
  movement->MoveSpeed(20);
  EXPECT_EQ(movement->MoveSpeed(), 20.0f);
  NextPhysicsStep();
  EXPECT_EQ(rb->velocity.z, 20.0f);
}

TEST_F(RunTest, DraggingDoesNotSteerBeforeMoveAside) {
  Touch(500);
  for (float x = 510; x <= 700; x += 10) {
    run.Move(x, 800);
    run.Step();
  }
  for (const auto& v : probe->velocity) EXPECT_EQ(v.x, 0.0f);
  EXPECT_NE(Yaw(), 0.0f);  // the heading did follow the drag
}

TEST_F(RunTest, SteeringFollowsTheFingerSinceTheLastReference) {
  struct Case {
    float dx;
    float vx;
  };
  SteerFrom(500);
  for (Case c : {Case{10, 15}, Case{-4, -6}, Case{50, 75}, Case{120, 75}, Case{-50, -75},
                 Case{-300, -75}}) {
    SCOPED_TRACE(c.dx);
    MoveInStep(c.dx);
    EXPECT_FLOAT_EQ(rb->velocity.x, c.vx);
    // Held still, the reference catches up and the steering stops.
    run.Step(4);
    EXPECT_EQ(rb->velocity.x, 0.0f);
    player->transform()->SetPosition({0, 1, player->transform()->Position().z});
  }
  // Letting go stops the steering at the next step, whatever the last displacement.
  MoveInStep(30);
  ASSERT_EQ(rb->velocity.x, 45.0f);
  run.Release();
  NextPhysicsStep();
  EXPECT_EQ(rb->velocity.x, 0.0f);
  // A new press far away takes a fresh reference, so the steering does not jump; the
  // steps of the press frame still apply the displacement left from the last drag.
  run.Step(5);
  InStep([&] { run.Press(run.engine().input().PointerPosition().x + 300, 800); });
  EXPECT_FLOAT_EQ(rb->velocity.x, 45.0f);
  NextPhysicsStep();
  EXPECT_EQ(rb->velocity.x, 0.0f);
}

// One frame in six at 60 frames a second has no physics step. A flick or a press
// made in it waits and counts at the next step, as if made in a frame with one.
TEST_F(RunTest, AFlickInAFrameWithoutAStepCountsAtTheNextStep) {
  struct Case {
    float dx;
    float vx;
  };
  SteerFrom(500);
  for (Case c : {Case{100, 75}, Case{-6, -9}, Case{-100, -75}}) {
    SCOPED_TRACE(c.dx);
    // After a frame without a step come five with one, then one without again.
    for (size_t n = probe->velocity.size();; n = probe->velocity.size()) {
      run.Step();
      if (probe->velocity.size() == n) break;
    }
    run.Step(5);
    const size_t n = probe->velocity.size();
    run.Move(run.engine().input().PointerPosition().x + c.dx, 800);
    run.Step();
    ASSERT_EQ(probe->velocity.size(), n) << "the flick's frame had a step";
    NextPhysicsStep();
    EXPECT_FLOAT_EQ(rb->velocity.x, c.vx);
    // Held still afterwards, the steering stops as after any move.
    run.Step(4);
    EXPECT_EQ(rb->velocity.x, 0.0f);
    player->transform()->SetPosition({0, 1, player->transform()->Position().z});
  }
  // So does a new press: made far away in a frame without a step, it takes a fresh
  // reference at the next step instead of counting as a swipe from the old one.
  run.Release();
  run.Step(5);
  for (size_t n = probe->velocity.size();; n = probe->velocity.size()) {
    run.Step();
    if (probe->velocity.size() == n) break;
  }
  run.Step(5);
  const size_t n = probe->velocity.size();
  run.Press(run.engine().input().PointerPosition().x + 300, 800);
  run.Step();
  ASSERT_EQ(probe->velocity.size(), n) << "the press's frame had a step";
  NextPhysicsStep();
  EXPECT_EQ(rb->velocity.x, 0.0f);
  NextPhysicsStep();
  EXPECT_EQ(rb->velocity.x, 0.0f);
}

TEST_F(RunTest, BorderClampPutsTheBodyBackBeforeTheStepsVelocity) {
  // The track collider is 10 wide by its own size (scaled by 2): border 4.5.
  struct Case {
    float x;
    float expected;
  };
  SteerFrom(500);
  for (Case c : {Case{4.7f, 4.5f}, Case{-4.7f, -4.5f}, Case{4.5f, 4.5f}, Case{4.4f, 4.4f},
                 Case{-4.5f, -4.5f}, Case{20, 4.5f}}) {
    SCOPED_TRACE(c.x);
    player->transform()->SetPosition({c.x, 1, player->transform()->Position().z});
    NextPhysicsStep();
    // The next step starts where this one's clamp left the body.
    NextPhysicsStep();
    EXPECT_FLOAT_EQ(probe->x.back(), c.expected);
  }
  // Steering hard into the border: past it by at most one step's travel between
  // steps, back on it after each.
  player->transform()->SetPosition({4.0f, 1, player->transform()->Position().z});
  for (int i = 0; i < 20; ++i) {
    run.Move(run.engine().input().PointerPosition().x + 60, 800);
    run.Step();
  }
  const size_t n = probe->x.size();
  for (size_t i = n - 10; i < n; ++i) EXPECT_LE(probe->x[i], 4.5f + 1e-5f);
  EXPECT_EQ(rb->velocity.x, 75.0f);
}

TEST_F(RunTest, DeactivateStopsTheCharacterForGood) {
  SteerFrom(500);
  MoveInStep(60);
  ASSERT_EQ(rb->velocity.x, 75.0f);
  movement->Deactivate();
  EXPECT_EQ(rb->velocity.x, 0.0f);
  EXPECT_EQ(rb->velocity.z, 0.0f);
  EXPECT_EQ(player->GetComponent<game::Player_Rotation>(), nullptr);
  const size_t from = probe->velocity.size();
  // A held, moving finger, a new steering request (a marked piece picked up after a
  // gate stop) and a second Deactivate change nothing.
  for (int i = 0; i < 30; ++i) {
    run.Move(560 + 20.0f * i, 800);
    run.Step();
  }
  movement->MoveAside();
  movement->MoveForward();
  movement->Deactivate();
  run.Step(30);
  ASSERT_GT(probe->velocity.size(), from + 40);
  for (size_t i = from; i < probe->velocity.size(); ++i) {
    EXPECT_EQ(probe->velocity[i].x, 0.0f) << i;
    EXPECT_EQ(probe->velocity[i].z, 0.0f) << i;
  }
}

TEST_F(RunTest, DeactivateTurnsTheShortWayBackToStraightAhead) {
  struct Case {
    float from;
    float to;  // the value written last, as read back
    float direction;
  };
  for (Case c : {Case{350, 0, +1}, Case{10, 0, -1}, Case{180, 0, -1}, Case{200, 0, +1}}) {
    SCOPED_TRACE(c.from);
    leveltest::LevelRun fresh;
    fresh.Launch();
    auto* p = fresh.Find("Player");
    p->transform()->SetLocalEulerAngles({0, c.from, 0});
    p->GetComponent<game::Player_MovementController>()->Deactivate();
    // Unwrapped around the start, the yaw moves one way only and takes about 0.2 s.
    auto unwrap = [&](float yaw) { return std::remainder(yaw - c.from, 360.0f); };
    float last = 0;
    for (int i = 0; i < 11; ++i) {
      fresh.Step();
      const float moved = unwrap(p->transform()->LocalEulerAngles().y);
      EXPECT_GE(moved * c.direction, last * c.direction - 1e-3f) << i;
      last = moved;
    }
    EXPECT_NE(last, 0.0f);
    fresh.Step(3);
    EXPECT_NEAR(std::remainder(p->transform()->LocalEulerAngles().y - c.to, 360.0f), 0.0f,
                1e-3f);
    EXPECT_NEAR(std::fabs(unwrap(p->transform()->LocalEulerAngles().y)),
                c.from > 180 ? 360 - c.from : c.from, 1e-3f);
  }
}

TEST_F(RunTest, HeadingLeansIntoTheDragAndSettles) {
  struct Case {
    const char* name;
    float dx;
    float heading;  // degrees, read back in [0, 360)
    bool release;
  };
  for (Case c : {Case{"held still", 50, 45, false}, Case{"released", 50, 45, true},
                 Case{"to the left", -50, 315, false}}) {
    SCOPED_TRACE(c.name);
    leveltest::LevelRun fresh;
    fresh.Launch();
    auto* p = fresh.Find("Player");
    fresh.Press(500, 800);
    fresh.Step();
    EXPECT_NEAR(p->transform()->LocalEulerAngles().y, 0.0f, 1e-3f);
    fresh.Move(500 + c.dx, 800);
    fresh.Step();
    EXPECT_NEAR(p->transform()->LocalEulerAngles().y, c.heading, 1e-2f);
    if (c.release) fresh.Release();
    fresh.Step(30);
    const float yaw = p->transform()->LocalEulerAngles().y;
    EXPECT_LT(std::fabs(std::remainder(yaw, 360.0f)), 1.0f);
  }
}

}  // namespace
