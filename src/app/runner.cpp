// Options, engine start-up and the headless run loop.
#include "app/runner.h"

#include "app/bot.h"
#include "game/game.h"
#include "game/sounds.h"
#include "platform/render/render.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace app {

namespace {
bool ParseNumber(const std::string& text, double lo, double hi, double* out) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(v >= lo && v <= hi)) return false;
  *out = v;
  return true;
}
// "SECONDS:FILE"
bool ParseTimedFile(const std::string& v, std::vector<std::pair<double, std::string>>* out) {
  size_t colon = v.find(':');
  double t = 0;
  if (colon == std::string::npos || colon + 1 >= v.size() ||
      !ParseNumber(v.substr(0, colon), 0, 1e7, &t))
    return false;
  out->emplace_back(t, v.substr(colon + 1));
  return true;
}
}  // namespace

std::string Usage(const char* program) {
  return std::string("usage: ") + program + R"( [options]
  (no option)             play in a window
  --headless              play without a window, with a fixed frame time
  --check-scenes          check every scene of the build, one line per problem
  --assets DIR            the assets folder (default $AR_ASSETS, ./assets, or beside the program)
  --seconds S             simulated seconds to run headless (default 60)
  --frames N              frames to run headless instead of seconds
  --frame-time DT         frame time in seconds (default 1/60; also --dt)
  --seed N                seed of the game's random numbers and the bot
  --input FILE            pointer script: JSON list of {"t", "x", "y", "down"}, or text lines
                          "at <frame> down|move <x> <y>" / "at <frame> up"
  --bot AIM               the bot plays, aiming at success, try, fail or random
  --levels N              stop after N finished levels
  --scene N               start from scene N of the build list (stored as the scene to play)
  --trace FILE            the trace as JSON lines ("-" for stdout)
  --analytics FILE        progression events as JSON lines
  --prefs FILE            preferences file (default: the user's data folder)
  --no-save               keep preferences in memory only
  --snapshot-at T:FILE    at time T write every live object as JSON (repeatable)
  --screenshot-at T:PNG   at time T render the frame offscreen to a PNG (repeatable)
  --screenshot PNG        render the last frame to a PNG
  --size WxH              screenshot size in pixels (default 540x960)
  --quiet                 no summary lines
  --help                  this list
)";
}

bool ParseOptions(int argc, char** argv, RunOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = "option " + a + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    double n = 0;
    if (a == "--quiet") { o->quiet = true; continue; }
    if (a == "--no-save") { o->memoryPrefs = true; continue; }
    if (a == "--headless") { o->headless = true; continue; }
    if (a == "--check-scenes") { o->checkScenes = true; continue; }
    if (a == "--help" || a == "-h") { *error = "help"; return false; }
    static const std::set<std::string> kWithValue = {
        "--assets", "--prefs",  "--input", "--trace",      "--screenshot", "--screenshot-at",
        "--snapshot-at", "--analytics", "--frames", "--seconds", "--frame-time", "--dt",
        "--seed",   "--scene",  "--levels", "--bot",       "--size"};
    if (!kWithValue.count(a)) {
      *error = "unknown option " + a;
      return false;
    }
    if (!value(&v)) return false;
    if (a == "--assets") o->assets = v;
    else if (a == "--prefs") o->prefsFile = v;
    else if (a == "--input") o->inputScript = v;
    else if (a == "--trace") o->traceFile = v;
    else if (a == "--screenshot") o->screenshot = v;
    else if (a == "--screenshot-at" && ParseTimedFile(v, &o->screenshotsAt)) {
    } else if (a == "--snapshot-at" && ParseTimedFile(v, &o->snapshotsAt)) {
    } else if (a == "--analytics") o->analyticsFile = v;
    else if (a == "--frames" && ParseNumber(v, 0, 1e9, &n)) o->frames = static_cast<long long>(n);
    else if (a == "--seconds" && ParseNumber(v, 0, 1e7, &n)) o->seconds = n;
    else if ((a == "--frame-time" || a == "--dt") && ParseNumber(v, 1e-4, 1, &n))
      o->frameTime = static_cast<float>(n);
    else if (a == "--seed" && ParseNumber(v, 0, 1e15, &n)) o->seed = static_cast<uint64_t>(n);
    else if (a == "--scene" && ParseNumber(v, 0, 1000, &n)) o->startScene = static_cast<int>(n);
    else if (a == "--levels" && ParseNumber(v, 0, 1e6, &n)) o->levels = static_cast<int>(n);
    else if (a == "--bot" && (v == "success" || v == "try" || v == "fail" || v == "random"))
      o->bot = v;
    else if (a == "--size" && std::sscanf(v.c_str(), "%dx%d", &o->width, &o->height) == 2 &&
             o->width > 0 && o->height > 0 && o->width <= 8192 && o->height <= 8192) {
    } else {
      *error = "bad option or value: " + a + " " + v;
      return false;
    }
  }
  return true;
}

