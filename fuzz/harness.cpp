// Engine set-up and the short play shared by the fuzz targets.
#include "harness.h"

#include "game/game.h"
#include "platform/data/data.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace fuzz {

std::filesystem::path Assets() { return AR_ASSETS_DIR; }

std::unique_ptr<engine::Engine> MakeEngine(const std::filesystem::path& assets) {
  game::RegisterGameComponents();
  engine::EngineOptions o;
  o.assets = assets;
  auto e = std::make_unique<engine::Engine>(o);
  e->scenes().Loader().LoadLayers(&e->physics());
  return e;
}

namespace {
[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fuzz: bad data raised something other than a SceneError: %s\n", what);
  std::abort();
}
}  // namespace

void Play(engine::Engine& e, const std::function<void()>& load) {
  constexpr float kFrame = 1.0f / 60.0f;
  try {
    load();
    // A few frames: first-frame calls, updates, physics steps and routines; then a
    // press and a drag to the side, as a player's first touch.
    for (int frame = 0; frame < 24; ++frame) {
      if (frame == 4) e.input().Set({true, {540, 600}});
      if (frame > 4 && frame < 20) e.input().Set({true, {540.0f + 40.0f * (frame - 4), 600}});
      if (frame == 20) e.input().Set({false, {1000, 600}});
      e.Step(kFrame);
    }
  } catch (const engine::SceneError&) {
  } catch (const std::exception& err) {
    Fault(err.what());
  } catch (...) {
    Fault("an exception of no standard type");
  }
}

}  // namespace fuzz
