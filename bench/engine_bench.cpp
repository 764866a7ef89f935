// The frame loop's own cost: per-frame calls of many behaviours and resumes of many
// routines, on tiny scenes of test behaviours (no physics, no game classes).
//
// Every figure is a whole frame (Engine::Step) divided by the number of calls in it,
// so it includes the loop's fixed cost; BM_EmptyFrame gives that cost on its own.
// Counters: ns_per_call (per-frame calls), ns_per_resume (routine resumes).
#include "platform/loop/loop.h"
#include "platform/scene/scene.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using engine::Behaviour;
using engine::Routine;

constexpr float kFrame = 1.0f / 60.0f;

class Ticker : public Behaviour {
  ENGINE_COMPONENT(Ticker)
  void Update() override { ++ticks; }
  int ticks = 0;
};

// Owns routines that each count and wait, for ever.
class Looper : public Behaviour {
  ENGINE_COMPONENT(Looper)
  enum class Wait { Frame, EndOfFrame, ZeroSeconds };
  Routine Loop(Wait wait) {
    for (;;) {
      ++resumes;
      if (wait == Wait::Frame) co_await engine::NextFrame{};
      if (wait == Wait::EndOfFrame) co_await engine::EndOfFrame{};
      if (wait == Wait::ZeroSeconds) co_await engine::Seconds{0};
    }
  }
  void Run(int count, Wait wait) {
    for (int i = 0; i < count; ++i) StartRoutine(Loop(wait));
  }
  long resumes = 0;
};

// An engine whose physics step is longer than any run, so that a frame holds no
// physics step unless `physics` asks for the usual one.
std::unique_ptr<engine::Engine> MakeEngine(bool physics = false) {
  engine::EngineOptions o;
  if (!physics) o.physicsStep = 1e6f;
  return std::make_unique<engine::Engine>(o);
}

void Warm(engine::Engine& e) {
  for (int i = 0; i < 3; ++i) e.Step(kFrame);
}

void BM_EmptyFrame(benchmark::State& state) {
  auto e = MakeEngine();
  Warm(*e);
  for (auto _ : state) e->Step(kFrame);
}
BENCHMARK(BM_EmptyFrame);

// Behaviours, one per object, each with a per-frame call.
void BM_UpdateCalls(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto e = MakeEngine();
  for (int i = 0; i < n; ++i) e->world().CreateObject("T")->AddComponent<Ticker>();
  Warm(*e);
  for (auto _ : state) e->Step(kFrame);
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateCalls)->Arg(1000)->Arg(10000);

// Routines waiting for the next frame (or another wait), ten behaviours owning them.
void BM_RoutineResumes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto wait = static_cast<Looper::Wait>(state.range(1));
  auto e = MakeEngine();
  for (int i = 0; i < 10; ++i)
    e->world().CreateObject("L")->AddComponent<Looper>()->Run(n / 10, wait);
  Warm(*e);
  for (auto _ : state) e->Step(kFrame);
  state.counters["ns_per_resume"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResumes)
    ->ArgNames({"routines", "wait"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2});

// The frame loop as a level uses it: 1,000 behaviours with a per-frame call and
// 1,000 running routines, with the usual physics step (an empty simulation).
void BM_FrameLoop(benchmark::State& state) {
  auto e = MakeEngine(true);
  for (int i = 0; i < 1000; ++i) e->world().CreateObject("T")->AddComponent<Ticker>();
  for (int i = 0; i < 10; ++i)
    e->world().CreateObject("L")->AddComponent<Looper>()->Run(100, Looper::Wait::Frame);
  Warm(*e);
  for (auto _ : state) e->Step(kFrame);
  state.counters["ns_per_item"] = benchmark::Counter(
      2000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoop);

}  // namespace

BENCHMARK_MAIN();
