// Sound over whole levels, played by the bot: every vibration has its cue in the same
// frame, the pick-up pitch climbs with the stack, the music plays, ducks under the
// banner and stops for the level change, and the two settings silence what they say.
#include "app/bot.h"
#include "app/runner.h"
#include "game/sounds.h"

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
  app::RunOptions o;
  o.assets = AR_ASSETS_DIR;
  o.memoryPrefs = true;
  auto e = app::MakeGameEngine(o);
  e->prefs().SetInt("check", 1);
  e->prefs().SetInt("sceneIndex", kLevel);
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
      if (ev.kind == "analytics" && ev.detail.rfind("Start", 0) != 0) ended = true;
      if (ev.kind == "scene" && ended && ev.detail.rfind("load ", 0) == 0) reloaded = true;
    }
  }
  // A little of the next level too: its music starts.
  for (int f = 0; f < 30; ++f) e->Step(1.0f / 60);
  run.events = e->trace().Events();
  EXPECT_TRUE(reloaded) << aim << ": the level never ended";
  return run;
}

std::vector<engine::TraceEvent> Of(const Played& run, const std::string& kind) {
  std::vector<engine::TraceEvent> out;
  for (const auto& e : run.events)
    if (e.kind == kind) out.push_back(e);
  return out;
}

std::string Cue(const engine::TraceEvent& e) { return e.detail.substr(0, e.detail.find(' ')); }
float Pitch(const engine::TraceEvent& e) { return std::stof(e.detail.substr(e.detail.rfind(' ') + 1)); }

// Each vibration length and the cues that may sound with it.
const std::map<std::string, std::set<std::string>> kCuesOfVibration = {
    {"vibrate 20", {"pickup", "throw_off", "confetti"}},
    {"vibrate 60", {"walkway_on", "walkway_off"}},
    {"vibrate 200", {"dog_frame", "cheer", "dissapoint", "stop", "fall"}},
    {"vibrate 50", {"dead"}},
};

void ExpectACueWithEveryVibration(const Played& run) {
  std::map<uint64_t, std::set<std::string>> cuesByFrame;
  for (const auto& e : Of(run, "sound")) cuesByFrame[e.frame].insert(Cue(e));
  int vibrations = 0;
  for (const auto& e : Of(run, "haptics")) {
    if (e.detail == "init") continue;
    ++vibrations;
    const auto& wanted = kCuesOfVibration.at(e.detail);
    const auto& heard = cuesByFrame[e.frame];
    bool any = false;
    for (const auto& cue : wanted) any = any || heard.count(cue);
    EXPECT_TRUE(any) << e.detail << " at frame " << e.frame << " has no cue of its own";
  }
  EXPECT_GT(vibrations, 10);
}

// From the level's start to the first piece lost, each pick-up is higher than the
// one before until the pitch reaches its top.
void ExpectPickUpsToClimb(const Played& run) {
  std::vector<float> pitches;
  for (const auto& e : Of(run, "sound")) {
    const std::string cue = Cue(e);
    if (cue == "throw_off" || cue == "dog_bite") break;
    if (cue == "pickup") pitches.push_back(Pitch(e));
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
  std::vector<std::string> ops;
  for (const auto& e : Of(run, "music")) ops.push_back(e.detail);
  EXPECT_EQ(ops, (std::vector<std::string>{"play theme", "duck theme", "stop theme", "play theme"}));
  uint64_t duckFrame = 0;
  for (const auto& e : Of(run, "music"))
    if (e.detail == "duck theme") duckFrame = e.frame;
  bool jingle = false;
  for (const auto& e : Of(run, "sound")) jingle = jingle || (Cue(e) == banner && e.frame == duckFrame);
  EXPECT_TRUE(jingle) << banner << " is not heard as the music ducks";
}

TEST(Sound, AWonLevel) {
  Played run = Play("success");
  ExpectACueWithEveryVibration(run);
  ExpectPickUpsToClimb(run);
  ExpectMusic(run, "win_banner");
  std::set<std::string> heard;
  for (const auto& e : Of(run, "sound")) heard.insert(Cue(e));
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
  for (const auto& e : Of(run, "sound")) heard.insert(Cue(e));
  EXPECT_TRUE(heard.count("dissapoint"));
}

TEST(Sound, WithSoundOffNothingPlaysAndVibrationsGoOn) {
  Played run = Play("success", {{"sound", 0}});
  EXPECT_TRUE(Of(run, "sound").empty());
  EXPECT_TRUE(Of(run, "music").empty());
  EXPECT_GT(run.motorCalls, 10);
}

TEST(Sound, WithVibrationOffTheMotorIsStillAskedButNeverMoves) {
  Played run = Play("success", {{"vibration", 0}});
  EXPECT_GT(Of(run, "haptics").size(), 10u);
  EXPECT_EQ(run.motorCalls, 0);
  EXPECT_FALSE(Of(run, "sound").empty());
}

}  // namespace
