// Soak: plays level after level headless with the bot (random aims unless told) and
// prints, for every level, the peak resident memory while it was played, the memory
// left at its end and the number of scene objects, so that a leak shows as a rising
// line. Exits non-zero when the trend of the peaks grows by more than --max-growth KB
// (default 4096) from the 10th level to the last (not judged under AddressSanitizer),
// or when a level never ends.
//
//   ar-soak [--levels N] [--seed N] [--bot AIM] [--assets DIR] [--max-growth KB]
//   (and any other option of airport-runner; preferences stay in memory)
#include "app/bot.h"
#include "app/runner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
// One field of /proc/self/status, in KB; -1 if the kernel does not give it.
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  return -1;
}

// Resets the peak so that the next reading covers one level only.
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

struct LevelFigures {
  int scene;
  bool won;
  long peakKb, endKb;
  size_t objects;
};

constexpr int kFirstMeasured = 10;  // levels before it warm caches and pools

// AddressSanitizer holds freed memory back for a while, so its resident size grows
// by design: under it the figures are printed but not judged.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif
}  // namespace

int main(int argc, char** argv) {
  long maxGrowthKb = 4096;
  std::vector<char*> args = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--max-growth" && i + 1 < argc) maxGrowthKb = std::atol(argv[++i]);
    else args.push_back(argv[i]);
  }
  app::RunOptions o;
  o.bot = "random";
  o.levels = 200;
  std::string error;
  if (!app::ParseOptions(static_cast<int>(args.size()), args.data(), &o, &error)) {
    std::fprintf(stderr, "ar-soak: %s\n", error.c_str());
    return 2;
  }
  o.memoryPrefs = true;
  o.assets = app::FindAssets(o.assets, argv[0]);
  if (o.bot.empty() || o.levels <= 0) {
    std::fprintf(stderr, "ar-soak: needs a bot and a number of levels\n");
    return 2;
  }
  try {
    auto e = app::MakeGameEngine(o);
    e->trace().keepEvents = false;
    app::Bot bot(*e, o.bot, o.seed);
    const bool peaks = ResetPeak();
    std::vector<LevelFigures> levels;
    // A level takes well under two simulated minutes; five mean the game is stuck.
    const uint64_t stuckFrames = static_cast<uint64_t>(300 / o.frameTime);
    uint64_t sinceLevel = 0;
    int wins = 0;
    long framePeakKb = 0;
    while (static_cast<int>(levels.size()) < o.levels) {
      bot.BeforeFrame();
      e->Step(o.frameTime);
      if (!peaks) framePeakKb = std::max(framePeakKb, StatusKb("VmRSS"));
      if (++sinceLevel > stuckFrames) {
        std::fprintf(stderr, "ar-soak: level %zu (scene %d) did not end in 300 s\n",
                     levels.size() + 1, e->scenes().ActiveSceneIndex());
        return 1;
      }
      if (bot.FinishedLevels() == static_cast<int>(levels.size())) continue;
      LevelFigures f{e->scenes().ActiveSceneIndex(), bot.Wins() > wins,
                     peaks ? StatusKb("VmHWM") : framePeakKb, StatusKb("VmRSS"),
                     e->world().Objects().size()};
      wins = bot.Wins();
      levels.push_back(f);
      std::printf("level %4zu  scene %2d  %-4s  peak %7ld KB  end %7ld KB  objects %5zu\n",
                  levels.size(), f.scene, f.won ? "win" : "loss", f.peakKb, f.endKb, f.objects);
      std::fflush(stdout);
      sinceLevel = 0;
      framePeakKb = 0;
      if (peaks) ResetPeak();
    }
    if (static_cast<int>(levels.size()) < kFirstMeasured) {
      std::printf("soak: %zu levels (%d wins, %d losses)\n", levels.size(), bot.Wins(),
                  bot.Losses());
      return 0;
    }
    // The trend of the peaks from the 10th level on (least squares), so that a level
    // that happens to be larger than the rest is not taken for a leak.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    long lowest = levels[kFirstMeasured - 1].peakKb, highest = lowest;
    for (size_t i = kFirstMeasured - 1; i < levels.size(); ++i) {
      const double x = static_cast<double>(i), y = static_cast<double>(levels[i].peakKb);
      n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
      lowest = std::min(lowest, levels[i].peakKb);
      highest = std::max(highest, levels[i].peakKb);
    }
    const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0;
    const long growth = static_cast<long>(slope * (n - 1));
    std::printf("soak: %zu levels (%d wins, %d losses); peak per level from the %dth on: "
                "%ld to %ld KB, trend %+.2f KB a level, %+ld KB in all (limit %ld)\n",
                levels.size(), bot.Wins(), bot.Losses(), kFirstMeasured, lowest, highest, slope,
                growth, maxGrowthKb);
    if (kSanitized) std::printf("soak: a sanitizer build: memory growth not judged\n");
    return growth > maxGrowthKb && !kSanitized ? 1 : 0;
  } catch (const std::exception& err) {
    std::fprintf(stderr, "ar-soak: %s\n", err.what());
    return 1;
  }
}
