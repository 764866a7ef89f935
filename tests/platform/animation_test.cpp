// The animation controller (triggers, transitions, one-shot states, cross-fades),
// stepped at 1/60 s, and the clip registry it plays from. The clips here are the
// test's own; the game's are tested with the game.
#include "platform/animation/animation.h"
#include "platform/loop/loop.h"
#include "platform/services/services.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// One bone, "arm", swung by each clip in its own way.
Clip ArmClip(float length, std::function<float(float)> angle) {
  // The clip answers for whatever bone name it is asked about, but only "arm" gets a rotation;
  // another name keeps the default pose. That is why the registry test can ask "test_hit" for
  // "wing" and get zero.
  return {length, [angle](const std::string& bone, float t) {
            BonePose p;
            if (bone == "arm") p.rotation.x = angle(t);
            return p;
          }};
}

// The registry is one shared object, so this runs again for each fixture. Repeating it does no
// harm: adding a known bone keeps the list as it is, and registering a known clip name replaces
// the clip.
void RegisterTestClips() {
  ClipRegistry& clips = ClipRegistry::Get();
  clips.AddBone("arm", BoneJoint::Top);
  clips.Register("test_idle", ArmClip(5, [](float) { return -5.0f; }));
  // 4 * pi * t completes exactly one sine period in the clip's 0.5 s, so the loop joins at 0
  // degrees without a jump.
  clips.Register("test_swing", ArmClip(0.5f, [](float t) { return 45 * std::sin(4 * kPi * t); }));
  // The arm reaches -90 at 0.2 s and stays there to the clip's end at 0.5 s, which gives a held
  // last pose a known value.
  clips.Register("test_hit", ArmClip(0.5f, [](float t) { return -90 * std::min(t / 0.2f, 1.0f); }));
  // The angle stays between -180 and -150, far from the swing's -45 to 45, so a fade between the
  // two has clearly separate ends.
  clips.Register("test_wave", ArmClip(1, [](float t) { return -165 + 15 * std::sin(2 * kPi * t); }));
}

std::shared_ptr<AnimationGraph> SmallGraph() {
  auto g = std::make_shared<AnimationGraph>();
  g->initial = "Idle";
  g->states["Idle"] = {"test_idle", true, 1, ""};
  g->states["Run"] = {"test_swing", true, 1, ""};
  // Hit does not loop, and its last field names the state that follows when the clip ends. The
  // looping states leave that field empty.
  g->states["Hit"] = {"test_hit", false, 1, "Run"};
  g->states["Win"] = {"test_wave", true, 1, ""};
  // Order matters here: from Idle, "Go" fits both the first entry and the "*" one, and the earlier
  // entry wins. From Run only the "*" entry fits, so the same trigger leads to Win.
  g->transitions = {{"Idle", "Go", "Run"}, {"Run", "Hit", "Hit"}, {"*", "Go", "Win"},
                    {"*", "Cheer", "Win"}};
  return g;
}

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    RegisterTestClips();
    EngineOptions o;
    o.assets = AR_ASSETS_DIR;
    engine = std::make_unique<Engine>(o);
    object = engine->world().CreateObject("Runner");
    animator = object->AddComponent<Animator>();
  }
  // Rounds to the nearest whole frame, so 0.15 s is 9 frames even if the float quotient falls just
  // under 9. It drives the animator directly, without stepping the engine's loop.
  void Advance(float seconds) {
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i)
      animator->Advance(kFrame);
  }
  std::vector<std::string> Traced() const {
    std::vector<std::string> out;
    for (const TraceEvent& e : engine->trace().Of<AnimationEvent>()) {
      EXPECT_EQ(e.object, "Runner");
      out.push_back(e.As<AnimationEvent>()->trigger);
    }
    return out;
  }

  std::unique_ptr<Engine> engine;
  GameObject* object = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggersTakeTheFirstMatchingTransitionAndAreAllTraced) {
  animator->data = SmallGraph();
  EXPECT_EQ(animator->State(), "Idle");
  animator->SetTrigger("Go");  // the Idle transition comes before the "*" one
  EXPECT_EQ(animator->State(), "Run");
  animator->SetTrigger("Nope");  // unknown: traced, nothing moves
  EXPECT_EQ(animator->State(), "Run");
  animator->SetTrigger("Go");  // now only "*" matches
  EXPECT_EQ(animator->State(), "Win");
  animator->SetTrigger("Hit");  // no transition from Win: dropped, not kept for later
  animator->SetTrigger("Cheer");
  EXPECT_EQ(animator->State(), "Win");
  // Each SetTrigger call leaves one entry in call order, including "Nope" and "Hit", which matched
  // no transition.
  EXPECT_EQ(Traced(), (std::vector<std::string>{"Go", "Nope", "Go", "Hit", "Cheer"}));
}

TEST_F(AnimatorTest, WithoutGraphDataTriggersAreOnlyTraced) {
  animator->SetTrigger("Empty");
  animator->Advance(kFrame);
  EXPECT_EQ(animator->State(), "");
  EXPECT_EQ(animator->Pose("arm").rotation, Vec3(0));
  EXPECT_EQ(Traced(), std::vector<std::string>{"Empty"});
}

