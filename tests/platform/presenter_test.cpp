// A presenter of the game's own, and a subclass of an engine one, are advanced once
// per frame by the frame time, after the routines, and only while shown.
#include "platform/animation/animation.h"
#include "platform/loop/loop.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Clock : public Presenter {
  ENGINE_COMPONENT(Clock)
  float seconds = 0;
  std::string stage;  // the stage of the frame that ended before the last call
  std::string* now = nullptr;
  void Present(float frameDelta) override {
    seconds += frameDelta;
    stage = *now;
  }
};

class Puppet : public Animator {
  ENGINE_COMPONENT(Puppet)
};

TEST(Presenter, AdvancedEachShownFrameAfterTheRoutines) {
  Engine engine;
  std::string stage;
  engine.onStage = [&](const char* s) { stage = s; };
  GameObject* o = engine.world().CreateObject("Clock");
  auto* clock = o->AddComponent<Clock>();
  clock->now = &stage;
  auto* puppet = o->AddComponent<Puppet>();
  puppet->data = std::make_shared<AnimationGraph>();

  for (int i = 0; i < 6; ++i) engine.Step(kFrame);
  EXPECT_NEAR(clock->seconds, 6 * kFrame, 1e-6f);
  EXPECT_EQ(clock->stage, "routines");
  EXPECT_NEAR(puppet->StateTime(), 6 * kFrame, 1e-6f);

  o->SetActive(false);
  for (int i = 0; i < 6; ++i) engine.Step(kFrame);
  EXPECT_NEAR(clock->seconds, 6 * kFrame, 1e-6f);
  EXPECT_NEAR(puppet->StateTime(), 6 * kFrame, 1e-6f);

  // A template is never advanced; its copies are.
  GameObject* t = engine.world().CreateTemplate("Template");
  t->AddComponent<Clock>()->now = &stage;
  GameObject* copy = engine.world().Instantiate(*t);
  for (int i = 0; i < 3; ++i) engine.Step(kFrame);
  EXPECT_EQ(t->GetComponent<Clock>()->seconds, 0);
  EXPECT_NEAR(copy->GetComponent<Clock>()->seconds, 3 * kFrame, 1e-6f);
}

}  // namespace
