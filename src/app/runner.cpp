// Options, engine start-up and the headless run loop.
#include "app/runner.h"

#include "app/fatal.h"

#include "app/bot.h"
#include "game/game.h"
#include "game/prefs_keys.h"
#include "game/sounds.h"
#include "platform/audio/audio.h"
#include "platform/data/data.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/services/services.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace app {

namespace {
// Numbers on the command line are read whole: "5s", "1.5" for a count, or a count
// past the range are refused, never cut to fit.
bool ParseNumber(const std::string& text, double lo, double hi, double* out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The negated range test also refuses "nan", which strtod accepts and which compares false with
  // everything; "inf" fails against the finite bounds of the callers.
  if (*end != '\0' || !(v >= lo && v <= hi)) return false;
  *out = v;
  return true;
}
// Decimal digits only, at most `hi`.
bool ParseCount(const std::string& text, unsigned long long hi, unsigned long long* out) {
  // Nineteen digits reach at most 9999999999999999999, which still fits in 64 bits, so the sum
  // below cannot wrap before it is compared with `hi`.
  if (text.empty() || text.size() > 19) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > hi) return false;
  *out = v;
  return true;
}
// "WxH", each 1 to 8192 pixels.
bool ParseSize(const std::string& text, int* width, int* height) {
  // Splits at the first "x": "540x960x2" leaves "960x2" for the height, which ParseCount refuses.
  // The outputs are set only once both parts hold.
  size_t x = text.find('x');
  unsigned long long w = 0, h = 0;
  if (x == std::string::npos || !ParseCount(text.substr(0, x), 8192, &w) ||
      !ParseCount(text.substr(x + 1), 8192, &h) || w == 0 || h == 0)
    return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}
