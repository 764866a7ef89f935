// Confetti: bursts are traced, repeat exactly, fall under the world's gravity, live
// out their lifetime after Stop, and show up in the frame's draw list.
#include "platform/loop/loop.h"
#include "platform/render/draw_list.h"
#include "platform/services/services.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Particles : public ::testing::Test {
 protected:
  ParticleSystem* Make(const char* name, Vec3 euler = {0, 0, 0}) {
    GameObject* o = engine.world().CreateObject(name);
    o->transform()->SetEulerAngles(euler);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->burstCount = 30;
    ps->lifetime = 1.5f;
    return ps;
  }
  static void Run(ParticleSystem* ps, float seconds) {
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i) ps->Simulate(kFrame);
  }
  Engine engine;
};

TEST_F(Particles, PlayTracesAndThrowsOneBurstUpwardsInTheCone) {
  ParticleSystem* ps = Make("Confetti");
  ps->spread = 30;
  EXPECT_FALSE(ps->IsPlaying());
  ps->Play();
  EXPECT_TRUE(ps->IsPlaying());
  ASSERT_EQ(ps->Particles().size(), 30u);
  for (const auto& p : ps->Particles()) {
    float cosAngle = glm::normalize(p.velocity).y;
    EXPECT_GE(cosAngle, std::cos(30 * kDeg2Rad) - 1e-4f);
    EXPECT_LE(glm::length(p.velocity), ps->speed + 1e-4f);
    EXPECT_NEAR(glm::length(p.spinAxis), 1, 1e-4f);
  }
  ps->Play();  // a second burst adds to the pieces in flight
  EXPECT_EQ(ps->Particles().size(), 60u);
  auto events = engine.trace().Of<ParticleEvent>();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].object, "Confetti");
  EXPECT_EQ(events[0].As<ParticleEvent>()->op, "play");
}

TEST_F(Particles, BurstsRepeatExactlyFromRunToRun) {
  auto burst = [](Engine& e) {
    GameObject* o = e.world().CreateObject("Confetti");
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->Play();
    for (int i = 0; i < 45; ++i) ps->Simulate(kFrame);
    return ps->Particles();
  };
  Engine a, b;
  auto pa = burst(a), pb = burst(b);
  ASSERT_EQ(pa.size(), pb.size());
  for (size_t i = 0; i < pa.size(); ++i) {
    EXPECT_EQ(pa[i].position, pb[i].position);
    EXPECT_EQ(pa[i].angle, pb[i].angle);
    EXPECT_EQ(pa[i].color, pb[i].color);
  }
  // The game's own random numbers are left alone.
  EXPECT_EQ(a.random().Value(), Engine().random().Value());
}

TEST_F(Particles, PiecesFallAndDieAtTheEndOfTheirLifetimeEvenAfterStop) {
  ParticleSystem* ps = Make("Confetti");
  ps->Play();
  ps->Stop();
  EXPECT_FALSE(ps->IsPlaying());
  Run(ps, 0.5f);
  EXPECT_EQ(ps->Particles().size(), 30u);
  Run(ps, 0.95f);
  EXPECT_EQ(ps->Particles().size(), 30u);
  float before = 0;
  for (const auto& p : ps->Particles()) before += p.velocity.y;
  EXPECT_LT(before, 0);  // everything is on its way down by now
  Run(ps, 0.1f);
  EXPECT_TRUE(ps->Particles().empty());
}

TEST_F(Particles, AnglesWrapIntoOneTurnExactlyAsRepeat360DoesAtAnySpin) {
  // Slow, fast and backwards spins, and steps of more than a full turn a frame.
  struct Case { float spin, dt; };
  for (Case c : {Case{540, kFrame}, Case{-540, kFrame}, Case{90000, kFrame}, Case{540, 1.5f}}) {
    SCOPED_TRACE(c.spin);
    ParticleSystem* ps = Make("Spinner");
    ps->spin = c.spin;
    ps->lifetime = 100;
    ps->Play();
    for (int frame = 0; frame < 40; ++frame) {
      std::vector<float> expected;
      for (const auto& p : ps->Particles()) expected.push_back(Repeat360(p.angle + p.spinSpeed * c.dt));
      ps->Simulate(c.dt);
      ASSERT_EQ(ps->Particles().size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(ps->Particles()[i].angle, expected[i]);
        ASSERT_GE(expected[i], 0);
        ASSERT_LT(expected[i], 360);
      }
    }
  }
}

TEST_F(Particles, StaggeredBurstsDieInTheOrderTheyWereThrown) {
  ParticleSystem* ps = Make("Confetti");
  ps->Play();
  Run(ps, 0.5f);
  ps->Emit();  // a second burst half a second younger
  Run(ps, 1.1f);
  ASSERT_EQ(ps->Particles().size(), 30u);  // the first burst is gone, the second flies on
  for (const auto& p : ps->Particles()) EXPECT_NEAR(p.age, 1.1f, 1e-3f);
  ps->lifetime = 0.5f;  // a shorter life set while pieces fly ends them at the next step
  Run(ps, kFrame);
  EXPECT_TRUE(ps->Particles().empty());
  EXPECT_FALSE(ps->IsPlaying());
}

TEST_F(Particles, GravityPullsTowardsTheWorldsDownWhateverTheEffectsTurn) {
  // Turned upside down, the burst flies towards the world's -y and keeps falling.
  ParticleSystem* ps = Make("Confetti", {180, 0, 0});
  ps->drag = 0;
  ps->Play();
  Run(ps, 0.5f);
  for (const auto& p : ps->Particles()) {
    Vec3 worldVelocity = ps->transform()->TransformDirection(p.velocity);
    EXPECT_LT(worldVelocity.y, -ps->speed * 0.4f);
  }
  EXPECT_FALSE(ps->IsPlaying() && ps->Particles().empty());
}

TEST_F(Particles, DrawListCarriesPiecesOfShownEffectsOnly) {
  ParticleSystem* shown = Make("Shown");
  ParticleSystem* hidden = Make("Hidden");
  shown->transform()->SetPosition({0, 5, 0});
  shown->Play();
  hidden->Play();
  hidden->gameObject()->SetActive(false);
  FrameView view;
  CollectFrame(engine.world(), 100, 100, &view);
  ASSERT_EQ(view.particles.size(), 30u);
  EXPECT_NEAR(view.particles[0].model[3].y, 5, 1e-4f);  // placed in the effect's space
}

}  // namespace
