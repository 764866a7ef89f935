// Fuzz target: the bytes are a scene file, played as a level is: the launch scene
// opens first (the manager and the curtain stay), then the scene is built with the
// game's classes and the repository's prefabs, set up, and played for a few frames.
// Under libFuzzer the inputs are mutated as JSON (level_edits.h) as well as bytes.
#include "harness.h"

#include "platform/data/data.h"
#include "platform/loop/engine_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Json scene = engine::Json::parse(fuzz::Text(data, size), nullptr, false);
  if (scene.is_discarded()) return 0;
  auto e = fuzz::MakeEngine(fuzz::Assets());
  fuzz::Play(*e, [&] {
    fuzz::OpenLaunchScene(*e);
    auto roots = e->scenes().Loader().BuildScene(scene, "fuzz.json");
    engine::LoopAccess::AwakeScene(e->world(), roots);
  });
  return 0;
}

#ifdef AR_LIBFUZZER
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
  return fuzz::MutateJson(data, size, maxSize, seed, LLVMFuzzerMutate);
}
#endif