// "SECONDS:FILE"
bool ParseTimedFile(const std::string& v, std::vector<std::pair<double, std::string>>* out) {
  // Only the first colon separates, so the file name may hold more of them: "2.5:out:1.png" gives
  // 2.5 and "out:1.png". An empty name is refused.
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
  --trace-kinds           the trace's kinds and fields, as the README's table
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
  // Options given once at most; --dt is --frame-time.
  std::set<std::string> seen;
  static const std::set<std::string> kRepeatable = {"--screenshot-at", "--snapshot-at"};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Renamed before the duplicate test, so "--dt 0.1 --frame-time 0.2" is refused as one option
    // given twice.
    if (a == "--dt") a = "--frame-time";
    if (!kRepeatable.count(a) && !seen.insert(a).second) {
      *error = "option " + a + " given twice";
      return false;
    }
    if (a == "--quiet") { o->quiet = true; continue; }
    if (a == "--no-save") { o->memoryPrefs = true; continue; }
    if (a == "--headless") { o->headless = true; continue; }
    if (a == "--check-scenes") { o->checkScenes = true; continue; }
    if (a == "--trace-kinds") { o->traceKinds = true; continue; }
    if (a == "--help" || a == "-h") { *error = "help"; return false; }
    // An option with a value must be named both here and in the chain below: missing here, it is
    // refused as unknown; missing there, its value would be accepted and dropped.
    static const std::set<std::string> kWithValue = {
        "--assets", "--prefs",  "--input", "--trace",      "--screenshot", "--screenshot-at",
        "--snapshot-at", "--analytics", "--frames", "--seconds", "--frame-time",
        "--seed",   "--scene",  "--levels", "--bot",       "--size"};
    if (!kWithValue.count(a)) {
      *error = "unknown option " + a;
      return false;
    }
    if (i + 1 >= argc) {
      *error = "option " + a + " needs a value";
      return false;
    }
    std::string v = argv[++i];
    double n = 0;
    unsigned long long count = 0;
    // The chain leaves its verdict in `ok`. Where the parse sits inside a condition, a failure
    // falls through the remaining branches, which compare other names, so `ok` is still false at
    // the end.
    bool ok = !v.empty();
    if (!ok) {
    } else if (a == "--assets") o->assets = v;
    else if (a == "--prefs") o->prefsFile = v;
    else if (a == "--input") o->inputScript = v;
    else if (a == "--trace") o->traceFile = v;
    else if (a == "--screenshot") o->screenshot = v;
    else if (a == "--analytics") o->analyticsFile = v;
    else if (a == "--screenshot-at") ok = ParseTimedFile(v, &o->screenshotsAt);
    else if (a == "--snapshot-at") ok = ParseTimedFile(v, &o->snapshotsAt);
    else if (a == "--seconds" && (ok = ParseNumber(v, 0, 1e7, &n))) o->seconds = n;
    else if (a == "--frame-time" && (ok = ParseNumber(v, 1e-4, 1, &n)))
      o->frameTime = static_cast<float>(n);
    else if (a == "--frames" && (ok = ParseCount(v, 1000000000, &count)))
      o->frames = static_cast<long long>(count);
    else if (a == "--seed" && (ok = ParseCount(v, 1000000000000000ull, &count))) o->seed = count;
    else if (a == "--scene" && (ok = ParseCount(v, 1000, &count))) o->startScene = static_cast<int>(count);
    else if (a == "--levels" && (ok = ParseCount(v, 1000000, &count))) o->levels = static_cast<int>(count);
    else if (a == "--bot") {
      ok = v == "success" || v == "try" || v == "fail" || v == "random";
      if (ok) o->bot = v;
    } else if (a == "--size") {
      ok = ParseSize(v, &o->width, &o->height);
    }
    if (v.empty()) {
      *error = "option " + a + " needs a value, not an empty text";
      return false;
    }
    // The message uses argv[i - 1] instead of `a` to show the option as it was typed: a bad "--dt"
    // is not reported as "--frame-time".
    if (!ok) {
      *error = "bad option or value: " + std::string(argv[i - 1]) + " " + v;
      return false;
    }
  }
  // Pairs that ask for two different things.
  const std::pair<const char*, const char*> kConflicts[] = {
      {"--frames", "--seconds"}, {"--no-save", "--prefs"}};
  // Tested after the loop, when `seen` is complete, so the order on the command line does not
  // matter.
  for (auto [x, y] : kConflicts)
    if (seen.count(x) && seen.count(y)) {
      *error = std::string("options ") + x + " and " + y + " cannot be given together";
      return false;
    }
  return true;
}

// The first match wins. A folder from the option or the environment is returned without a look at
// the disk, so a wrong one is named in MakeGameEngine's error and not replaced by another folder.
std::filesystem::path FindAssets(const std::filesystem::path& given, const char* argv0) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv("AR_ASSETS"); env && *env) return env;
  if (std::filesystem::exists("assets/build.json")) return "assets";
  std::error_code ec;
  // When the program's path cannot be resolved, as with a bare command name found through PATH,
  // `ec` is set and the loop below does not run.
  auto exe = std::filesystem::canonical(argv0, ec);
  // Climbs from the program's folder towards the root, which is not tried itself: for
  // /opt/game/bin/runner it looks in /opt/game/bin, /opt/game and /opt.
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
  // Once the file exists it must be complete: a missing cue or track stops the start-up here,
  // before the bank reaches the engine.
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
  // A store handed in by the caller wins, as with the web app's browser storage. Next comes
  // --no-save, which leaves eo.prefs unset, and only then a file.
  if (options.prefsStore) {
    eo.prefs = options.prefsStore;
  } else if (!options.memoryPrefs) {
    auto file = options.prefsFile.empty() ? engine::DefaultDataFolder() / "prefs.txt"
                                          : options.prefsFile;
    auto store = std::make_shared<engine::FilePrefsStore>(file);
    // Checked before the engine is built, so an unusable preferences file ends the start-up with
    // its own message.
    if (std::string problem; !store->Usable(&problem)) throw std::runtime_error(problem);
    eo.prefs = store;
  }
  auto e = std::make_unique<engine::Engine>(eo);
  e->scenes().Loader().LoadLayers(&e->physics());
  LoadSounds(*e);
  // The build list has to be read first, because LoadScene takes an index into it.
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
  // Goes to stderr because stdout may be carrying the trace ("--trace -").
  if (!options.quiet) std::fprintf(stderr, "screenshot: %s at %.2f s\n", path.c_str(), e.Time());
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
// An input script is a few thousand lines at most.
constexpr size_t kMaxInputScriptBytes = 16u << 20;

