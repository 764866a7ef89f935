// Shared by the level and physics benchmarks: an engine that plays one level of the
// build from the launch scene, a bot run of a level with each frame timed, and a
// longer copy of a real level made in code.
//
//   auto e = benchsupport::MakeLevelEngine(assets, 3);   // the level's load is pending
//   auto run = benchsupport::PlayLevel(assets, 3, "success");
//   auto longer = benchsupport::ScaledAssets(assets, 3, 10);  // its level is scene 1
//   auto track = benchsupport::ScaledAssets(assets, 3, 10, benchsupport::Layout::Track);
//
// Every run reports its outcome (won or lost, the pieces stacked) beside its time: a
// frame time says little without what the frames were doing.
#pragma once

#include "app/bot.h"
#include "app/runner.h"
#include "game/luggage/luggage.h"
#include "game/luggage/stack.h"
#include "platform/data/data.h"
#include "platform/loop/loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace benchsupport {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline constexpr float kFrame = 1.0f / 60.0f;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// $AR_ASSETS, or the source tree's assets.
inline fs::path Assets() {
  if (const char* env = std::getenv("AR_ASSETS"); env && *env) return env;
  return AR_ASSETS_DIR;
}

inline engine::Json ReadJsonFile(const fs::path& path) {
  std::ifstream f(path);
  if (!f) throw std::runtime_error("cannot read " + path.string());
  return engine::Json::parse(f);
}

// Levels of the build: every scene after the launch scene.
inline int LevelCount(const fs::path& assets) {
  return static_cast<int>(ReadJsonFile(assets / "build.json").at("scenes").size()) - 1;
}

// The game as the headless runner starts it (in-memory preferences, no kept trace),
// with scene `scene` stored as the one to play. One frame has run: the launch scene
// is in place and the level's load is pending.
inline std::unique_ptr<engine::Engine> MakeLevelEngine(const fs::path& assets, int scene,
                                                       uint64_t seed = 1) {
  app::RunOptions o;
  o.assets = assets;
  o.memoryPrefs = true;
  o.seed = seed;
  auto e = app::MakeGameEngine(o);
  e->trace().keepEvents = false;
  e->prefs().SetInt("check", 1);
  e->prefs().SetInt("sceneIndex", scene);
  e->Step(kFrame);
  return e;
}

struct LevelRun {
  std::vector<double> frameSeconds;  // engine frames of the level, bot excluded
  std::vector<int> frameStacks;      // beside each: the pieces carried after it
  std::vector<int> framePlaces;      // and where it ended, as RunHooks::place says
  double simulated = 0;              // seconds of game time played
  double wall = 0;                   // the whole run: bot, scene load and frames
  int wins = 0, losses = 0;
  int objects = 0, colliders = 0;    // at the start of the level
  int stacked = 0;                   // pieces in the stack when the finish was reached
  int peakStack = 0;                 // the most pieces carried at once
};

// The pieces the character carries now (0 when the level has no stack).
inline int StackCount(engine::Engine& e) {
  engine::GameObject* o = e.world().FindByName("Stack");
  auto* stack = o ? o->GetComponent<game::Stack>() : nullptr;
  return stack ? stack->Count() : 0;
}

// z of the finish line of the loaded level (the object tagged "Finish").
inline float FinishZ(engine::Engine& e) {
  engine::GameObject* f = e.world().FindWithTag("Finish");
  return f ? f->transform()->Position().z : 1e30f;
}

// Optional steps of a run: `start` once the level has loaded, `timed` to say which
// frames count (all of them when unset), `place` to say after each frame where on
// the level it is, for grouping like frames (0 when unset).
struct RunHooks {
  std::function<void(engine::Engine&)> start;
  std::function<bool(engine::Engine&)> timed;
  std::function<int(engine::Engine&)> place;
};

