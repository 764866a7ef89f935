// What gathering a frame for drawing costs on the CPU: the camera, the sun, and one draw
// item per mesh part of every shown renderer (poses applied), for N objects of three
// parts each, about what a level holds (2,000 objects: a long level with its decor).
// The budget is 2 ms a frame at 2,000 objects; the median of five repetitions is the
// figure (one run here: 0.40 ms, 6,000 items). The GL pass's own sorting and batching
// needs a context and is not in it. The baseline, Arg 0 in the same process, is the
// same call on a world holding only the camera: the fixed part of the cost.
#include "platform/loop/loop.h"
#include "platform/render/draw_list.h"

#include <benchmark/benchmark.h>

namespace {

void Fill(engine::Engine& e, int objects) {
  engine::GameObject* cam = e.world().CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  cam->transform()->SetPosition({0, 8.6f, -12});
  for (int i = 0; i < objects; ++i) {
    engine::GameObject* o = e.world().CreateObject("Piece");
    o->transform()->SetPosition({static_cast<float>(i % 9 - 4), 0, static_cast<float>(i / 9)});
    auto* r = o->AddComponent<engine::MeshRenderer>();
    r->materials.resize(2);
    for (int p = 0; p < 3; ++p) {
      engine::MeshPart part;
      part.shape = p == 0 ? engine::Primitive::RoundedBox : engine::Primitive::Box;
      part.offset = {0, 0.2f * p, 0};
      part.material = p % 2;
      r->parts.push_back(part);
    }
  }
}

void BM_CollectFrame(benchmark::State& state) {
  engine::Engine e;
  Fill(e, static_cast<int>(state.range(0)));
  engine::FrameView view;
  for (auto _ : state) {
    engine::CollectFrame(e.world(), 1080, 1920, &view);
    benchmark::DoNotOptimize(view.items.data());
  }
  state.counters["items"] = static_cast<double>(view.items.size());
}
BENCHMARK(BM_CollectFrame)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
