// What drawing between physics steps costs: per object moved in steps, and per frame
// when nothing moves.
//
// A frame here is what the frame loop does around its physics phase, at 60 frames a
// second with steps of 0.02 s (five frames in six hold one step): put every tracked
// transform back, run the steps, in which each of N transforms is written once, and
// set each between its last two steps. The baseline, run in the same process, is the
// loop as it was before: the same N writes in the same frames and nothing else. The
// counter ns_per_object is (frame - baseline frame) / N, both medians of repeated
// runs; the frames hold the same writes, so the difference is the interpolation's.
// BM_NothingMoves is a frame in which no transform moves (a level before the first
// touch, a headless run of a still scene): its cost is the interpolation's whole
// price there.
#include "platform/loop/interpolation.h"
#include "platform/loop/loop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using engine::Transform;
using engine::Vec3;

struct Movers {
  explicit Movers(int n) {
    for (int i = 0; i < n; ++i) {
      auto* o = e.world().CreateObject("Mover");
      o->transform()->SetLocalPosition(Vec3(i, 0, 0));
      transforms.push_back(o->transform());
    }
  }
  // One step's writes: each transform a little further along z.
  void Step() {
    for (Transform* t : transforms) t->SetLocalPosition(t->LocalPosition() + Vec3(0, 0, 0.24f));
  }
  bool HasStep() { return ++frame % 6 != 0; }
  engine::Engine e;
  std::vector<Transform*> transforms;
  int frame = 0;
};

void Frame(Movers& m, engine::StepInterpolation& in) {
  in.BeginPhysics();
  if (m.HasStep()) {
    in.BeginStep();
    m.Step();
    in.EndStep();
  }
  in.EndPhysics(static_cast<float>(m.frame % 6) / 6);
}

void BaselineFrame(Movers& m) {
  if (m.HasStep()) m.Step();
}

// Median time of `frames` frames, over `runs` runs, in nanoseconds per frame.
template <class F>
double MedianFrame(F&& frame, int frames = 600, int runs = 9) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) frame();
    std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - start;
    times.push_back(d.count() / frames);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void BM_InterpolatedFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Movers m(n), base(n);
  engine::StepInterpolation in;
  for (int i = 0; i < 12; ++i) Frame(m, in);
  for (auto _ : state) Frame(m, in);
  state.counters["tracked"] = static_cast<double>(in.Tracked());
  // The same frames without interpolation, and with it again, timed alike.
  const double baseline = MedianFrame([&] { BaselineFrame(base); });
  const double with = MedianFrame([&] { Frame(m, in); });
  state.counters["baseline_ns_per_frame"] = baseline;
  state.counters["ns_per_frame"] = with;
  state.counters["ns_per_object"] = (with - baseline) / n;
  if (in.Tracked() != static_cast<size_t>(n)) state.SkipWithError("not every mover was tracked");
}
BENCHMARK(BM_InterpolatedFrame)->Arg(10)->Arg(100)->Arg(1000);

void BM_NothingMoves(benchmark::State& state) {
  Movers m(1000);  // a thousand still objects: none is looked at
  engine::StepInterpolation in;
  for (auto _ : state) {
    in.BeginPhysics();
    if (m.HasStep()) {
      in.BeginStep();
      in.EndStep();
    }
    in.EndPhysics(0.5f);
  }
  if (in.Tracked() != 0) state.SkipWithError("a still object was tracked");
}
BENCHMARK(BM_NothingMoves);

// A whole engine frame of a scene of 1000 objects of which none moves, for scale.
void BM_EngineFrameNothingMoves(benchmark::State& state) {
  Movers m(1000);
  for (int i = 0; i < 6; ++i) m.e.Step(1.0f / 60);
  for (auto _ : state) m.e.Step(1.0f / 60);
}
BENCHMARK(BM_EngineFrameNothingMoves);

}  // namespace

BENCHMARK_MAIN();