std::filesystem::path FindAssets(const std::filesystem::path& given, const char* argv0) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv("AR_ASSETS"); env && *env) return env;
  if (std::filesystem::exists("assets/build.json")) return "assets";
  std::error_code ec;
  auto exe = std::filesystem::canonical(argv0, ec);
  for (auto dir = exe.parent_path(); !ec && !dir.empty() && dir != dir.root_path();
       dir = dir.parent_path())
    if (std::filesystem::exists(dir / "assets" / "build.json")) return dir / "assets";
  return "assets";
}

namespace {
// The game's sounds; every cue and the track the game plays must be there. Assets
// without the file (a test's tiny game) play silently; --check-scenes reports it.
void LoadSounds(engine::Engine& e) {
  const char* file = "audio.json";
  if (!std::filesystem::exists(e.scenes().Loader().Assets() / file)) {
    engine::Log("audio", "the assets have no audio.json; the game is silent");
    return;
  }
  engine::SoundBank bank = engine::SoundBank::Parse(e.scenes().Loader().ReadJson(file), file);
  for (const char* cue : game::sounds::kCues)
    if (!bank.cues.count(cue))
      throw engine::SceneError(std::string(file) + ": cue \"" + cue + "\": missing (the game plays it)");
  if (!bank.music.count(game::sounds::kMusic))
    throw engine::SceneError(std::string(file) + ": music \"" + game::sounds::kMusic +
                             "\": missing (the game plays it)");
  e.audio().SetBank(std::move(bank));
}
}  // namespace

std::unique_ptr<engine::Engine> MakeGameEngine(const RunOptions& options) {
  if (!std::filesystem::is_directory(options.assets))
    throw engine::SceneError("assets folder " + options.assets.string() + " is missing");
  game::RegisterGameComponents();
  engine::EngineOptions eo;
  eo.assets = options.assets;
  eo.seed = options.seed;
  if (options.prefsStore) {
    eo.prefs = options.prefsStore;
  } else if (!options.memoryPrefs) {
    auto file = options.prefsFile.empty() ? engine::DefaultDataFolder() / "prefs.txt"
                                          : options.prefsFile;
    auto store = std::make_shared<engine::FilePrefsStore>(file);
    if (std::string problem; !store->Usable(&problem)) throw std::runtime_error(problem);
    eo.prefs = store;
  }
  auto e = std::make_unique<engine::Engine>(eo);
  e->scenes().Loader().LoadLayers(&e->physics());
  LoadSounds(*e);
  e->scenes().LoadBuildList();
  e->scenes().LoadScene(0);
  return e;
}

namespace {
void Screenshot(engine::Engine& e, const RunOptions& options, const std::string& path) {
#ifdef AR_HAVE_GL
  std::string error;
  if (!engine::RenderScreenshot(e.world(), options.width, options.height, path, &error))
    throw std::runtime_error("screenshot " + path + ": " + error);
  if (!options.quiet) std::printf("screenshot: %s at %.2f s\n", path.c_str(), e.Time());
#else
  (void)e, (void)options;
  throw std::runtime_error("screenshot " + path + ": this build has no renderer");
#endif
}
}  // namespace

#ifndef AR_HAVE_GL
int RunDesktop(const RunOptions&) {
  std::fprintf(stderr, "airport-runner: this build has no window; use --headless\n");
  return 2;
}
#endif