std::string ReadFile(const std::string& path, const char* what) {
  std::string text, error;
  if (!engine::ReadWholeFile(path, kMaxInputScriptBytes, &text, &error))
    throw std::runtime_error(std::string("cannot read ") + what + " " + error);
  return text;
}

// Adds the frame number and the time to the world's JSON, so that a snapshot tells by itself when
// it was taken.
void WriteSnapshot(engine::Engine& e, const std::string& path) {
  engine::Json j = engine::SnapshotWorld(e.world());
  j["frame"] = e.FrameCount();
  j["t"] = e.Time();
  std::string error;
  if (!engine::WriteWholeFile(path, j.dump(1) + "\n", &error))
    throw std::runtime_error("snapshot: " + error);
}

// A file of JSON lines ("-": stdout). A failed write (a full disk) is kept and
// reported by Check, so that a run never ends as a success with a torn file.
class LineFile {
 public:
  explicit LineFile(const std::string& path) : path_(path) {
    // A null file_ stands for stdout, which Write and Check then use and which this class does not
    // close.
    if (path == "-") return;
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  }
  ~LineFile() {
    if (file_) std::fclose(file_);
  }
  void Write(const std::string& line) {
    // The sinks stay connected for a moment after Check(true). Without this test a late line would
    // land on stdout, since file_ is null by then.
    if (closed_) return;
    FILE* f = file_ ? file_ : stdout;
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size() || std::fputc('\n', f) == EOF)
      failed_ = failed_ ? failed_ : errno;
  }
  // Throws when any write so far failed; with `closing` also flushes and closes.
  void Check(bool closing) {
    if (closed_) return;
    FILE* f = file_ ? file_ : stdout;
    // Catches a write that failed without setting errno: the stream's own error flag still makes
    // it a failure.
    if (std::ferror(f) && !failed_) failed_ = EIO;
    if (closing && std::fflush(f) != 0 && !failed_) failed_ = errno;
    // fclose stands before the test of failed_, so the file is closed even after an earlier
    // failure.
    if (closing && file_ && std::fclose(file_) != 0 && !failed_) failed_ = errno;
    // Must come before the throw: fclose releases the stream even when it fails, and the
    // destructor would otherwise close it a second time.
    if (closing) file_ = nullptr, closed_ = true;
    if (failed_)
      throw std::runtime_error("cannot write " + (path_ == "-" ? "the standard output" : path_) +
                               ": " + std::strerror(failed_));
  }

 private:
  std::string path_;
  FILE* file_ = nullptr;
  int failed_ = 0;
  bool closed_ = false;
};
}  // namespace

