// The real game, made as the runner makes it, with in-memory preferences that say a
// first run is over and scene `scene` is the one to play: its first frames open the
// launch scene, which then loads that level.
#pragma once

#include "app/runner.h"

#include <memory>

namespace testsupport {

inline std::unique_ptr<engine::Engine> GameAtScene(int scene) {
  app::RunOptions o;
  o.assets = AR_ASSETS_DIR;
  o.memoryPrefs = true;
  auto e = app::MakeGameEngine(o);
  e->prefs().SetInt("check", 1);
  e->prefs().SetInt("sceneIndex", scene);
  return e;
}

}  // namespace testsupport
