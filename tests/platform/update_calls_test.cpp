// Per-frame and per-step calls: every started, shown behaviour in creation order; a
// class without its own call (or whose call runs the base one) is left out from then
// on, while hidden ones come back when shown; one made during the walk waits for the
// next frame, one destroyed during it is not called.
#include "platform/loop/loop.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string> calls;

class Caller : public Behaviour {
  ENGINE_COMPONENT(Caller)
  void Update() override {
    calls.push_back(gameObject()->Name());
    if (spawn) {
      spawn = false;
      world().CreateObject("Spawned")->AddComponent<Caller>();
    }
    if (victim) {
      Destroy(victim);
      victim = nullptr;
    }
  }
  void FixedUpdate() override { calls.push_back("fixed " + gameObject()->Name()); }
  bool spawn = false;
  GameObject* victim = nullptr;
};

// Runs the base calls: taken for having none.
class Quiet : public Behaviour {
  ENGINE_COMPONENT(Quiet)
  void Update() override {
    calls.push_back(gameObject()->Name());
    Behaviour::Update();
  }
  void FixedUpdate() override {
    calls.push_back("fixed " + gameObject()->Name());
    Behaviour::FixedUpdate();
  }
};

class Still : public Behaviour {
  ENGINE_COMPONENT(Still)
};

TEST(UpdateCalls, WalkInCreationOrderLeavingOutClassesWithoutCalls) {
  EngineOptions options;
  options.physicsStep = 1.0f / 60.0f;  // one step a frame
  Engine engine(options);
  World& world = engine.world();
  auto* a = world.CreateObject("A")->AddComponent<Caller>();
  world.CreateObject("Q")->AddComponent<Quiet>();
  world.CreateObject("S")->AddComponent<Still>();
  GameObject* hidden = world.CreateObject("H");
  hidden->AddComponent<Caller>();
  GameObject* doomed = world.CreateObject("D");
  doomed->AddComponent<Caller>();
  a->spawn = true;
  a->victim = doomed;

  auto frame = [&] {
    calls.clear();
    engine.Step(1.0f / 60.0f);
    return calls;
  };
  using Calls = std::vector<std::string>;
  // The first frame's step comes before the first-frame set-ups: no per-step calls.
  EXPECT_EQ(frame(), (Calls{"A", "Q", "H"}))
      << "D is destroyed by A's call before its own; Spawned waits for the next frame";
  hidden->SetActive(false);
  EXPECT_EQ(frame(), (Calls{"fixed A", "fixed Q", "A", "Spawned"}))
      << "Q ran the base per-frame call once and is left out; H is hidden; Spawned "
         "starts after this frame's step";
  hidden->SetActive(true);
  EXPECT_EQ(frame(), (Calls{"fixed A", "fixed H", "fixed Spawned", "A", "H", "Spawned"}))
      << "shown again, H is called again in its place";
}

}  // namespace
