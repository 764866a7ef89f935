#include "platform/audio/audio.h"
// What sound costs:
//  - BM_SynthesizeAtStartUp: rendering every sound of assets/audio.json, as a back
//    end does once when it opens (goal: every cue within 20 ms; the music loop is
//    timed beside it);
//  - BM_FrameWithSound: whole bot runs of a hazard-rich level, frame by frame, with
//    the player's sound setting off (the baseline: the game as it plays muted, every
//    cue call returning at once), with sound on and no device (a headless run: cues
//    traced only), and with sound on through the real OpenAL back end (OpenAL Soft's
//    "null" output, which mixes on its own thread as a sound card would be fed). The
//    three are run interleaved in one process, and the difference of mean frame
//    times against the muted one is reported (goal: at most 2 µs a frame);
//  - BM_CueCall: one cue call through the OpenAL back end, alone (what a frame pays
//    per cue; the level has about one cue every 30 frames).
// Every frame benchmark reports its outcome (wins, losses, cues played) beside its time.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

namespace bs = benchsupport;

constexpr int kLevel = 10;  // gates, frames, a dog and walkways
constexpr int kRounds = 5;

engine::SoundBank Bank() {
  return engine::SoundBank::Parse(bs::ReadJsonFile(bs::Assets() / "audio.json"), "audio.json");
}

void BM_SynthesizeAtStartUp(benchmark::State& state) {
  engine::SoundBank bank = Bank();
  engine::SoundBank cuesOnly = bank;
  cuesOnly.music.clear();
  const bool withMusic = state.range(0) != 0;
  size_t samples = 0;
  for (auto _ : state) {
    auto set = engine::SoundSet::Render(withMusic ? bank : cuesOnly);
    samples = 0;
    for (const auto& s : set.sounds) samples += s.size();
    benchmark::DoNotOptimize(set);
  }
  state.counters["cues"] = static_cast<double>(bank.cues.size());
  state.counters["tracks"] = withMusic ? static_cast<double>(bank.music.size()) : 0;
  state.counters["seconds_of_sound"] = static_cast<double>(samples) / bank.sampleRate;
  state.SetLabel(withMusic ? "every cue and the music loop" : "every cue (goal 20 ms)");
}
BENCHMARK(BM_SynthesizeAtStartUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The OpenAL device on OpenAL Soft's null output, opened and ready.
std::unique_ptr<engine::AudioDevice> NullOutputDevice(const engine::SoundBank& bank) {
  setenv("ALSOFT_DRIVERS", "null", 1);
  auto device = engine::OpenAudioDevice();
  if (!device) throw std::runtime_error("this build has no OpenAL back end");
  device->Prepare(bank);
  for (int i = 0; i < 500 && !device->Playing(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    device->Poll();
  }
  if (!device->Playing()) throw std::runtime_error("OpenAL's null output did not open");
  return device;
}

enum class Mode { Muted, Traced, OpenAl };

struct Totals {
  double wall = 0, cpu = 0;
  size_t frames = 0;
  int wins = 0, losses = 0, cues = 0;
  double Wall() const { return frames ? wall / static_cast<double>(frames) : 0; }
  double Cpu() const { return frames ? cpu / static_cast<double>(frames) : 0; }
};

// The frame thread's own CPU time: on a machine shared with other work, the wall
// time of a frame also holds the time the thread waited for a core.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// One bot run of the level from its load to its end, each engine frame timed by the
// wall clock and by the thread's CPU clock.
void PlayOnce(Mode mode, Totals* out) {
  auto e = bs::MakeLevelEngine(bs::Assets(), kLevel);
  app::Bot bot(*e, "success", 1);
  bot.BeforeFrame();
  e->Step(bs::kFrame);  // the level loads
  if (mode == Mode::Muted) e->audio().SetMuted(true);
  if (mode == Mode::OpenAl) e->audio().SetDevice(NullOutputDevice(e->audio().Bank()));
  int cues = 0;
  e->trace().sink = [&cues, previous = e->trace().sink](const engine::TraceEvent& ev) {
    if (previous) previous(ev);
    if (ev.Is<engine::SoundEvent>()) ++cues;
  };
  for (int f = 0; f < 60 * 120 && bot.FinishedLevels() == 0; ++f) {
    bot.BeforeFrame();
    const double c0 = ThreadCpuSeconds();
    const auto t0 = bs::Clock::now();
    e->Step(bs::kFrame);
    out->wall += bs::Seconds(bs::Clock::now() - t0);
    out->cpu += ThreadCpuSeconds() - c0;
    ++out->frames;
  }
  out->wins += bot.Wins();
  out->losses += bot.Losses();
  out->cues += cues;
}

void BM_FrameWithSound(benchmark::State& state) {
  Totals muted, traced, openal;
  try {
    for (auto _ : state)
      for (int r = 0; r < kRounds; ++r) {
        PlayOnce(Mode::Muted, &muted);
        PlayOnce(Mode::Traced, &traced);
        PlayOnce(Mode::OpenAl, &openal);
      }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["muted_us"] = muted.Wall() * 1e6;
  state.counters["traced_us"] = traced.Wall() * 1e6;
  state.counters["openal_us"] = openal.Wall() * 1e6;
  state.counters["traced_minus_muted_us"] = (traced.Wall() - muted.Wall()) * 1e6;
  state.counters["openal_minus_muted_us"] = (openal.Wall() - muted.Wall()) * 1e6;
  state.counters["cpu_traced_minus_muted_us"] = (traced.Cpu() - muted.Cpu()) * 1e6;
  state.counters["cpu_openal_minus_muted_us"] = (openal.Cpu() - muted.Cpu()) * 1e6;
  state.counters["cues_per_run"] = static_cast<double>(openal.cues) / (kRounds * state.iterations());
  state.counters["frames_per_run"] = static_cast<double>(openal.frames) / (kRounds * state.iterations());
  state.SetLabel("won " + std::to_string(muted.wins + traced.wins + openal.wins) + ", lost " +
                 std::to_string(muted.losses + traced.losses + openal.losses) +
                 "; muted runs heard " + std::to_string(muted.cues) + " cues (goal: +2 us a frame)");
}
BENCHMARK(BM_FrameWithSound)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CueCall(benchmark::State& state) {
  engine::Trace trace;
  trace.keepEvents = false;
  engine::Audio audio(&trace);
  try {
    audio.SetBank(Bank());
    audio.SetDevice(NullOutputDevice(audio.Bank()));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  uint64_t frame = 0;
  for (auto _ : state) {
    trace.frame = ++frame;  // a new frame each time: no cue is merged with another
    audio.Play("pickup", 1, 1.5f);
  }
  state.SetLabel(audio.Device()->Playing() ? "through OpenAL's null output" : "device not playing");
}
BENCHMARK(BM_CueCall)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
