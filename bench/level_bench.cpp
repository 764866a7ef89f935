// Whole levels as the game plays them, headless, the bot aiming at success:
//  - BM_LevelFrames: each frame's cost without rendering (game classes, physics,
//    animation), median and 99th percentile over whole bot runs of the level, and
//    the simulation speed (game seconds per wall second, bot and load included);
//  - BM_LevelScaled: the first, a middle and the last level with their pieces laid
//    down ten times end to end (ten times the track and the pieces) against the
//    level as it is, in one run: the stack grows with the track, so this measures
//    both at once;
//  - BM_LongerTrack: the same levels 2, 5 and 10 times as long with the same still
//    colliders, but the copies of the pieces out of reach under the track, so that
//    the bot picks up the level's normal pieces and the stack stays at its usual
//    height: the cost of the track alone, against the level as it is, in one run.
//    The stack is full for longer on a longer track, so the ratio that isolates the
//    track compares frames with the same pieces carried on the level's own length
//    (ratio_same_stack, see BM_LongerTrack); the plain ratio of means is kept
//    beside it;
//  - BM_StackHeight: the first level with 20, 50, 100 or 200 pieces put on the stack
//    at the start (and no others to pick up), against 20 pieces, in one run: the
//    frames timed are those on the run with the whole stack grown;
//  - BM_SceneLoad / BM_SceneReload: the scene switch of a level, the first in a
//    process (prefabs read from disk) and a reload of the same level;
//  - BM_PeakMemory: the peak resident memory of airport-runner --headless playing
//    every level, against a run that only starts the game.
// With AR_BENCH_OUT set to a folder, each level's frame times (µs, one a line) are
// written there for the report's plots.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <fcntl.h>
#include <set>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace bs = benchsupport;

constexpr int kRunsPerLevel = 3;

// Runs `f`; bad scene data or a failed run marks the benchmark as failed instead.
template <class F>
bool Guard(benchmark::State& state, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return false;
  }
}

void WriteFrames(const std::string& name, const std::vector<double>& seconds) {
  const char* dir = std::getenv("AR_BENCH_OUT");
  if (!dir || !*dir) return;
  std::FILE* f = std::fopen((bs::fs::path(dir) / (name + ".txt")).c_str(), "w");
  if (!f) return;
  for (double s : seconds) std::fprintf(f, "%.3f\n", s * 1e6);
  std::fclose(f);
}

struct Pooled {
  std::vector<double> frames;
  std::vector<int> stacks;  // beside each frame: the pieces carried
  std::vector<int> places;  // and where it was (RunHooks::place)
  double simulated = 0, wall = 0, engine = 0;
  int wins = 0, losses = 0, runs = 0, objects = 0, colliders = 0;
  double stacked = 0, peak = 0;
  void Add(const bs::LevelRun& r) {
    frames.insert(frames.end(), r.frameSeconds.begin(), r.frameSeconds.end());
    stacks.insert(stacks.end(), r.frameStacks.begin(), r.frameStacks.end());
    places.insert(places.end(), r.framePlaces.begin(), r.framePlaces.end());
    simulated += r.simulated;
    wall += r.wall;
    for (double s : r.frameSeconds) engine += s;
    wins += r.wins;
    losses += r.losses;
    stacked += r.stacked;
    peak += r.peakStack;
    ++runs;
    objects = r.objects;
    colliders = r.colliders;
  }
  double Mean() const { return frames.empty() ? 0 : engine / static_cast<double>(frames.size()); }
  double MeanStack() const {
    double sum = 0;
    for (int c : stacks) sum += c;
    return stacks.empty() ? 0 : sum / static_cast<double>(stacks.size());
  }
  // The outcome beside the time: share of runs won and lost, pieces at the finish
  // line and the most carried at once (means over the runs).
  void Outcome(benchmark::State& state, const std::string& suffix) const {
    const double n = runs > 0 ? runs : 1;
    state.counters["won" + suffix] = wins / n;
    state.counters["lost" + suffix] = losses / n;
    state.counters["stacked" + suffix] = stacked / n;
    state.counters["peak_stack" + suffix] = peak / n;
  }
};