TEST_F(AnimatorTest, OneShotStateMovesOnWhenItsClipEndsAndTimeRestarts) {
  animator->data = SmallGraph();
  animator->SetTrigger("Go");
  Advance(1);
  // StateTime counts from entry into the state and is not wrapped to the clip: it reads 1 s
  // although "test_swing" lasts 0.5 s. The tolerance covers the rounding of sixty added frames.
  EXPECT_NEAR(animator->StateTime(), 1, 1e-3f);
  animator->SetTrigger("Hit");
  EXPECT_EQ(animator->StateTime(), 0);
  // Hit is watched on both sides of its end: 24 frames make 0.4 s, still inside the 0.5 s clip,
  // and 9 more make 0.55 s, just past it.
  Advance(ClipRegistry::Get().Length("test_hit") - 0.1f);
  EXPECT_EQ(animator->State(), "Hit");
  Advance(0.15f);
  EXPECT_EQ(animator->State(), "Run");
}

TEST_F(AnimatorTest, ChangingStateFadesFromTheOldPoseToTheNew) {
  animator->data = SmallGraph();
  animator->SetTrigger("Go");
  Advance(0.1f);
  BonePose running = animator->Pose("arm");
  animator->SetTrigger("Cheer");
  // No time has passed since the trigger, so the fade must still show the old pose; a jump here
  // would be visible as a snap.
  EXPECT_NEAR(animator->Pose("arm").rotation.x, running.rotation.x, 1e-3f);
  animator->Advance(kFrame);
  float mid = animator->Pose("arm").rotation.x;
  const ClipRegistry& clips = ClipRegistry::Get();
  float target = clips.Evaluate("test_wave", "arm", kFrame).rotation.x;
  // Together the two strict checks place the blended angle between both ends, whichever of them is
  // larger.
  EXPECT_LT(std::min(running.rotation.x, target), mid);
  EXPECT_GT(std::max(running.rotation.x, target), mid);
  // Long enough for the fade to finish, yet the state is still under the wave clip's 1 s, so
  // StateTime can be passed to Evaluate without wrapping.
  Advance(0.5f);
  EXPECT_NEAR(animator->Pose("arm").rotation.x,
              clips.Evaluate("test_wave", "arm", animator->StateTime()).rotation.x, 1e-3f);
}

TEST_F(AnimatorTest, LoopingStatesRepeatTheirClipAndOneShotsHoldTheirLastPose) {
  auto g = SmallGraph();
  // Hold plays the same clip as Hit but names no following state, so it has nowhere to go when the
  // clip ends.
  g->states["Hold"] = {"test_hit", false, 1, ""};
  g->transitions.push_back({"*", "Hold", "Hold"});
  animator->data = g;
  animator->SetTrigger("Go");
  // The fade from Idle has to be over by now; a remainder of the idle pose in `early` would spoil
  // the comparison one cycle later.
  Advance(0.3f);
  float early = animator->Pose("arm").rotation.x;
  Advance(0.5f);  // one cycle on
  EXPECT_NEAR(animator->Pose("arm").rotation.x, early, 1e-2f);
  animator->SetTrigger("Hold");
  // Six clip lengths: if the time wrapped, the pose would be back near the clip's start at 0
  // degrees instead of -90.
  Advance(3);
  EXPECT_NEAR(animator->Pose("arm").rotation.x, -90, 1e-3f);
}

TEST(ClipRegistry, UnknownNamesPoseNothingAndBonesAreListedOnce) {
  RegisterTestClips();
  ClipRegistry& clips = ClipRegistry::Get();
  EXPECT_EQ(clips.Evaluate("no such clip", "arm", 1).rotation, Vec3(0));
  EXPECT_EQ(clips.Evaluate("test_hit", "wing", 1).rotation, Vec3(0));
  EXPECT_EQ(clips.Length("no such clip"), 1);
  EXPECT_FALSE(clips.Has("no such clip"));

  // The root is there before any bone is added; adding again only changes the joint.
  EXPECT_EQ(clips.Bones().front(), ClipRegistry::kRoot);
  clips.AddBone("test_neck", BoneJoint::Bottom);
  // Counted only after the bone is in, because the shared registry may already hold bones from
  // other tests.
  size_t count = clips.Bones().size();
  clips.AddBone("test_neck", BoneJoint::Top);
  EXPECT_EQ(clips.Bones().size(), count);
  EXPECT_EQ(clips.JointOf("test_neck"), BoneJoint::Top);
  EXPECT_EQ(clips.JointOf("never added"), BoneJoint::Top);

  // A clip registered again under its name replaces the first.
  clips.Register("test_again", ArmClip(2, [](float) { return 1.0f; }));
  clips.Register("test_again", ArmClip(3, [](float) { return 2.0f; }));
  EXPECT_EQ(clips.Length("test_again"), 3);
  EXPECT_EQ(clips.Evaluate("test_again", "arm", 0).rotation.x, 2);
}

}  // namespace
