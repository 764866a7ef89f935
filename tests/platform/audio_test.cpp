// The synthesiser (envelopes and lengths), audio.json's errors, and the audio
// service's trace, mute and music as a back end sees them.
#include "platform/audio/audio.h"

#include "platform/scene/scene.h"
#include "platform/services/services.h"
#include "support/scene_error.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

using engine::SynthParams;

// Attack, decay, hold and release are durations in seconds, while sustain, in the middle of the
// list, is a level. Fields not set here keep their defaults.
SynthParams Env(float attack, float decay, float sustain, float hold, float release) {
  SynthParams p;
  p.attack = attack, p.decay = decay, p.sustain = sustain, p.hold = hold, p.release = release;
  return p;
}

TEST(Synth, EnvelopeTable) {
  struct Row {
    SynthParams p;
    float t, gain;
  };
  // The stages end at 0.1, 0.3, 0.6 and 1.0 s, and each ramp is linear. Halfway through the decay,
  // at 0.2 s, the gain is 1 - 0.5 * 0.5 = 0.75; halfway through the release, at 0.8 s, it is 0.5 *
  // 0.5 = 0.25.
  const SynthParams adsr = Env(0.1f, 0.2f, 0.5f, 0.3f, 0.4f);
  const SynthParams pluck = Env(0, 0.1f, 0, 0, 0);  // no attack: full at once
  // With neither attack nor decay the gain is 1 from the start until the hold ends at 0.5 s, then
  // falls to 0 by 0.6 s; the row at 0.55 s catches it halfway.
  const SynthParams organ = Env(0, 0, 1, 0.5f, 0.1f);
  const Row rows[] = {
      {adsr, -0.01f, 0},  {adsr, 0, 0},       {adsr, 0.05f, 0.5f}, {adsr, 0.1f, 1},
      {adsr, 0.2f, 0.75f}, {adsr, 0.3f, 0.5f}, {adsr, 0.45f, 0.5f}, {adsr, 0.6f, 0.5f},
      {adsr, 0.8f, 0.25f}, {adsr, 1.0f, 0},   {adsr, 2.0f, 0},
      {pluck, 0, 1},      {pluck, 0.05f, 0.5f}, {pluck, 0.1f, 0},
      {organ, 0, 1},      {organ, 0.49f, 1},   {organ, 0.55f, 0.5f}, {organ, 0.6f, 0},
  };
  for (const Row& r : rows)
    EXPECT_NEAR(r.p.Envelope(r.t), r.gain, 1e-4f)
        << "a" << r.p.attack << " d" << r.p.decay << " s" << r.p.sustain << " h" << r.p.hold
        << " r" << r.p.release << " at t=" << r.t;
}

TEST(Synth, LengthTable) {
  struct Row {
    SynthParams p;
    int sampleRate;
    size_t samples;
  };
  // The expected count is the sum of the four durations times the sample rate; the sustain level
  // adds nothing. In the last row 0.002 + 0.04 + 0.02 + 0.06 = 0.122 s, which at 22050 Hz is
  // 2690.1 and gives 2690 samples.
  const Row rows[] = {
      {Env(0.1f, 0.2f, 0.5f, 0.3f, 0.4f), 22050, 22050},
      {Env(0.1f, 0.2f, 0.5f, 0.3f, 0.4f), 44100, 44100},
      {Env(0.001f, 0, 1, 0, 0), 8000, 8},
      {Env(0.002f, 0.04f, 0.35f, 0.02f, 0.06f), 22050, 2690},
  };
  for (const Row& r : rows) {
    // The filter and the arpeggio are switched on for each wave to show that they neither change
    // the length nor lift the peak above the volume.
    for (engine::Wave wave : {engine::Wave::Sine, engine::Wave::Square, engine::Wave::Noise}) {
      SynthParams p = r.p;
      p.wave = wave;
      p.filter = 3000;
      p.arpeggio = {0, 7, 12};
      p.arpeggioRate = 20;
      auto s = engine::Synthesize(p, r.sampleRate);
      ASSERT_EQ(s.size(), r.samples) << "length " << p.Length() << " at " << r.sampleRate;
      float peak = 0;
      for (float v : s) peak = std::max(peak, std::fabs(v));
      EXPECT_LE(peak, p.volume + 1e-4f);
      // The release ends in silence: no click at the end.
      if (s.size() > 100) {
        // The size test leaves out the 8-sample row, which has no release and so does not have to
        // end quietly.
        EXPECT_LT(std::fabs(s.back()), 0.01f);
      }
    }
  }
}

