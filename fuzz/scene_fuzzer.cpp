// Fuzz target: the bytes are a scene file. It is built with the game's classes and
// the repository's prefabs, set up, and played for a few frames.
#include "harness.h"

#include "platform/data/data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Json scene = engine::Json::parse(fuzz::Text(data, size), nullptr, false);
  if (scene.is_discarded()) return 0;
  auto e = fuzz::MakeEngine(fuzz::Assets());
  fuzz::Play(*e, [&] {
    auto roots = e->scenes().Loader().BuildScene(scene, "fuzz.json");
    e->world().AwakeScene(roots);
  });
  return 0;
}
