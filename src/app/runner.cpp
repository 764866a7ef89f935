// Options, engine start-up and the headless run loop.
#include "app/runner.h"

#include "app/bot.h"
#include "game/game.h"
#include "platform/render/render.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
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
}  // namespace

std::string Usage(const char* program) {
  return std::string("usage: ") + program +
         " [--headless | --check-scenes] [--assets DIR] [--seconds S] [--dt SECONDS]\n"
         "       [--seed N] [--input SCRIPT] [--screenshot-at SECONDS:PNG ...]\n"
         "       [--bot success|try|fail|random] [--levels N] [--scene INDEX]\n"
         "       [--trace FILE|-] [--prefs FILE] [--no-save] [--screenshot PNG]\n"
         "       [--size WxH] [--quiet]\n";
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
    if (!value(&v)) return false;
    if (a == "--assets") o->assets = v;
    else if (a == "--prefs") o->prefsFile = v;
    else if (a == "--input") o->inputScript = v;
    else if (a == "--trace") o->traceFile = v;
    else if (a == "--screenshot") o->screenshot = v;
    else if (a == "--screenshot-at" && v.find(':') != std::string::npos &&
             ParseNumber(v.substr(0, v.find(':')), 0, 1e7, &n) && v.size() > v.find(':') + 1)
      o->screenshotsAt.emplace_back(n, v.substr(v.find(':') + 1));
    else if (a == "--seconds" && ParseNumber(v, 0, 1e7, &n)) o->seconds = n;
    else if (a == "--dt" && ParseNumber(v, 1e-4, 1, &n)) o->frameTime = static_cast<float>(n);
    else if (a == "--seed" && ParseNumber(v, 0, 1e15, &n)) o->seed = static_cast<uint64_t>(n);
    else if (a == "--scene" && ParseNumber(v, 1, 1000, &n)) o->startScene = static_cast<int>(n);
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
    eo.prefs = std::make_shared<engine::FilePrefsStore>(file);
  }
  auto e = std::make_unique<engine::Engine>(eo);
  e->scenes().Loader().LoadLayers(&e->physics());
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

int RunHeadless(const RunOptions& options) {
  std::ofstream traceOut;
  try {
    auto e = MakeGameEngine(options);
    if (!options.traceFile.empty()) {
      if (options.traceFile != "-") {
        traceOut.open(options.traceFile);
        if (!traceOut) throw std::runtime_error("cannot write " + options.traceFile);
      }
      std::ostream* out = options.traceFile == "-" ? &std::cout : &traceOut;
      e->trace().sink = [out](const engine::TraceEvent& ev) {
        *out << engine::Trace::ToJson(ev) << '\n';
      };
    }
    e->trace().keepEvents = false;
    if (!options.inputScript.empty()) {
      std::ifstream f(options.inputScript);
      if (!f) throw std::runtime_error("cannot read input script " + options.inputScript);
      std::stringstream ss;
      ss << f.rdbuf();
      e->input().SetSource(engine::ScriptedInput::Parse(ss.str(), options.inputScript));
    }
    std::unique_ptr<Bot> bot;
    if (!options.bot.empty()) bot = std::make_unique<Bot>(*e, options.bot, options.seed);
    if (options.startScene > 0) {
      e->Step(options.frameTime);  // the launch scene sets up the manager and curtain
      if (options.startScene >= e->scenes().SceneCount())
        throw std::runtime_error("--scene " + std::to_string(options.startScene) +
                                 ": the build has " +
                                 std::to_string(e->scenes().SceneCount()) + " scenes");
      e->scenes().LoadScene(options.startScene);
    }
    auto frames = static_cast<uint64_t>(options.seconds / options.frameTime + 0.5);
    auto shots = options.screenshotsAt;
    std::sort(shots.begin(), shots.end());
    size_t nextShot = 0;
    for (uint64_t f = 0; f < frames; ++f) {
      if (bot) bot->BeforeFrame();
      e->Step(options.frameTime);
      while (nextShot < shots.size() && e->Time() + 1e-6 >= shots[nextShot].first)
        Screenshot(*e, options, shots[nextShot++].second);
      if (bot && options.levels > 0 && bot->FinishedLevels() >= options.levels) break;
    }
    if (bot && !options.quiet) bot->PrintSummary();
    if (!options.screenshot.empty()) Screenshot(*e, options, options.screenshot);
    return 0;
  } catch (const engine::SceneError& err) {
    std::fprintf(stderr, "airport_headless: scene data: %s\n", err.what());
    return 1;
  } catch (const std::exception& err) {
    std::fprintf(stderr, "airport_headless: %s\n", err.what());
    return 1;
  }
}

}  // namespace app