// The frame of `b` against that of `a` with the same pieces carried: each side's
// frames grouped by the stack's count, each group's median frame in `b` against the
// one in `a`, weighted by a's frames in the group. A longer track keeps the stack at
// its full height for longer, so the plain ratio of means also weighs in the stack;
// medians keep the few frames of a group that do one-off work (the first step of a
// level places every still collider) from standing for the whole group.
// Groups one side lacks are left out; `*share` is the part of a's frames kept.
double SameStackRatio(const Pooled& a, const Pooled& b, double* share = nullptr) {
  std::map<int, std::vector<double>> ga, gb;  // count: its frames
  for (size_t i = 0; i < a.frames.size(); ++i) ga[a.stacks[i]].push_back(a.frames[i]);
  for (size_t i = 0; i < b.frames.size(); ++i) gb[b.stacks[i]].push_back(b.frames[i]);
  double wa = 0, wb = 0, kept = 0;
  for (const auto& [count, frames] : ga) {
    auto it = gb.find(count);
    if (it == gb.end()) continue;
    const double n = static_cast<double>(frames.size());
    wa += n * bs::Quantile(frames, 0.5);
    wb += n * bs::Quantile(it->second, 0.5);
    kept += n;
  }
  if (share) *share = a.frames.empty() ? 0 : kept / static_cast<double>(a.frames.size());
  return wa > 0 ? wb / wa : 0;
}

// Where on a level laid `factor` times (Layout::Track) a frame ends:
enum Place {
  kOwnLength,  // on the level's own length, the stack carried: the longer track
               // plays it as the level does, the same pieces picked up at the same
               // frames, only the track is longer
  kCopies,     // on the copied stretches after it, which only a longer track has:
               // no gates or obstacles there, the pieces out of reach
  kFinish,     // the stack dropped at the finish, or past the line: the level's
               // obstacles and scenery stay on its first length, so at the end of a
               // longer track the pile falls among fewer things than on the level
};

// Says after each frame where it ended, a Place.
bs::RunHooks TrackPlaces(int factor) {
  struct Seen {
    float finish = 0;
    engine::GameObject* player = nullptr;
    engine::Transform* stack = nullptr;
  };
  auto seen = std::make_shared<Seen>();
  bs::RunHooks hooks;
  hooks.start = [=](engine::Engine& e) {
    seen->finish = bs::FinishZ(e);
    seen->player = e.world().FindWithTag("Player");
    engine::GameObject* s = e.world().FindByName("Stack");
    seen->stack = s ? s->transform() : nullptr;
  };
  hooks.place = [=](engine::Engine&) {
    const float z = seen->player ? seen->player->transform()->Position().z : 0.0f;
    if (z >= seen->finish || !seen->stack || !seen->stack->Parent()) return kFinish;
    return z >= seen->finish / static_cast<float>(factor) ? kCopies : kOwnLength;
  };
  return hooks;
}

// The frames of `p` at `place`.
Pooled At(const Pooled& p, Place place) {
  Pooled out;
  for (size_t i = 0; i < p.frames.size(); ++i)
    if (p.places[i] == place) {
      out.frames.push_back(p.frames[i]);
      out.stacks.push_back(p.stacks[i]);
      out.places.push_back(place);
    }
  return out;
}

void BM_LevelFrames(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Pooled p;
  for (auto _ : state)
    if (!Guard(state, [&] { p.Add(bs::PlayLevel(bs::Assets(), level, "success")); })) return;
  state.counters["median_us"] = bs::Quantile(p.frames, 0.5) * 1e6;
  state.counters["p99_us"] = bs::Quantile(p.frames, 0.99) * 1e6;
  state.counters["max_us"] = bs::Quantile(p.frames, 1.0) * 1e6;
  state.counters["frames"] = static_cast<double>(p.frames.size()) / p.runs;
  state.counters["sim_speed"] = p.simulated / p.wall;
  state.counters["engine_speed"] = p.simulated / p.engine;
  p.Outcome(state, "");
  state.counters["mean_us"] = p.Mean() * 1e6;
  state.counters["objects"] = p.objects;
  state.counters["colliders"] = p.colliders;
  char name[32];
  std::snprintf(name, sizeof name, "frames_level%02d", level);
  WriteFrames(name, p.frames);
}

