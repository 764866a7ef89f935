// Sound over whole levels, played by the bot: every vibration has its cue in the same
// frame, the pick-up pitch climbs with the stack, the music plays, ducks under the
// banner and stops for the level change, and the two settings silence what they say.
#include "app/bot.h"
#include "app/runner.h"
#include "game/sounds.h"
#include "support/game_at_scene.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// A level rich in hazards: gates, frames, a dog and walkways.
constexpr int kLevel = 10;

struct Played {
  std::vector<engine::TraceEvent> events;
  int motorCalls = 0;  // vibrations that reached the device
};

Played Play(const std::string& aim, std::map<std::string, int> prefs = {}) {
  auto e = testsupport::GameAtScene(kLevel);
  for (auto& [key, value] : prefs) e->prefs().SetInt(key, value);
  Played run;
  e->haptics().device = [&run](int) { ++run.motorCalls; };
  app::Bot bot(*e, aim, 1);
  bool ended = false, reloaded = false;
  size_t seen = 0;
  for (int f = 0; f < 60 * 150 && !reloaded; ++f) {
    bot.BeforeFrame();
    e->Step(1.0f / 60);
    for (const auto& events = e->trace().Events(); seen < events.size(); ++seen) {
      const auto& ev = events[seen];
      if (auto* a = ev.As<engine::AnalyticsEvent>(); a && a->status != "Start") ended = true;
      if (ev.Is<engine::SceneLoadEvent>() && ended) reloaded = true;
    }
  }
  // A little of the next level too: its music starts.
  for (int f = 0; f < 30; ++f) e->Step(1.0f / 60);
  run.events = e->trace().Events();
  EXPECT_TRUE(reloaded) << aim << ": the level never ended";
  return run;
}

// (frame, payload) of every event of kind E.
template <class E> std::vector<std::pair<uint64_t, E>> Of(const Played& run) {
  std::vector<std::pair<uint64_t, E>> out;
  for (const auto& e : run.events)
    if (const E* d = e.As<E>()) out.emplace_back(e.frame, *d);
  return out;
}

// Each vibration length (ms) and the cues that may sound with it.
const std::map<int, std::set<std::string>> kCuesOfVibration = {
    {20, {"pickup", "throw_off", "confetti"}},
    {60, {"walkway_on", "walkway_off"}},
    {200, {"dog_frame", "cheer", "dissapoint", "stop", "fall"}},
    {50, {"dead"}},
};

void ExpectACueWithEveryVibration(const Played& run) {
  std::map<uint64_t, std::set<std::string>> cuesByFrame;
  for (const auto& [frame, s] : Of<engine::SoundEvent>(run)) cuesByFrame[frame].insert(s.cue);
  int vibrations = 0;
  for (const auto& [frame, h] : Of<engine::HapticsEvent>(run)) {
    if (!h.ms) continue;
    ++vibrations;
    const auto& wanted = kCuesOfVibration.at(*h.ms);
    const auto& heard = cuesByFrame[frame];
    bool any = false;
    for (const auto& cue : wanted) any = any || heard.count(cue);
    EXPECT_TRUE(any) << "a vibration of " << *h.ms << " ms at frame " << frame
                     << " has no cue of its own";
  }
  EXPECT_GT(vibrations, 10);
}

// From the level's start to the first piece lost, each pick-up is higher than the
// one before until the pitch reaches its top.
void ExpectPickUpsToClimb(const Played& run) {
  std::vector<float> pitches;
  for (const auto& [frame, s] : Of<engine::SoundEvent>(run)) {
    if (s.cue == "throw_off" || s.cue == "dog_bite") break;
    if (s.cue == "pickup") pitches.push_back(static_cast<float>(s.pitch));
  }
  // Three at least: aiming at fail, the bot takes as few pieces as it can.
  ASSERT_GE(pitches.size(), 3u);
  EXPECT_FLOAT_EQ(pitches[0], 1.0f);
  const float top = game::sounds::RisingPitch(100);
  for (size_t i = 1; i < pitches.size(); ++i) {
    if (pitches[i - 1] < top - 1e-3f)
      EXPECT_GT(pitches[i], pitches[i - 1]) << "pick-up " << i;
    else
      EXPECT_NEAR(pitches[i], top, 1e-3f) << "pick-up " << i;
  }
}

// play (the level), duck (the banner, with its jingle), stop (the fade), play (the next).
void ExpectMusic(const Played& run, const char* banner) {
  std::vector<engine::MusicEvent> ops;
  uint64_t duckFrame = 0;
  for (const auto& [frame, m] : Of<engine::MusicEvent>(run)) {
    ops.push_back(m);
    if (m.op == "duck") duckFrame = frame;
  }
  EXPECT_EQ(ops, (std::vector<engine::MusicEvent>{
                     {"play", "theme"}, {"duck", "theme"}, {"stop", "theme"}, {"play", "theme"}}));
  bool jingle = false;
  for (const auto& [frame, s] : Of<engine::SoundEvent>(run))
    jingle = jingle || (s.cue == banner && frame == duckFrame);
  EXPECT_TRUE(jingle) << banner << " is not heard as the music ducks";
}

TEST(Sound, AWonLevel) {
  Played run = Play("success");
  ExpectACueWithEveryVibration(run);
  ExpectPickUpsToClimb(run);
  ExpectMusic(run, "win_banner");
  std::set<std::string> heard;
  for (const auto& [frame, s] : Of<engine::SoundEvent>(run)) heard.insert(s.cue);
  for (const char* cue : {"cheer", "confetti", "ladder_step", "jump", "aircraft", "gate_open"})
    EXPECT_TRUE(heard.count(cue)) << cue;
  EXPECT_GE(heard.size(), 12u);
  EXPECT_GT(run.motorCalls, 0);
}

TEST(Sound, ALostLevel) {
  Played run = Play("fail");
  ExpectACueWithEveryVibration(run);
  ExpectPickUpsToClimb(run);
  ExpectMusic(run, "lose_banner");
  std::set<std::string> heard;
  for (const auto& [frame, s] : Of<engine::SoundEvent>(run)) heard.insert(s.cue);
  EXPECT_TRUE(heard.count("dissapoint"));
}

TEST(Sound, WithSoundOffNothingPlaysAndVibrationsGoOn) {
  Played run = Play("success", {{"sound", 0}});
  EXPECT_TRUE(Of<engine::SoundEvent>(run).empty());
  EXPECT_TRUE(Of<engine::MusicEvent>(run).empty());
  EXPECT_GT(run.motorCalls, 10);
}

TEST(Sound, WithVibrationOffTheMotorIsStillAskedButNeverMoves) {
  Played run = Play("success", {{"vibration", 0}});
  EXPECT_GT(Of<engine::HapticsEvent>(run).size(), 10u);
  EXPECT_EQ(run.motorCalls, 0);
  EXPECT_FALSE(Of<engine::SoundEvent>(run).empty());
}

}  // namespace
