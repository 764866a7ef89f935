// The headless runner from the launch scene: the level loads, a tap starts the run,
// and the trace written to the file shows it.
#include "app/runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(HeadlessRun, LaunchReachesLevelOneAndATapStartsTheRun) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("level_headless_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  app::RunOptions o;
  o.assets = AR_TEST_DATA_DIR "/level/small_game";
  o.memoryPrefs = true;
  o.headless = true;
  o.quiet = true;
  o.seconds = 5;
  o.inputScript = AR_TEST_DATA_DIR "/level/tap.txt";
  o.traceFile = (dir / "t.jsonl").string();
  ASSERT_EQ(app::RunHeadless(o), 0);

  std::ifstream in(o.traceFile);
  std::vector<nlohmann::json> events;
  for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));
  std::filesystem::remove_all(dir);
  auto find = [&](const std::string& kind, const std::string& detail) -> const nlohmann::json* {
    for (auto& e : events)
      if (e["kind"] == kind && e["detail"] == detail) return &e;
    return nullptr;
  };
  const auto* load = find("scene", "load 1 scenes/level.json");
  const auto* start = find("analytics", "Start Level 1 0");
  const auto* run = find("animation", "Empty");
  ASSERT_NE(load, nullptr);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ((*load)["frame"], 2);
  EXPECT_EQ((*run)["object"], "Player");
  EXPECT_EQ((*run)["frame"], 61);  // the frame the script presses in (counted from 0)
  // Nothing ends the level in these five seconds.
  EXPECT_EQ(find("analytics", "Fail Level 1 0"), nullptr);
  int loads = 0;
  for (auto& e : events)
    if (e["kind"] == "scene" && e["detail"].get<std::string>().rfind("load ", 0) == 0) ++loads;
  EXPECT_EQ(loads, 2);
}

}  // namespace
