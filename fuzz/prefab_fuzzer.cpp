// Fuzz target: the bytes are a prefab file. It is read as a template, copied twice
// into the scene, named by a scene as a prefab instance, and played for a few frames.
//
// The loader reads prefabs from files, so each run writes the input into a private
// assets folder whose other entries link to the repository's.
#include "harness.h"

#include "platform/data/data.h"
#include "platform/loop/engine_internal.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace {
std::filesystem::path g_assets;

void RemoveAssets() {
  std::error_code ec;
  std::filesystem::remove_all(g_assets, ec);
}

// A temporary assets folder: links to every real file, prefabs one by one so that
// the fuzzed one sits among them.
std::filesystem::path MakeAssets() {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "ar_fuzz_prefab_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  fs::path dir = pattern;
  const fs::path real = fuzz::Assets();
  for (auto& entry : fs::directory_iterator(real))
    if (entry.path().filename() != "prefabs")
      fs::create_directory_symlink(entry.path(), dir / entry.path().filename());
  fs::create_directories(dir / "prefabs");
  std::error_code ec;
  for (auto& entry : fs::directory_iterator(real / "prefabs", ec))
    fs::create_symlink(entry.path(), dir / "prefabs" / entry.path().filename());
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_assets.empty()) {
    g_assets = MakeAssets();
    std::atexit(RemoveAssets);
  }
  {
    std::ofstream out(g_assets / "prefabs" / "fuzz.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto e = fuzz::MakeEngine(g_assets);
  fuzz::Play(*e, [&] {
    fuzz::OpenLaunchScene(*e);
    engine::SceneLoader& loader = e->scenes().Loader();
    engine::GameObject* templ = loader.Prefab("prefabs/fuzz.json");
    e->world().Instantiate(*templ);
    e->world().Instantiate(*templ, engine::Vec3{1, 0, 2},
                             engine::QuatFromEuler({0, 90, 0}));
    auto scene = engine::Json::parse(
        R"({"objects": [{"prefab": "prefabs/fuzz.json", "position": [0, 0, 5]}]})");
    auto roots = loader.BuildScene(scene, "fuzz scene");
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
