// A small finish level for the tests: the scene of tests/data/finish/level.json with
// the level's luggage total, its pieces and its marker templates filled in, written
// with a build list (the real launch scene, then the level) into a fresh assets
// folder that links everything else to the game's own assets.
#pragma once

#include "support/fixture.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace finishtest {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct LevelSetup {
  int totalQuantity = 10;
  int pieces = 0;            // luggage pieces in the level
  bool onTrack = false;      // in the character's path (else parked off the track)
  int markers = -1;          // marker templates; -1: one per scale slot
  float pieceHeight = 0.5f;  // box collider y size of every piece
};

inline Json ReadJson(const fs::path& p) {
  std::ifstream in(p);
  return Json::parse(in);
}

inline Json& ObjectNamed(Json& scene, const std::string& name) {
  for (auto& o : scene["objects"])
    if (o["name"] == name) return o;
  throw std::runtime_error("test level has no object " + name);
}

inline Json& ComponentOf(Json& object, const std::string& type) {
  for (auto& c : object["components"])
    if (c["type"] == type) return c;
  throw std::runtime_error("test level object has no " + type);
}

inline Json Level(const LevelSetup& setup) {
  Json scene = ReadJson(fs::path(AR_TEST_DATA_DIR) / "finish" / "level.json");
  ComponentOf(ObjectNamed(scene, "Finish"), "Finish")["totalQuantity"] = setup.totalQuantity;
  const int t = setup.totalQuantity;
  const int markers = setup.markers < 0 ? t + t / 3 : setup.markers;
  Json& x = ComponentOf(ObjectNamed(scene, "xScale"), "XScale")["x"];
  for (int i = 0; i < markers; ++i) x.push_back({{"prefab", "finish_test/scale_marker.json"}});
  for (int i = 0; i < setup.pieces; ++i) {
    const float h = setup.pieceHeight;
    Json piece = {{"prefab", "finish_test/luggage.json"},
                  {"name", "Piece" + std::to_string(i)},
                  {"set", {{"BoxCollider", {{"size", {0.8, h, 0.6}}}}}}};
    if (setup.onTrack)
      piece["position"] = {0, h * 0.5f, 4.0f + 2.0f * i};
    else
      piece["position"] = {-20, h * 0.5f, -10.0f - 2.0f * i};
    scene["objects"].push_back(piece);
  }
  return scene;
}

// An assets folder: the game's own assets, the finish test data as "finish_test/",
// and a build list of the launch scene followed by `levels`.
inline fs::path MakeAssets(const std::vector<Json>& levels) {
  static std::atomic<int> counter{0};
  const fs::path dir = fs::temp_directory_path() /
                       ("finish_assets_" + std::to_string(getpid()) + "_" +
                        std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir / "levels");
  for (const auto& entry : fs::directory_iterator(AR_ASSETS_DIR)) {
    if (entry.path().filename() == "build.json") continue;
    fs::create_symlink(fs::absolute(entry.path()), dir / entry.path().filename());
  }
  fs::create_directory_symlink(fs::absolute(fs::path(AR_TEST_DATA_DIR) / "finish"),
                               dir / "finish_test");
  Json build = {{"scenes", {"scenes/launch.json"}}};
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string rel = "levels/level" + std::to_string(i + 1) + ".json";
    std::ofstream(dir / rel) << levels[i].dump(1);
    build["scenes"].push_back(rel);
  }
  std::ofstream(dir / "build.json") << build.dump(1);
  return dir;
}

// Removes its folder when the test is done.
struct TempAssets {
  explicit TempAssets(const std::vector<Json>& levels) : dir(MakeAssets(levels)) {}
  ~TempAssets() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;
  fs::path dir;
};

// The game started from its launch scene with `levels` in the build, stepped until
// the first level is in place and has had its first frame.
class LevelRun {
 public:
  explicit LevelRun(const std::vector<Json>& levels, uint64_t seed = 1)
      : assets(levels), f(assets.dir, seed) {
    f.LoadBuild(0);
    f.Step(3);
  }
  explicit LevelRun(const LevelSetup& setup, uint64_t seed = 1)
      : LevelRun(std::vector<Json>{Level(setup)}, seed) {}

  TempAssets assets;
  testsupport::GameFixture f;
};

}  // namespace finishtest