void BM_LevelScaled(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const int factor = static_cast<int>(state.range(1));
  bs::fs::path base, longer;
  if (!Guard(state, [&] {
        base = bs::ScaledAssets(bs::Assets(), level, 1);
        longer = bs::ScaledAssets(bs::Assets(), level, factor);
      }))
    return;
  Pooled one, many;
  for (auto _ : state) {
    bool ok = Guard(state, [&] {
      one.Add(bs::PlayLevel(base, 1, "success"));
      many.Add(bs::PlayLevel(longer, 1, "success", 900 * factor));
    });
    if (!ok) return;
  }
  const double m1 = bs::Quantile(one.frames, 0.5), mn = bs::Quantile(many.frames, 0.5);
  state.counters["median_us"] = m1 * 1e6;
  state.counters["median_long_us"] = mn * 1e6;
  state.counters["p99_long_us"] = bs::Quantile(many.frames, 0.99) * 1e6;
  state.counters["ratio"] = mn / m1;
  state.counters["mean_ratio"] =
      (many.engine / static_cast<double>(many.frames.size())) /
      (one.engine / static_cast<double>(one.frames.size()));
  state.counters["frames_long"] = static_cast<double>(many.frames.size()) / many.runs;
  state.counters["colliders_long"] = many.colliders;
  one.Outcome(state, "");
  many.Outcome(state, "_long");
}

// The track alone: the same level and still colliders, the stack at its usual height.
void BM_LongerTrack(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const int factor = static_cast<int>(state.range(1));
  bs::fs::path base, longer;
  if (!Guard(state, [&] {
        base = bs::ScaledAssets(bs::Assets(), level, 1, bs::Layout::Track);
        longer = bs::ScaledAssets(bs::Assets(), level, factor, bs::Layout::Track);
      }))
    return;
  Pooled one, many;
  for (auto _ : state) {
    bool ok = Guard(state, [&] {
      one.Add(bs::PlayLevel(base, 1, "success", 900, 1, TrackPlaces(1)));
      many.Add(bs::PlayLevel(longer, 1, "success", 900 * factor, 1, TrackPlaces(factor)));
    });
    if (!ok) return;
  }
  state.counters["median_us"] = bs::Quantile(one.frames, 0.5) * 1e6;
  state.counters["median_long_us"] = bs::Quantile(many.frames, 0.5) * 1e6;
  state.counters["mean_us"] = one.Mean() * 1e6;
  state.counters["mean_long_us"] = many.Mean() * 1e6;
  state.counters["ratio"] = many.Mean() / one.Mean();
  // The goal's figure compares like frames only: the same pieces carried on the
  // level's own length, which both runs play alike. Grouping all frames by the
  // count alone (ratio_same_count, how this figure was once made) put the level's
  // last count, on the level mostly frames at the finish (level 31: 422 of 465,
  // 29.5 k instructions each), against frames carrying the whole stack down the
  // copied stretches on the longer track (9,538 of 10,006, 59.5 k): it compared the
  // finish with the run, not a short track with a long one. The other places are
  // given beside it: the copied stretches against the level's own length with the
  // same pieces, and the finish against the finish.
  double share = 0;
  const Pooled oneOwn = At(one, kOwnLength);
  state.counters["ratio_same_stack"] = SameStackRatio(oneOwn, At(many, kOwnLength), &share);
  state.counters["same_stack_share"] =
      share * static_cast<double>(oneOwn.frames.size()) / static_cast<double>(one.frames.size());
  state.counters["ratio_same_count"] = SameStackRatio(one, many);
  state.counters["ratio_copied"] = SameStackRatio(oneOwn, At(many, kCopies));
  state.counters["ratio_finish"] = SameStackRatio(At(one, kFinish), At(many, kFinish));
  state.counters["copied_share_long"] =
      static_cast<double>(At(many, kCopies).frames.size()) / static_cast<double>(many.frames.size());
  state.counters["mean_stack"] = one.MeanStack();
  state.counters["mean_stack_long"] = many.MeanStack();
  state.counters["median_ratio"] =
      bs::Quantile(many.frames, 0.5) / bs::Quantile(one.frames, 0.5);
  state.counters["colliders"] = one.colliders;
  state.counters["colliders_long"] = many.colliders;
  state.counters["frames"] = static_cast<double>(one.frames.size()) / one.runs;
  state.counters["frames_long"] = static_cast<double>(many.frames.size()) / many.runs;
  one.Outcome(state, "");
  many.Outcome(state, "_long");
}