TEST(Synth, AMusicLoopLastsItsStepsAndItsTailsWrapIntoTheStart) {
  engine::MusicTrack track;
  track.tempo = 120;
  track.stepsPerBeat = 2;  // a step is 0.25 s
  engine::MusicVoice voice;
  // A note lasts 0.351 s, or 2808 samples at 8000 Hz, longer than its 0.25 s step, so it rings on
  // into the rest after it. The last note starts at sample 6000 and would end at 8808, 808 samples
  // beyond the loop.
  voice.instrument = Env(0.001f, 0.05f, 0.8f, 0.1f, 0.2f);
  voice.instrument.wave = engine::Wave::Sine;
  voice.notes = {60, engine::MusicVoice::kRest, engine::MusicVoice::kRest, 69};
  track.voices = {voice};
  auto loop = engine::SynthesizeMusic(track, 8000);
  // The length comes from the steps alone; the tail of the last note must not make the loop
  // longer, or it would drift from its tempo.
  ASSERT_EQ(loop.size(), 8000u);  // four steps of 0.25 s
  // The last note (0.35 s long) starts at 0.75 s and rings 0.1 s into the start.
  float wrapped = 0;
  for (size_t i = 0; i < 700; ++i) wrapped = std::max(wrapped, std::fabs(loop[i]));
  EXPECT_GT(wrapped, 0.05f);
  // Between the first note's end (0.351 s) and the last's start, silence.
  for (size_t i = 2900; i < 6000; ++i) ASSERT_EQ(loop[i], 0.0f) << i;
}

TEST(Synth, EveryCueOfTheGameIsShortAndAudible) {
  std::ifstream f(std::string(AR_ASSETS_DIR) + "/audio.json");
  auto bank = engine::SoundBank::Parse(nlohmann::json::parse(f), "audio.json");
  EXPECT_GE(bank.cues.size(), 12u);
  auto set = engine::SoundSet::Render(bank);
  // Render puts the cues first, in the bank's own order, and the music after them. The loop below
  // depends on this when it pairs set.sounds[i] with the cue at the same position.
  ASSERT_EQ(set.sounds.size(), bank.cues.size() + bank.music.size());
  size_t i = 0;
  for (const auto& [name, cue] : bank.cues) {
    const auto& s = set.sounds[i++];
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f) << name;
    EXPECT_LE(peak, 1.0f) << name;
    EXPECT_LE(s.size(), static_cast<size_t>(3 * bank.sampleRate)) << name << " lasts over 3 s";
  }
}

