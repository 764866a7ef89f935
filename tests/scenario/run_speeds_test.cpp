// The run as the shipped levels play it, with the real player prefab (gravity on, its
// frictionless capsule on the track): a finger pressed and held from the start and
// never moved, so the traveller runs straight down the middle lane. Speeds and the
// dog are read from the trace and from snapshots of the world.
#include "support/game_at_scene.h"
#include "platform/data/data.h"
#include "platform/input/input.h"
#include "platform/services/services.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class StraightRun {
 public:
  explicit StraightRun(int scene) {
    engine_ = testsupport::GameAtScene(scene);
    engine_->trace().recordLifecycle = true;
  }
  engine::Engine& engine() { return *engine_; }
  void Frame() {
    if (engine_->FrameCount() == 10) engine_->input().Set({true, {540, 800}});
    engine_->Step(kFrame);
  }
  void Until(double time) {
    while (engine_->Time() < time - 1e-6) Frame();
  }
  // The first event equal to `event` on `object` from `since` on.
  template <class E>
  std::optional<engine::TraceEvent> First(const E& event, const std::string& object = "",
                                          double since = 0) {
    for (const engine::TraceEvent& e : engine_->trace().Events())
      if (const E* d = e.As<E>(); d && *d == event && e.object == object && e.time >= since)
        return e;
    return std::nullopt;
  }
  // World positions by object name, from a snapshot of this frame.
  std::vector<engine::Vec3> Positions(const std::string& name) {
    std::vector<engine::Vec3> out;
    const engine::Json snapshot = engine::SnapshotWorld(engine_->world());
    for (const engine::Json& o : snapshot["objects"])
      if (o["name"] == name) out.emplace_back(o["position"][0], o["position"][1], o["position"][2]);
    return out;
  }
  engine::Vec3 Player() { return Positions("Player").at(0); }

 private:
  std::unique_ptr<engine::Engine> engine_;
};

TEST(RunSpeeds, TwelveStraightTwentyOnAWalkway) {
  StraightRun run(9);  // a full-width walkway from z 150 to 190
  run.Until(2);
  const engine::Json snapshot = engine::SnapshotWorld(run.engine().world());
  for (const engine::Json& o : snapshot["objects"])
    if (o["name"] == "Player")
      for (const engine::Json& c : o["components"])
        if (c["class"] == "Rigidbody") {
          EXPECT_EQ(c["fields"]["useGravity"], true);
        }
  const engine::Vec3 a = run.Player();
  run.Until(3);
  const engine::Vec3 b = run.Player();
  EXPECT_NEAR(b.z - a.z, 12.0f, 0.02f);
  EXPECT_NEAR(b.x, 0.0f, 1e-4f);
  // Onto the walkway: its entry vibrates for 60 ms.
  std::optional<engine::TraceEvent> on;
  while (!(on = run.First(engine::HapticsEvent{.ms = 60})) && run.engine().Time() < 20) run.Frame();
  ASSERT_TRUE(on) << "never reached the walkway";
  EXPECT_NEAR(run.Player().z, 150, 1.5f);
  run.Until(on->time + 0.3);
  const engine::Vec3 c = run.Player();
  run.Until(on->time + 1.3);
  const engine::Vec3 d = run.Player();
  EXPECT_LT(d.z, 190);
  EXPECT_NEAR(d.z - c.z, 20.0f, 0.02f);
}

TEST(RunSpeeds, TheFirstDogCatchesUpAndBitesWhereItsTimingSays) {
  StraightRun run(18);  // its dog has nothing to stop it before the bite
  std::optional<engine::TraceEvent> made;
  while (!(made = run.First(engine::CreateEvent{}, "Dog")) && run.engine().Time() < 10) run.Frame();
  ASSERT_TRUE(made) << "no dog";
  // The dog is made 9 units behind the traveller, at its height and side position.
  const engine::Vec3 start = run.Player();
  const engine::Vec3 dog = run.Positions("Dog").at(0);
  EXPECT_NEAR(start.z - dog.z, 9, 0.5f);
  EXPECT_NEAR(start.y - dog.y, 0, 1e-3f);

  // The gap each frame, read from the objects themselves (a snapshot a frame is slow).
  engine::Transform* player = run.engine().world().FindByName("Player")->transform();
  engine::Transform* first = run.engine().world().FindByName("Dog")->transform();
  float lastGap = start.z - dog.z;
  std::optional<engine::TraceEvent> attack;
  while (!(attack = run.First(engine::AnimationEvent{"Attack"}, "Dog")) && run.engine().Time() < 30) {
    lastGap = glm::distance(player->Position(), first->Position());
    run.Frame();
  }
  ASSERT_TRUE(attack) << "the dog never attacked";
  const double after = attack->time - made->time;
  EXPECT_GE(after, 8.6);
  EXPECT_LE(after, 10.0);
  // It attacks in the first frame within 3.3 units (the dog gains 0.6 a second).
  EXPECT_GT(lastGap, 3.3f);
  EXPECT_LE(glm::distance(run.Player(), run.Positions("Dog").at(0)), 3.3f);

  std::optional<engine::TraceEvent> bite;
  while (!(bite = run.First(engine::AnimationEvent{"Attacked"}, "Player", attack->time)) &&
         run.engine().Time() < attack->time + 1)
    run.Frame();
  ASSERT_TRUE(bite) << "the attack never bit";
  EXPECT_NEAR(bite->time - attack->time, 0.3, kFrame + 1e-6);
  // Three pieces off the stack.
  int removed = 0;
  for (const engine::TraceEvent& e : run.engine().trace().Events())
    if (auto* note = e.As<engine::StackEvent>();
        note && e.frame == bite->frame && note->call == "UI_Scale.RemoveLuggage")
      ++removed;
  EXPECT_EQ(removed, 3);
  // The bite lands where a run at 12 units a second puts it, and the hard follow has
  // the dog just behind: 2.55 plus what the traveller runs in a frame.
  const engine::Vec3 at = run.Player();
  EXPECT_NEAR(at.z - start.z, 12 * (bite->time - made->time), 0.3);
  EXPECT_GT(at.z - start.z, 12 * (8.6 + 0.3));
  EXPECT_LT(at.z - start.z, 12 * (10 + 0.3));
  const float behind = at.z - run.Positions("Dog").at(0).z;
  EXPECT_GT(behind, 2.55f);
  EXPECT_LT(behind, 3.0f);
}

}  // namespace
