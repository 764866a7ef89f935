// Scene loading by build index; a request takes effect at the next frame.
#include "platform/data/data.h"
#include "platform/loop/engine_internal.h"
#include "platform/loop/loop.h"
#include "platform/services/services.h"


namespace engine {

// Switches scenes by their index in the build list. LoadBuildList has to run first to fill that
// list; LoadScene then only notes a request, and ApplyPendingLoad carries it out by clearing the
// world, building the new scene and waking its objects. The loader works on the engine's own
// world, so the engine must outlive this object.
SceneManager::SceneManager(Engine* engine, std::filesystem::path assets)
    : engine_(engine), loader_(std::move(assets), &engine->world()) {}

void SceneManager::LoadBuildList() {
  LoadContext ctx;
  ctx.file = "build.json";
  Json j = loader_.ReadJson("build.json");
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty() ||
      j["scenes"].size() > kMaxBuildScenes)
    ctx.Fail("expected {\"scenes\": [\"scenes/launch.json\", ...]} (at most " +
             std::to_string(kMaxBuildScenes) + " scenes)");
  scenes_.clear();
  for (auto& s : j["scenes"]) {
    if (!s.is_string()) ctx.Fail("scene entries must be paths");
    scenes_.push_back(s.get<std::string>());
  }
}

// A later request replaces an earlier one that has not been applied, and a negative index leaves
// nothing pending.
void SceneManager::LoadScene(int index) {
  engine_->trace().Record("", SceneRequestEvent{index});
  pending_ = index;
}

void SceneManager::ApplyPendingLoad() {
  if (pending_ < 0) return;
  int index = pending_;
  // Cleared first, so a load that throws is not repeated, and a request made while the new scene
  // awakes survives.
  pending_ = -1;
  if (index >= SceneCount())
    throw SceneError("scene " + std::to_string(index) + " is not in the build (" +
                     std::to_string(SceneCount()) + " scenes)");
  const std::string& path = scenes_[index];
  engine_->trace().Record("", SceneLoadEvent{index, path});
  World& world = engine_->world();
  LoopAccess::ClearScene(world);
  std::vector<GameObject*> roots = loader_.LoadScene(path);
  // Must follow the load: templates the new scene also uses are then recorded and stay built.
  loader_.ForgetUnusedPrefabs();
  active_ = index;
  try {
    LoopAccess::AwakeScene(world, roots);
  } catch (const SceneError& e) {
    throw SceneError(path + ": " + e.what());
  }
}

}  // namespace engine
