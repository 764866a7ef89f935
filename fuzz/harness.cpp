// Engine set-up and the short play shared by the fuzz targets.
#include "harness.h"

#include "game/game.h"
#include "game/prefs_keys.h"
#include "level_edits.h"
#include "platform/core/core.h"
#include "platform/data/data.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

#include <random>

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
// The gap between the two is the inputs refused while loading or in their first frame.
long g_inputs = 0, g_reached = 0;

void PrintReach() {
  std::fprintf(stderr, "fuzz: reach: %ld of %ld inputs set up and played at least one frame\n",
               g_reached, g_inputs);
}

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fuzz: bad data raised something other than a SceneError: %s\n", what);
  std::abort();
}
}  // namespace

long Reached() { return g_reached; }

void OpenLaunchScene(engine::Engine& e) {
  e.prefs().SetInt(game::prefs::kCheck, 1);
  e.prefs().SetInt(game::prefs::kSceneIndex, -1);
  e.scenes().LoadBuildList();
  e.scenes().LoadScene(0);
  // In the targets this step runs inside the load callback of Play, so it does not count towards
  // the reach, and a SceneError thrown here ends the input there.
  e.Step(1.0f / 60.0f);
}

size_t MutateJson(uint8_t* data, size_t size, size_t maxSize, unsigned seed,
                  size_t (*bytes)(uint8_t*, size_t, size_t)) {
  // Built on the first call and kept for the whole process. The classes are registered here too,
  // since a mutation may come before any engine is made.
  static soak::LevelEditor* editor = [] {
    game::RegisterGameComponents();
    return new soak::LevelEditor(Assets(), 1);
  }();
  const std::string text = Text(data, size);
  // One seed in five takes the byte mutation even for good JSON. Nesting is measured on the raw
  // text, so overly deep input is never built into a tree.
  if (seed % 5 == 0 || engine::JsonNesting(text) > 4 * engine::kMaxJsonNesting)
    return bytes(data, size, maxSize);
  engine::Json j = engine::Json::parse(text, nullptr, false);
  if (j.is_discarded()) return bytes(data, size, maxSize);
  // One to three edits: seed 7 gives 1 + 7 % 3 = 2.
  for (unsigned k = 0, n = 1 + seed % 3; k < n; ++k) editor->Edit(j);
  const std::string out = j.dump();
  // Nothing has been written to data yet, so the fallback still mutates the original input.
  if (out.size() > maxSize) return bytes(data, size, maxSize);
  std::copy(out.begin(), out.end(), data);
  return out.size();
}

void Play(engine::Engine& e, const std::function<void()>& load) {
  constexpr float kFrame = 1.0f / 60.0f;
  if (g_inputs++ == 0) std::atexit(PrintReach);
  try {
    load();
    // A few frames: first-frame calls, updates, physics steps and routines; then a
    // press and a drag to the side, as a player's first touch.
    for (int frame = 0; frame < 24; ++frame) {
      if (frame == 4) e.input().Set({true, {540, 600}});
      // The finger moves 40 pixels a frame, from x = 580 at frame 5 to 1140 at frame 19.
      if (frame > 4 && frame < 20) e.input().Set({true, {540.0f + 40.0f * (frame - 4), 600}});
      if (frame == 20) e.input().Set({false, {1000, 600}});
      e.Step(kFrame);
      // Counted once the first step returns, so an input that fails in a later frame still counts.
      if (frame == 0) ++g_reached;
    }
  } catch (const engine::SceneError&) {
  } catch (const std::exception& err) {
    Fault(err.what());
  } catch (...) {
    Fault("an exception of no standard type");
  }
}

}  // namespace fuzz