TEST(SoundBank, ErrorsNameTheCueOrTrackAndTheField) {
  // The rest of a valid track, so that in the row that uses it the tempo is the only thing wrong.
  const std::string track =
      R"("voices": [{"instrument": {"wave": "sine"}, "notes": "C4 - E4 ."}])";
  // At tempo 30 with one step per beat each step takes 2 s, so a hundred steps last 200 s, well
  // over the 60 s a loop may have.
  std::string hundredSteps;
  for (int i = 0; i < 100; ++i) hundredSteps += "C4 ";
  struct Row {
    std::string json, message;
  };
  // The messages are fragments, some without the file name in front. Voices and steps are counted
  // from 1, so "C4 H4" fails at step 2. The "long" row has a hold and a release whose total is too
  // long, and the error is put on the release field.
  const Row rows[] = {
      {R"([])", "audio.json: expected {"},
      {R"({"music": {}})", R"(audio.json: field "cues": expected an object)"},
      {R"({"cues": {}, "sampleRate": 100})", R"(field "sampleRate": expected a number from 8000 to 48000)"},
      {R"({"cues": {"pickup": {"frequency": 440, "attack": -1}}})",
       R"(audio.json: cue "pickup": field "attack": expected a number from 0 to 2)"},
      {R"({"cues": {"pickup": {"frequency": "high"}}})", R"(cue "pickup": field "frequency": expected a number)"},
      {R"({"cues": {"pickup": {"attack": 0.1}}})", R"(cue "pickup": field "frequency": missing)"},
      {R"({"cues": {"pickup": {"frequency": 440, "wave": "bell"}}})", R"(cue "pickup": field "wave": expected sine)"},
      {R"({"cues": {"pickup": {"frequency": 440, "atack": 0.1}}})", R"(cue "pickup": field "atack": unknown field)"},
      {R"({"cues": {"pickup": {"frequency": 440, "arpeggio": [0, 99]}}})", R"(cue "pickup": field "arpeggio": offsets)"},
      {R"({"cues": {"long": {"frequency": 440, "hold": 4, "release": 4}}})", R"(cue "long": field "release": attack + decay + hold + release must last)"},
      {R"({"cues": {"a b": {"frequency": 440}}})", R"(field "cues": "a b" is not a name)"},
      {R"({"cues": {}, "music": {"theme": {"tempo": 1000, )" + track + "}}}",
       R"(music "theme": field "tempo": expected a number from 30 to 300)"},
      {R"({"cues": {}, "music": {"theme": {"voices": [{"instrument": {}, "notes": "C4 H4"}]}}})",
       R"(music "theme": voice 1: field "notes": step 2 "H4" is not a note)"},
      {R"({"cues": {}, "music": {"theme": {"voices": [{"notes": "C4"}]}}})",
       R"(music "theme": voice 1: field "instrument": missing)"},
      {R"({"cues": {}, "music": {"theme": {"voices": [{"instrument": {"sweep": 0}, "notes": "C4"}]}}})",
       R"(music "theme": voice 1: instrument: field "sweep")"},
      {R"({"cues": {}, "music": {"theme": {"tempo": 30, "stepsPerBeat": 1, "voices": [{"instrument": {}, "notes": ")" +
           hundredSteps + R"("}]}}})",
       R"(music "theme": field "voices": one loop lasts more than 60 s)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.json);
    testsupport::ExpectSceneError(
        [&] { engine::SoundBank::Parse(nlohmann::json::parse(r.json), "audio.json"); },
        {r.message});
  }
}

// A back end that writes down what it is asked.
struct Recorder : engine::AudioDevice {
  // The list belongs to the test, because the recorder itself is handed over to Audio in a
  // unique_ptr and the test keeps no pointer to it.
  std::vector<std::string>* calls;
  explicit Recorder(std::vector<std::string>* c) : calls(c) {}
  void Prepare(const engine::SoundBank& bank) override {
    calls->push_back("prepare " + std::to_string(bank.cues.size()));
  }
  // The sound is an index into the rendered set, not a name. The fourth argument is left out of
  // the text, so these tests say nothing about it.
  void Play(int sound, float volume, float pitch, float) override {
    char text[64];
    std::snprintf(text, sizeof text, "play %d %.2f %.2f", sound, volume, pitch);
    calls->push_back(text);
  }
  // A sound of -1 stands for no music, and is what the service sends to stop it.
  void Music(int sound, float volume) override {
    char text[64];
    std::snprintf(text, sizeof text, "music %d %.2f", sound, volume);
    calls->push_back(text);
  }
  // Left out of the list, so the expected calls below do not show master volume changes.
  void SetMasterVolume(float) override {}
  void SetPaused(bool paused) override { calls->push_back(paused ? "pause" : "resume"); }
  bool Playing() const override { return true; }
};

// The sounds are numbered cues first, then music: "a" is 0, "b" is 1 and "theme" is 2, the numbers
// the expected calls use.
engine::SoundBank SmallBank() {
  return engine::SoundBank::Parse(nlohmann::json::parse(R"({
    "cues": {"a": {"frequency": 440}, "b": {"frequency": 880}},
    "music": {"theme": {"voices": [{"instrument": {}, "notes": "C4 E4"}]}}})"),
                                  "audio.json");
}

