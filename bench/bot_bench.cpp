// The bot against the game it plays, headless:
//  - BM_BotLevel/level/aim: one level played to its end, aiming at success (aim 0) or
//    fail (aim 1). The baseline is the game's own frames in the same run: each
//    frame's Engine::Step is timed apart from the bot's BeforeFrame (the pointer it
//    decides, the track it reads, the route it plans). bot_per_game is the bot's
//    wall time over the game's; the goal is at most 1. plan_us is one plan's mean.
//  - BM_BotCampaign: every level of the build, won and then lost, one after another
//    in one process as the scenario test plays them: game seconds over wall seconds
//    of the whole run, loads included (goal: 1,000 times real time or more).
// Every run reports its outcome (won, lost) beside its time.
#include "bench_support.h"

#include <benchmark/benchmark.h>

namespace {

namespace bs = benchsupport;

struct BotRun {
  double game = 0, bot = 0, plan = 0, simulated = 0, wall = 0;
  long long plans = 0;
  int wins = 0, losses = 0;
};

BotRun PlayWithBot(int scene, const char* aim) {
  BotRun run;
  auto start = bs::Clock::now();
  auto e = bs::MakeLevelEngine(bs::Assets(), scene);
  app::Bot bot(*e, aim, 1);
  const size_t frames = static_cast<size_t>(300 / bs::kFrame);
  size_t f = 0;
  for (; f < frames && bot.FinishedLevels() == 0; ++f) {
    auto t0 = bs::Clock::now();
    bot.BeforeFrame();
    auto t1 = bs::Clock::now();
    e->Step(bs::kFrame);
    run.bot += bs::Seconds(t1 - t0);
    run.game += bs::Seconds(bs::Clock::now() - t1);
  }
  run.wall = bs::Seconds(bs::Clock::now() - start);
  run.simulated = static_cast<double>(f) * bs::kFrame;
  run.plan = bot.PlanSeconds();
  run.plans = bot.Plans();
  run.wins = bot.Wins();
  run.losses = bot.Losses();
  return run;
}

void BM_BotLevel(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const char* aim = state.range(1) == 0 ? "success" : "fail";
  BotRun sum;
  int runs = 0;
  for (auto _ : state) {
    BotRun r = PlayWithBot(level, aim);
    sum.game += r.game, sum.bot += r.bot, sum.plan += r.plan, sum.simulated += r.simulated;
    sum.plans += r.plans, sum.wins += r.wins, sum.losses += r.losses;
    ++runs;
  }
  state.counters["game_us_per_frame"] = sum.game / (sum.simulated / bs::kFrame) * 1e6;
  state.counters["bot_us_per_frame"] = sum.bot / (sum.simulated / bs::kFrame) * 1e6;
  state.counters["plan_us"] = sum.plans ? sum.plan / static_cast<double>(sum.plans) * 1e6 : 0;
  state.counters["plans"] = static_cast<double>(sum.plans) / runs;
  state.counters["bot_per_game"] = sum.bot / sum.game;
  state.counters["won"] = static_cast<double>(sum.wins) / runs;
  state.counters["lost"] = static_cast<double>(sum.losses) / runs;
}

void BM_BotCampaign(benchmark::State& state) {
  const int levels = bs::LevelCount(bs::Assets());
  double simulated = 0, wall = 0, game = 0, bot = 0;
  int wins = 0, losses = 0;
  for (auto _ : state) {
    for (int level = 1; level <= levels; ++level)
      for (const char* aim : {"success", "fail"}) {
        BotRun r = PlayWithBot(level, aim);
        simulated += r.simulated, wall += r.wall, game += r.game, bot += r.bot;
        wins += r.wins, losses += r.losses;
      }
  }
  state.counters["levels"] = levels;
  state.counters["x_real_time"] = simulated / wall;
  state.counters["bot_per_game"] = bot / game;
  state.counters["won"] = wins;
  state.counters["lost"] = losses;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int levels = bs::LevelCount(bs::Assets());
  auto* level = benchmark::RegisterBenchmark("BM_BotLevel", BM_BotLevel);
  level->ArgNames({"level", "aim"})->Iterations(3)->Unit(benchmark::kMillisecond);
  for (int l = 1; l <= levels; ++l) level->Args({l, 0})->Args({l, 1});
  benchmark::RegisterBenchmark("BM_BotCampaign", BM_BotCampaign)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