// Builds the engine, connects outputs and input, steps at a fixed frame time and closes the
// outputs. The helpers report trouble by throwing, and the single handler at the end turns that
// into the exit code.
int RunHeadless(const RunOptions& options) {
  // Declared outside the try block, so the list outlives the engine whose sinks write to these
  // files. Each sink also shares ownership of its file.
  std::vector<std::shared_ptr<LineFile>> outputs;
  try {
    auto e = MakeGameEngine(options);
    if (!options.traceFile.empty()) {
      auto out = outputs.emplace_back(std::make_shared<LineFile>(options.traceFile));
      e->trace().sink = [out](const engine::TraceEvent& ev) { out->Write(engine::Trace::ToJson(ev)); };
    }
    if (!options.analyticsFile.empty()) {
      auto out = outputs.emplace_back(std::make_shared<LineFile>(options.analyticsFile));
      e->analytics().sink = [out](const std::string& line) { out->Write(line); };
    }
    // The sink still receives each event; keeping them as well would let memory grow with the
    // length of the run.
    e->trace().keepEvents = false;
    if (!options.inputScript.empty())
      e->input().SetSource(engine::ScriptedInput::Parse(ReadFile(options.inputScript, "input script"),
                                                        options.inputScript, options.frameTime));
    // -1 means the option was not given. With 5 scenes, 0 to 4 are accepted and 5 is refused; 0
    // leaves the preferences alone, as the launch scene is already requested.
    if (options.startScene >= 0) {
      int count = e->scenes().SceneCount();
      if (options.startScene >= count)
        throw std::runtime_error("--scene " + std::to_string(options.startScene) + ": the build has " +
                                 std::to_string(count) + " scenes");
      // The launch scene keeps the manager and the curtain, so it still opens the
      // game; the manager then plays the stored scene, which is this one.
      if (options.startScene > 0) {
        e->prefs().SetInt(game::prefs::kCheck, 1);
        e->prefs().SetInt(game::prefs::kSceneIndex, options.startScene);
      }
    }
    // Declared after the engine it works on, so it is destroyed first.
    std::unique_ptr<Bot> bot;
    if (!options.bot.empty()) bot = std::make_unique<Bot>(*e, options.bot, options.seed);
    // A frame count, even 0, takes precedence over seconds. The 0.5 rounds to the nearest frame:
    // 1/60 as a float is slightly too large, so 60 s gives about 3599.9998, which would be cut to
    // 3599 instead of 3600.
    auto frames = options.frames >= 0
                      ? static_cast<uint64_t>(options.frames)
                      : static_cast<uint64_t>(options.seconds / options.frameTime + 0.5);
    // Copied because the options are const, and sorted by time so that one index per list is
    // enough, whatever the order on the command line.
    auto shots = options.screenshotsAt, snaps = options.snapshotsAt;
    std::sort(shots.begin(), shots.end());
    std::sort(snaps.begin(), snaps.end());
    size_t nextShot = 0, nextSnap = 0;
    for (uint64_t f = 0; f < frames; ++f) {
      // The bot acts before the step, so that its input can count in this very frame.
      if (bot) bot->BeforeFrame();
      e->Step(options.frameTime);
      // Runs after the step, so a time of 0 shows the world after the first frame. The 1e-6
      // absorbs rounding in the summed time, and the loop takes several pictures due in one frame.
      while (nextShot < shots.size() && e->Time() + 1e-6 >= shots[nextShot].first)
        Screenshot(*e, options, shots[nextShot++].second);
      while (nextSnap < snaps.size() && e->Time() + 1e-6 >= snaps[nextSnap].first)
        WriteSnapshot(*e, snaps[nextSnap++].second);
      // Stands after the pictures and snapshots, so those due in the final frame are still made.
      // The closing Check below covers the one skipped here.
      if (bot && options.levels > 0 && bot->FinishedLevels() >= options.levels) break;
      // Checking in each frame ends a long run soon after a write fails, not only at its end.
      for (auto& out : outputs) out->Check(false);
    }
    if (bot && !options.quiet) bot->PrintSummary();
    if (!options.screenshot.empty()) Screenshot(*e, options, options.screenshot);
    // Buffered lines may fail only when flushed, so this must come before success is returned. For
    // "-" it flushes stdout but leaves it open.
    for (auto& out : outputs) out->Check(true);
    e->trace().sink = nullptr;
    e->analytics().sink = nullptr;
    // The summary lines, or the trace, on a standard output that fails (a full disk).
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
      throw std::runtime_error(std::string("cannot write the standard output: ") +
                               std::strerror(errno ? errno : EIO));
    return 0;
  } catch (const std::exception& err) {
    return ReportFatal(err);
  }
}

}  // namespace app