// Plays the bare first level with `pieces` on the stack from the start; the frames
// timed are those from two seconds after the pieces were added (all grown) to the
// finish line, while the character still carries the stack. The finish trigger drops
// the stack a little before the line, and the frames after that (the pile falling
// and the climb) are another phase of the level, so they are not timed.
bs::LevelRun PlayStacked(const bs::fs::path& assets, int pieces) {
  engine::GameObject* player = nullptr;
  engine::Transform* stack = nullptr;
  float finishZ = 0;
  double from = 0;
  bs::RunHooks hooks;
  hooks.start = [&](engine::Engine& e) {
    bs::StackPieces(e, pieces);
    player = e.world().FindWithTag("Player");
    engine::GameObject* s = e.world().FindByName("Stack");
    stack = s ? s->transform() : nullptr;
    finishZ = bs::FinishZ(e);
    from = e.Time() + 2.0;
  };
  hooks.timed = [&](engine::Engine& e) {
    return e.Time() >= from && player && player->transform()->Position().z < finishZ &&
           stack && stack->Parent();
  };
  return bs::PlayLevel(assets, 1, "success", 900, 1, hooks);
}

void BM_StackHeight(benchmark::State& state) {
  const int pieces = static_cast<int>(state.range(0));
  constexpr int kBase = 20;
  bs::fs::path bare;
  if (!Guard(state, [&] { bare = bs::ScaledAssets(bs::Assets(), 1, 1, bs::Layout::Bare); }))
    return;
  Pooled base, tall;
  for (auto _ : state) {
    bool ok = Guard(state, [&] {
      base.Add(PlayStacked(bare, kBase));
      tall.Add(PlayStacked(bare, pieces));
    });
    if (!ok) return;
  }
  state.counters["mean_us"] = base.Mean() * 1e6;
  state.counters["mean_tall_us"] = tall.Mean() * 1e6;
  state.counters["median_us"] = bs::Quantile(base.frames, 0.5) * 1e6;
  state.counters["median_tall_us"] = bs::Quantile(tall.frames, 0.5) * 1e6;
  state.counters["p99_tall_us"] = bs::Quantile(tall.frames, 0.99) * 1e6;
  state.counters["ratio"] = tall.Mean() / base.Mean();
  state.counters["frames_tall"] = static_cast<double>(tall.frames.size()) / tall.runs;
  base.Outcome(state, "");
  tall.Outcome(state, "_tall");
}

// The scene switch into a level, first in a fresh game (cold prefab cache).
void BM_SceneLoad(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  for (auto _ : state) {
    bool ok = Guard(state, [&] {
      auto e = bs::MakeLevelEngine(bs::Assets(), level);
      auto t0 = bs::Clock::now();
      e->scenes().ApplyPendingLoad();
      state.SetIterationTime(bs::Seconds(bs::Clock::now() - t0));
      state.counters["objects"] = static_cast<double>(e->world().Objects().size());
    });
    if (!ok) return;
  }
}

// Reloading the level in place: the old level goes, the new one is built.
void BM_SceneReload(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  std::unique_ptr<engine::Engine> e;
  if (!Guard(state, [&] { e = bs::MakeLevelEngine(bs::Assets(), level); })) return;
  e->Step(bs::kFrame);
  for (auto _ : state) {
    e->scenes().LoadScene(level);
    auto t0 = bs::Clock::now();
    e->scenes().ApplyPendingLoad();
    state.SetIterationTime(bs::Seconds(bs::Clock::now() - t0));
    state.PauseTiming();
    e->Step(bs::kFrame);  // reclaims the old level
    state.ResumeTiming();
  }
}

