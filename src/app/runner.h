// Start-up shared by the entry points: options, engine set-up with the game's
// classes, and the headless run loop.
#pragma once

// The entry points set up every service, so they see all of the engine's headers.
#include "platform/data/data.h"
#include "platform/loop/loop.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct RunOptions {
  std::filesystem::path assets;      // the assets folder
  std::filesystem::path prefsFile;   // "" for the user's data folder
  bool memoryPrefs = false;          // --no-save: keep preferences in memory
  std::shared_ptr<engine::PrefsStore> prefsStore;  // when set, used instead of the file
  std::string inputScript;           // a pointer script to replay
  std::string traceFile;             // JSON lines of the trace ("-" for stdout)
  std::string analyticsFile;         // progression events as JSON lines
  std::string screenshot;            // PNG written at the end of the run
  int width = 540, height = 960;     // screenshot size
  double seconds = 60;               // simulated time to run
  long long frames = -1;             // frames to run instead (when >= 0)
  float frameTime = 1.0f / 60.0f;
  uint64_t seed = 1;
  int startScene = -1;               // start from this scene of the build list
  std::string bot;                   // "", "success", "try", "fail", "random"
  int levels = 0;                    // stop after this many finished levels (0: no limit)
  bool quiet = false;
  bool headless = false;             // no window: fixed frame time
  bool checkScenes = false;          // validate every scene of the build and exit
  bool traceKinds = false;           // print the trace's kinds and fields and exit
  // Offscreen pictures at given simulated times (--screenshot-at SECONDS:FILE).
  std::vector<std::pair<double, std::string>> screenshotsAt;
  // Snapshots of every live object at given times (--snapshot-at SECONDS:FILE).
  std::vector<std::pair<double, std::string>> snapshotsAt;
};

// Parses the command line. Returns false with one line in `error` on bad input.
bool ParseOptions(int argc, char** argv, RunOptions* options, std::string* error);
std::string Usage(const char* program);

// The assets folder: --assets, $AR_ASSETS, ./assets, or next to the program.
std::filesystem::path FindAssets(const std::filesystem::path& given, const char* argv0);

// An engine with the game's classes registered, the layers and build list read and
// the launch scene requested. Throws engine::SceneError on bad data.
std::unique_ptr<engine::Engine> MakeGameEngine(const RunOptions& options);

// Runs without a window. Returns the process exit code.
int RunHeadless(const RunOptions& options);
// Opens a window and plays at the target frame rate (builds with GL only).
int RunDesktop(const RunOptions& options);
// Loads every scene of the build and runs its set-up, printing one line per problem
// of the data. Returns 0 when every scene holds.
int CheckScenes(const RunOptions& options);
// The problems CheckScenes prints, one line each; `sceneCount` is 0 when the build
// itself could not be read.
std::vector<std::string> SceneProblems(const RunOptions& options, int* sceneCount);

}  // namespace app
