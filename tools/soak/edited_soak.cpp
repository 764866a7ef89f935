// Edited-level soak: takes the game's level scenes, applies a few random edits to
// each (tools/soak/level_edits.h), and plays edited levels with the bot on random
// aims until --levels of them have been played (edits that the loader refuses do
// not count; at most twenty tries a level). The loader may refuse an edit (a clear SceneError); anything else
// fails the soak: another exception, a NaN or infinite pose, memory past the cap. A
// crash or a sanitizer report ends the process, which the script reports.
//
//   ar-soak-edited [--levels N] [--seed N] [--assets DIR] [--max-rss-mb MB] [--seconds S]
#include "app/bot.h"
#include "app/runner.h"
#include "level_edits.h"

#include "game/game.h"
#include "game/prefs_keys.h"
#include "platform/data/data.h"
#include "platform/prefs/prefs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
long RssKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// A folder whose assets are the real ones but for the build list and one scene.
fs::path MakeSandbox(const fs::path& real) {
  std::string pattern = (fs::temp_directory_path() / "ar_edited_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  fs::path dir = fs::path(pattern) / "assets";
  fs::create_directories(dir / "scenes");
  for (auto& entry : fs::directory_iterator(real))
    if (entry.path().filename() != "scenes" && entry.path().filename() != "build.json")
      fs::create_symlink(fs::absolute(entry.path()), dir / entry.path().filename());
  fs::create_symlink(fs::absolute(real / "scenes" / "launch.json"), dir / "scenes" / "launch.json");
  std::ofstream(dir / "build.json") << R"({"scenes": ["scenes/launch.json", "scenes/edited.json"]})";
  return dir;
}

// The first pose that is not finite, or "".
std::string BadPose(engine::World& world) {
  for (engine::GameObject* o : world.Objects()) {
    if (o->IsDestroyed()) continue;
    engine::Vec3 p = o->transform()->Position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      return engine::ObjectPath(o) + " at " + engine::ToString(p);
  }
  return "";
}
}  // namespace

int main(int argc, char** argv) {
  int levels = 100;
  uint64_t seed = 1;
  long maxRssMb = 3072;
  double seconds = 90;
  fs::path assets = "assets";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--levels") levels = std::atoi(v.c_str());
    else if (a == "--seed") seed = std::strtoull(v.c_str(), nullptr, 10);
    else if (a == "--assets") assets = v;
    else if (a == "--max-rss-mb") maxRssMb = std::atol(v.c_str());
    else if (a == "--seconds") seconds = std::atof(v.c_str());
    else return std::fprintf(stderr, "ar-soak-edited: unknown option %s\n", a.c_str()), 2;
  }
  game::RegisterGameComponents();
  const fs::path sandbox = MakeSandbox(assets);
  std::vector<std::string> scenes;
  const auto build = nlohmann::json::parse(std::ifstream(assets / "build.json"));
  for (auto& s : build["scenes"]) scenes.push_back(s.get<std::string>());
  soak::LevelEditor editor(assets, seed);
  std::mt19937_64 rng(seed);
  int refused = 0, played = 0, finished = 0, faults = 0;
  long peakKb = 0;
  int level = 0;
  for (; played < levels && level < 20 * levels; ++level) {
    const std::string& source = scenes[1 + rng() % (scenes.size() - 1)];
    auto doc = nlohmann::json::parse(std::ifstream(assets / source));
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < edits; ++k) editor.Edit(doc);
    std::ofstream(sandbox / "scenes" / "edited.json", std::ios::trunc) << doc.dump();
    app::RunOptions o;
    o.assets = sandbox;
    o.memoryPrefs = true;
    o.seed = seed * 1000003 + static_cast<uint64_t>(level);
    std::string what = source + " with " + std::to_string(edits) + " edits (level " +
                       std::to_string(level) + ", seed " + std::to_string(seed) + ")";
    bool setUp = false;
    try {
      auto e = app::MakeGameEngine(o);
      e->prefs().SetInt(game::prefs::kCheck, 1);
      e->prefs().SetInt(game::prefs::kSceneIndex, 1);
      app::Bot bot(*e, "random", o.seed);
      const long frames = static_cast<long>(seconds * 60);
      for (long f = 0; f < frames && bot.FinishedLevels() < 1; ++f) {
        bot.BeforeFrame();
        e->Step(1.0f / 60.0f);
        setUp = setUp || e->scenes().ActiveSceneIndex() == 1;
        if (f % 30 == 0) {
          if (std::string bad = BadPose(e->world()); !bad.empty()) {
            std::printf("edited-soak: %s: a pose that is not finite: %s\n", what.c_str(), bad.c_str());
            ++faults;
            break;
          }
        }
      }
      played += setUp;
      finished += bot.FinishedLevels() >= 1;
    } catch (const engine::SceneError&) {
      ++refused;  // the loader's answer to bad data
    } catch (const std::exception& err) {
      std::printf("edited-soak: %s: %s\n", what.c_str(), err.what());
      ++faults;
    }
    peakKb = std::max(peakKb, RssKb());
    if (RssKb() > maxRssMb * 1024) {
      std::printf("edited-soak: %s: resident memory %ld MB is past the cap of %ld MB\n", what.c_str(),
                  RssKb() / 1024, maxRssMb);
      ++faults;
      break;
    }
  }
  fs::remove_all(sandbox.parent_path());
  std::printf("edited-soak: %d edited levels (seed %llu): %d played, %d of them to the end, "
              "%d refused by the loader, %d faults; peak resident memory %ld MB\n",
              level, static_cast<unsigned long long>(seed), played, finished, refused, faults,
              peakKb / 1024);
  return faults || played < levels ? 1 : 0;
}
