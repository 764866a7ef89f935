// --check-scenes: every scene of the build is loaded and set up in a fresh engine,
// with bad-data errors collected instead of thrown, one line per problem.
#include "app/runner.h"

#include <cstdio>
#include <filesystem>

namespace app {

namespace {
// Problems of scene `index`; level scenes are checked after the launch scene, as in play.
std::vector<std::string> CheckOne(const RunOptions& base, int index) {
  RunOptions options = base;
  options.memoryPrefs = true;
  std::vector<std::string> problems;
  try {
    auto e = MakeGameEngine(options);
    e->world().errorSink = &problems;
    const std::string path = e->scenes().ScenePath(index);
    if (index != 0) {
      e->Step(1.0f / 60);  // the launch scene: manager and curtain
      e->scenes().LoadScene(index);
    }
    size_t before = problems.size();
    e->scenes().ApplyPendingLoad();
    if (problems.size() == before) e->world().RunStarts();
    for (size_t i = before; i < problems.size(); ++i) problems[i] = path + ": " + problems[i];
  } catch (const std::exception& err) {
    problems.push_back(err.what());
  }
  return problems;
}
}  // namespace

int CheckScenes(const RunOptions& options) {
  int count = 0;
  try {
    count = MakeGameEngine(RunOptions{options.assets, "", true})->scenes().SceneCount();
  } catch (const std::exception& err) {
    std::printf("%s\n", err.what());
    return 1;
  }
  int bad = 0;
  // A bad audio.json stops the engine above; a missing one would leave the game silent.
  if (!std::filesystem::exists(options.assets / "audio.json")) {
    std::printf("audio.json: missing: the game would have no sound\n");
    ++bad;
  }
  for (int i = 0; i < count; ++i) {
    for (auto& p : CheckOne(options, i)) {
      std::printf("%s\n", p.c_str());
      ++bad;
    }
  }
  if (!options.quiet) std::printf("check-scenes: %d scenes, %d problems\n", count, bad);
  return bad == 0 ? 0 : 1;
}

}  // namespace app