// Peak resident memory (MB) of one airport-runner process. The child is traced so
// that it stops on its way out with its memory still mapped, and its own high-water
// mark (VmHWM, which starts afresh at exec) is read then; the rusage of a spawned
// child would also count the pages of this process it was forked from.
double PeakMegabytes(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  double peak = -1;
  int status = 0;
  bool first = true;
  while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    int signal = WSTOPSIG(status);
    if (first && signal == SIGTRAP) {  // stopped at exec
      first = false;
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
      signal = 0;
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      std::ifstream in("/proc/" + std::to_string(pid) + "/status");
      for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) peak = std::stod(line.substr(6)) / 1024.0;
      signal = 0;
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(args[0] + " failed");
  if (peak < 0) throw std::runtime_error("no memory figure for " + args[0]);
  return peak;
}

void BM_PeakMemory(benchmark::State& state) {
  const std::string runner = AR_RUNNER;
  const std::string assets = bs::Assets().string();
  const std::string levels = std::to_string(bs::LevelCount(bs::Assets()));
  double peak = 0, baseline = 0;
  for (auto _ : state) {
    bool ok = Guard(state, [&] {
      baseline = PeakMegabytes({runner, "--headless", "--assets", assets, "--no-save",
                                "--quiet", "--seconds", "0.1"});
      peak = PeakMegabytes({runner, "--headless", "--assets", assets, "--no-save", "--quiet",
                            "--bot", "success", "--levels", levels, "--seconds", "3000"});
    });
    if (!ok) return;
  }
  state.counters["peak_MB"] = peak;
  state.counters["start_MB"] = baseline;
  state.counters["growth_MB"] = peak - baseline;
}

// The last level laid down ten times, as one headless process.
void BM_PeakMemoryScaled(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const std::string runner = AR_RUNNER;
  double peak = 0;
  for (auto _ : state) {
    bool ok = Guard(state, [&] {
      const std::string assets = bs::ScaledAssets(bs::Assets(), level, 10).string();
      peak = PeakMegabytes({runner, "--headless", "--assets", assets, "--no-save", "--quiet",
                            "--scene", "1", "--bot", "success", "--levels", "1", "--seconds",
                            "3000"});
    });
    if (!ok) return;
  }
  state.counters["peak_MB"] = peak;
}

void Register() {
  const int levels = bs::LevelCount(bs::Assets());
  auto* frames = benchmark::RegisterBenchmark("BM_LevelFrames", BM_LevelFrames);
  auto* scaled = benchmark::RegisterBenchmark("BM_LevelScaled", BM_LevelScaled);
  auto* load = benchmark::RegisterBenchmark("BM_SceneLoad", BM_SceneLoad);
  auto* reload = benchmark::RegisterBenchmark("BM_SceneReload", BM_SceneReload);
  frames->ArgName("level")->Iterations(kRunsPerLevel)->Unit(benchmark::kMillisecond);
  scaled->ArgNames({"level", "factor"})->Iterations(1)->Unit(benchmark::kMillisecond);
  load->ArgName("level")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
  reload->ArgName("level")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
  for (int level = 1; level <= levels; ++level) {
    frames->Arg(level);
    load->Arg(level);
    reload->Arg(level);
  }
  // A ten-times level takes the bot minutes to play: the first, a middle and the last.
  auto* track = benchmark::RegisterBenchmark("BM_LongerTrack", BM_LongerTrack);
  track->ArgNames({"level", "factor"})->Iterations(1)->Unit(benchmark::kMillisecond);
  for (int level : std::set<int>{1, (levels + 1) / 2, levels}) {
    if (level < 1) continue;
    scaled->Args({level, 10});
    for (int factor : {2, 5, 10}) track->Args({level, factor});
  }
  benchmark::RegisterBenchmark("BM_StackHeight", BM_StackHeight)
      ->ArgName("pieces")
      ->Args({20})
      ->Args({50})
      ->Args({100})
      ->Args({200})
      ->Iterations(2)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_PeakMemory", BM_PeakMemory)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_PeakMemoryScaled", BM_PeakMemoryScaled)
      ->ArgName("level")
      ->Arg(levels)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  benchsupport::RemoveScaledAssets();
  return 0;
}