namespace {
std::string ReadFile(const std::string& path, const char* what) {
  std::ifstream f(path, std::ios::binary);
  if (!f || std::filesystem::is_directory(path))
    throw std::runtime_error(std::string("cannot read ") + what + " " + path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteSnapshot(engine::Engine& e, const std::string& path) {
  std::ofstream out(path);
  engine::Json j = engine::SnapshotWorld(e.world());
  j["frame"] = e.FrameCount();
  j["t"] = e.Time();
  out << j.dump(1) << '\n';
  if (!out) throw std::runtime_error("cannot write snapshot " + path);
}

// Opens `path` for JSON lines ("-": stdout) and returns the line writer.
std::function<void(const std::string&)> LineWriter(const std::string& path,
                                                   std::shared_ptr<std::ofstream>* keep) {
  if (path == "-") return [](const std::string& line) { std::cout << line << '\n'; };
  *keep = std::make_shared<std::ofstream>(path);
  if (!**keep) throw std::runtime_error("cannot write " + path);
  auto out = *keep;
  return [out](const std::string& line) { *out << line << '\n'; };
}
}  // namespace

int RunHeadless(const RunOptions& options) {
  std::shared_ptr<std::ofstream> traceOut, analyticsOut;
  try {
    auto e = MakeGameEngine(options);
    if (!options.traceFile.empty()) {
      auto write = LineWriter(options.traceFile, &traceOut);
      e->trace().sink = [write](const engine::TraceEvent& ev) { write(engine::Trace::ToJson(ev)); };
    }
    if (!options.analyticsFile.empty()) e->analytics().sink = LineWriter(options.analyticsFile, &analyticsOut);
    e->trace().keepEvents = false;
    if (!options.inputScript.empty())
      e->input().SetSource(engine::ScriptedInput::Parse(ReadFile(options.inputScript, "input script"),
                                                        options.inputScript, options.frameTime));
    if (options.startScene >= 0) {
      int count = e->scenes().SceneCount();
      if (options.startScene >= count)
        throw std::runtime_error("--scene " + std::to_string(options.startScene) + ": the build has " +
                                 std::to_string(count) + " scenes");
      // The launch scene keeps the manager and the curtain, so it still opens the
      // game; the manager then plays the stored scene, which is this one.
      if (options.startScene > 0) {
        e->prefs().SetInt("check", 1);
        e->prefs().SetInt("sceneIndex", options.startScene);
      }
    }
    std::unique_ptr<Bot> bot;
    if (!options.bot.empty()) bot = std::make_unique<Bot>(*e, options.bot, options.seed);
    auto frames = options.frames >= 0
                      ? static_cast<uint64_t>(options.frames)
                      : static_cast<uint64_t>(options.seconds / options.frameTime + 0.5);
    auto shots = options.screenshotsAt, snaps = options.snapshotsAt;
    std::sort(shots.begin(), shots.end());
    std::sort(snaps.begin(), snaps.end());
    size_t nextShot = 0, nextSnap = 0;
    for (uint64_t f = 0; f < frames; ++f) {
      if (bot) bot->BeforeFrame();
      e->Step(options.frameTime);
      while (nextShot < shots.size() && e->Time() + 1e-6 >= shots[nextShot].first)
        Screenshot(*e, options, shots[nextShot++].second);
      while (nextSnap < snaps.size() && e->Time() + 1e-6 >= snaps[nextSnap].first)
        WriteSnapshot(*e, snaps[nextSnap++].second);
      if (bot && options.levels > 0 && bot->FinishedLevels() >= options.levels) break;
    }
    if (bot && !options.quiet) bot->PrintSummary();
    if (!options.screenshot.empty()) Screenshot(*e, options, options.screenshot);
    return 0;
  } catch (const engine::SceneError& err) {
    std::fprintf(stderr, "airport-runner: scene data: %s\n", err.what());
    return 1;
  } catch (const std::exception& err) {
    std::fprintf(stderr, "airport-runner: %s\n", err.what());
    return 1;
  }
}

}  // namespace app
