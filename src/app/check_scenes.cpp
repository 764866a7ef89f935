// --check-scenes: every scene of the build is loaded and set up in a fresh engine,
// with bad-data errors collected instead of thrown, one line per problem.
#include "app/runner.h"
#include "platform/data/data.h"
#include "platform/loop/engine_internal.h"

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
    engine::LoopAccess::CollectErrors(e->world(), &problems);
    const std::string path = e->scenes().ScenePath(index);
    if (index != 0) {
      e->Step(1.0f / 60);  // the launch scene: manager and curtain
      e->scenes().LoadScene(index);
    }
    size_t before = problems.size();
    e->scenes().ApplyPendingLoad();
    if (problems.size() == before) engine::LoopAccess::RunStarts(e->world());
    for (size_t i = before; i < problems.size(); ++i) problems[i] = path + ": " + problems[i];
  } catch (const std::exception& err) {
    problems.push_back(err.what());
  }
  return problems;
}
}  // namespace

std::vector<std::string> SceneProblems(const RunOptions& options, int* sceneCount) {
  *sceneCount = 0;
  try {
    *sceneCount = MakeGameEngine(RunOptions{options.assets, "", true})->scenes().SceneCount();
  } catch (const std::exception& err) {
    return {err.what()};
  }
  std::vector<std::string> problems;
  // A bad audio.json stops the engine above; a missing one would leave the game silent.
  if (!std::filesystem::exists(options.assets / "audio.json"))
    problems.push_back("audio.json: missing: the game would have no sound");
  for (int i = 0; i < *sceneCount; ++i)
    for (auto& p : CheckOne(options, i)) problems.push_back(std::move(p));
  return problems;
}

int CheckScenes(const RunOptions& options) {
  int count = 0;
  const std::vector<std::string> problems = SceneProblems(options, &count);
  for (const std::string& p : problems) std::printf("%s\n", p.c_str());
  if (!options.quiet && count > 0)
    std::printf("check-scenes: %d scenes, %zu problems\n", count, problems.size());
  return problems.empty() ? 0 : 1;
}

}  // namespace app