TEST(AudioService, TracesWhatPlaysAndTellsTheBackEnd) {
  engine::Trace trace;
  engine::Audio audio(&trace);
  std::vector<std::string> calls;
  audio.SetBank(SmallBank());
  // The new device is first given the bank and then the current music. Nothing is wanted yet, so
  // the list opens with "prepare 2" and "music -1 1.00".
  audio.SetDevice(std::make_unique<Recorder>(&calls));
  // The service tells a repeated cue by the trace's frame number, which no engine advances here.
  // Setting it to 2 further down is what lets "b" sound again.
  trace.frame = 1;
  audio.Play("b", 0.5f, 1.5f);
  audio.Play("b");  // the same cue again in this frame: one sound
  audio.Play("a");
  audio.PlayMusic("theme");
  audio.PlayMusic("theme");  // already playing: nothing new
  trace.frame = 2;
  audio.Play("b");
  // Ducking does not stop the track: the same sound is sent to the device again at the lower
  // volume, 0.35.
  audio.DuckMusic();
  audio.Pause();
  audio.Resume();
  audio.StopMusic();
  std::vector<engine::TraceData> traced;
  for (const auto& e : trace.Events()) traced.push_back(e.data);
  // Ten calls leave six events. The repeated cue and the repeated PlayMusic add nothing, and Pause
  // and Resume reach the device but not the trace.
  EXPECT_EQ(traced, (std::vector<engine::TraceData>{
                        engine::SoundEvent{"b", 0.5, 1.5}, engine::SoundEvent{"a", 1, 1},
                        engine::MusicEvent{"play", "theme"}, engine::SoundEvent{"b", 1, 1},
                        engine::MusicEvent{"duck", "theme"}, engine::MusicEvent{"stop", "theme"}}));
  EXPECT_EQ(calls, (std::vector<std::string>{"prepare 2", "music -1 1.00", "play 1 0.50 1.50",
                                             "play 0 1.00 1.00", "music 2 1.00", "play 1 1.00 1.00",
                                             "music 2 0.35", "pause", "resume", "music -1 1.00"}));
  const std::string line = engine::Trace::ToJson(trace.Events()[0]);
  EXPECT_NE(line.find(R"("cue":"b")"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("pitch":1.5)"), std::string::npos) << line;
}

TEST(AudioService, MutedNothingPlaysOrIsTracedAndTheMusicWantedStartsOnUnmuting) {
  engine::Trace trace;
  engine::Audio audio(&trace);
  std::vector<std::string> calls;
  audio.SetBank(SmallBank());
  audio.SetDevice(std::make_unique<Recorder>(&calls));
  // Drops what SetDevice itself sent, so the list holds only what happens from the mute on.
  calls.clear();
  audio.SetMuted(true);
  audio.Play("a");
  audio.PlayMusic("theme");
  // While muted, the service still remembers which track is wanted and that it is ducked, though
  // it neither traces nor forwards either request.
  audio.DuckMusic();
  EXPECT_TRUE(trace.Events().empty());
  EXPECT_EQ(calls, (std::vector<std::string>{"music -1 1.00"}));  // the mute itself
  audio.SetMuted(false);
  // Unmuting brings back the music in its latest state, as one "duck" event rather than a "play"
  // followed by a "duck". The cue asked for while muted is lost, not played late.
  ASSERT_EQ(trace.Events().size(), 1u);
  EXPECT_EQ(trace.Events()[0].data, engine::TraceData(engine::MusicEvent{"duck", "theme"}));
  EXPECT_EQ(calls.back(), "music 2 0.35");
}

TEST(AudioService, WithoutADeviceItTracesTheSame) {
  engine::Trace withDevice, without;
  engine::Audio a(&withDevice), b(&without);
  std::vector<std::string> calls;
  a.SetBank(SmallBank());
  b.SetBank(SmallBank());
  a.SetDevice(std::make_unique<Recorder>(&calls));
  // Both services get the same calls, but only `a` was given a device, so a difference in the
  // traces could come only from that.
  for (engine::Audio* audio : {&a, &b}) {
    audio->PlayMusic("theme");
    audio->Play("a", 1, 2);
    audio->DuckMusic();
  }
  // The sizes must agree before the loop, which indexes both lists by the length of one.
  ASSERT_EQ(withDevice.Events().size(), without.Events().size());
  for (size_t i = 0; i < without.Events().size(); ++i)
    EXPECT_EQ(withDevice.Events()[i].data, without.Events()[i].data);
}

}  // namespace