// Plays build scene `scene` with the bot aiming at `aim` until the level is won or
// lost (or `maxSeconds` of game time), timing each frame from the one after the load.
inline LevelRun PlayLevel(const fs::path& assets, int scene, const std::string& aim,
                          double maxSeconds = 900, uint64_t seed = 1,
                          const RunHooks& hooks = {}) {
  LevelRun run;
  auto start = Clock::now();
  auto e = MakeLevelEngine(assets, scene, seed);
  app::Bot bot(*e, aim, seed);
  // The launch frame has requested the level; the next frame loads it.
  bot.BeforeFrame();
  e->Step(kFrame);
  if (e->scenes().ActiveSceneIndex() != scene)
    throw std::runtime_error("scene " + std::to_string(scene) + " did not load");
  if (hooks.start) hooks.start(*e);
  run.objects = static_cast<int>(e->world().Objects().size());
  run.colliders = e->physics().ColliderCount();
  const float finishZ = FinishZ(*e);
  engine::GameObject* player = e->world().FindWithTag("Player");
  bool atFinish = false;
  const auto frames = static_cast<size_t>(maxSeconds / kFrame);
  run.frameSeconds.reserve(std::min<size_t>(frames, 100000));
  run.frameStacks.reserve(run.frameSeconds.capacity());
  run.framePlaces.reserve(run.frameSeconds.capacity());
  size_t played = 0;
  for (size_t f = 0; f < frames && bot.FinishedLevels() == 0; ++f) {
    bot.BeforeFrame();
    const bool timed = !hooks.timed || hooks.timed(*e);
    auto t0 = Clock::now();
    e->Step(kFrame);
    auto t1 = Clock::now();
    ++played;
    const int count = StackCount(*e);
    if (timed) {
      run.frameSeconds.push_back(Seconds(t1 - t0));
      run.frameStacks.push_back(count);
      run.framePlaces.push_back(hooks.place ? hooks.place(*e) : 0);
    }
    run.peakStack = std::max(run.peakStack, count);
    if (!atFinish && player && player->transform()->Position().z >= finishZ) {
      atFinish = true;
      run.stacked = count;
    }
  }
  if (!atFinish) run.stacked = StackCount(*e);
  run.wall = Seconds(Clock::now() - start);
  run.simulated = static_cast<double>(run.frameSeconds.size()) * kFrame;
  (void)played;
  run.wins = bot.Wins();
  run.losses = bot.Losses();
  return run;
}

// The value below which a share `q` of the sorted values lie.
inline double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  double rank = std::ceil(q * static_cast<double>(v.size()));
  auto i = static_cast<size_t>(std::max(rank, 1.0)) - 1;
  return v[std::min(i, v.size() - 1)];
}

// Writes `level` as a scene `factor` times as long with `factor` times the pieces:
// the pieces lying between the start and the finish line are laid down `factor`
// times end to end, the finish and what lies past it move to the new end, the
// track's collider (and its long mesh parts) grow to match, and the finish counts
// all the pieces. Gates, frames, dogs and walkways stay in the first stretch (the
// bot does not plan for a gate's colour many stretches later), and so does the
// scenery.
// How a scaled level is laid out:
//  - Both: the pieces laid down `factor` times along the track (longer track and
//    taller stack together, as the ten-times benchmark always did);
//  - Track: the same still colliders, but the copies beyond the first stretch lie
//    under the track, out of reach, so that the stack stays at the level's own
//    height: the level's normal pick-ups on a longer track;
//  - Bare: the level's pieces all lie under the track (the stack is made in code).
enum class Layout { Both, Track, Bare };

inline const char* LayoutName(Layout l) {
  return l == Layout::Both ? "both" : l == Layout::Track ? "track" : "bare";
}

// How far under the track the pieces put out of reach lie.
inline constexpr float kUnderTrack = 30.0f;

inline engine::Json ScaleLevel(const engine::Json& level, int factor,
                               Layout layout = Layout::Both) {
  float finishZ = -1;
  for (const auto& o : level.at("objects"))
    if (o.value("prefab", std::string()).find("finish.json") != std::string::npos)
      finishZ = o.at("position")[2].get<float>();
  if (finishZ <= 0) throw std::runtime_error("the level has no finish to scale from");
  const float extra = finishZ * static_cast<float>(factor - 1);
  auto onTrack = [](const std::string& prefab) {
    return prefab.find("luggage") != std::string::npos;
  };
  auto atFinish = [](const std::string& prefab) {
    for (const char* part : {"finish", "xscale", "jumping_platform", "ground", "main_aircraft"})
      if (prefab.find(part) != std::string::npos) return true;
    return false;
  };
  engine::Json out = level;
  engine::Json& objects = out["objects"];
  objects = engine::Json::array();
  for (const auto& o : level.at("objects")) {
    const std::string prefab = o.value("prefab", std::string());
    const float z = o.contains("position") ? o["position"][2].get<float>() : 0.0f;
    if (o.value("name", std::string()) == "Platform") {
      engine::Json p = o;
      for (auto& c : p["components"]) {
        if (c["type"] == "BoxCollider") {
          float length = c["size"][2].get<float>();
          c["size"][2] = length + extra;
          c["center"][2] = c["center"][2].get<float>() + extra / 2;
        }
        if (c["type"] == "MeshRenderer")
          for (auto& part : c["parts"])
            if (part["size"][2].get<float>() > finishZ * 0.5f) {
              part["size"][2] = part["size"][2].get<float>() + extra;
              part["offset"][2] = part["offset"][2].get<float>() + extra / 2;
            }
      }
      objects.push_back(p);
    } else if (onTrack(prefab) && z < finishZ) {
      for (int k = 0; k < factor; ++k) {
        engine::Json copy = o;
        copy["position"][2] = z + finishZ * static_cast<float>(k);
        const bool away = layout == Layout::Bare || (layout == Layout::Track && k > 0);
        if (away) copy["position"][1] = copy["position"][1].get<float>() - kUnderTrack;
        if ((k > 0 || away) && copy.contains("set") && copy["set"].contains("Luggage"))
          copy["set"]["Luggage"].erase("firstOnPlatform");
        objects.push_back(copy);
      }
    } else if (atFinish(prefab)) {
      engine::Json moved = o;
      moved["position"][2] = z + extra;
      if (prefab.find("finish.json") != std::string::npos) {
        int total = moved["set"]["Finish"]["totalQuantity"].get<int>();
        if (layout == Layout::Both) moved["set"]["Finish"]["totalQuantity"] = total * factor;
      }
      objects.push_back(moved);
    } else {
      objects.push_back(o);
    }
  }
  return out;
}

// An assets folder beside the real one: links to its parts, a scaled copy of build
// scene `scene` as scene 1 and the launch scene as scene 0. Made once per process.
inline fs::path ScaledAssets(const fs::path& assets, int scene, int factor,
                             Layout layout = Layout::Both) {
  fs::path dir = fs::temp_directory_path() /
                 ("airport-bench-" + std::to_string(getpid()) + "-" + std::to_string(scene) +
                  "x" + std::to_string(factor) + "-" + LayoutName(layout));
  if (fs::exists(dir / "build.json")) return dir;
  fs::create_directories(dir / "scenes");
  for (const auto& entry : fs::directory_iterator(assets)) {
    auto name = entry.path().filename();
    if (name == "build.json" || name == "scenes") continue;
    fs::create_symlink(fs::absolute(entry.path()), dir / name);
  }
  engine::Json build = ReadJsonFile(assets / "build.json");
  const auto& scenes = build.at("scenes");
  fs::create_symlink(fs::absolute(assets / scenes.at(0).get<std::string>()),
                     dir / "scenes" / "launch.json");
  engine::Json level = ReadJsonFile(assets / scenes.at(scene).get<std::string>());
  std::ofstream(dir / "scenes" / "level.json") << ScaleLevel(level, factor, layout).dump(1);
  std::ofstream(dir / "build.json")
      << R"({"scenes": ["scenes/launch.json", "scenes/level.json"]})";
  return dir;
}

// Puts `pieces` copies of the level's first piece on the character's stack, as
// pick-ups do (each piece's own add routine), and runs the frames they take to grow.
inline void StackPieces(engine::Engine& e, int pieces) {
  const int ownerless = e.world().LayerFromName("Luggage_Ownerless");
  engine::GameObject* original = nullptr;
  for (engine::GameObject* o : e.world().Objects())
    if (!o->IsDestroyed() && o->Layer() == ownerless && o->GetComponent<game::Luggage>()) {
      original = o;
      break;
    }
  if (!original) throw std::runtime_error("the level has no piece to copy");
  std::vector<game::Luggage*> copies;
  for (int i = 0; i < pieces; ++i)
    copies.push_back(e.world().Instantiate(*original)->GetComponent<game::Luggage>());
  e.Step(kFrame);  // the copies start (their colour is read then)
  for (game::Luggage* l : copies) l->AddToStack();
}

// Removes the scaled folders this process made (links only point away from them).
inline void RemoveScaledAssets() {
  const std::string prefix = "airport-bench-" + std::to_string(getpid()) + "-";
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove_all(entry.path());
}

}  // namespace benchsupport
