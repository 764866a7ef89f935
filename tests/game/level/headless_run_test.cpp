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
  auto find = [&](const nlohmann::json& fields) -> const nlohmann::json* {
    for (auto& e : events) {
      bool all = true;
      for (auto& [k, v] : fields.items()) all = all && e.contains(k) && e[k] == v;
      if (all) return &e;
    }
    return nullptr;
  };
  const auto* load = find({{"kind", "scene_load"}, {"index", 1}});
  const auto* start = find({{"kind", "analytics"}, {"status", "Start"}, {"text", "Level 1"}});
  const auto* run = find({{"kind", "trigger"}, {"trigger", "Empty"}});
  ASSERT_NE(load, nullptr);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ((*load)["frame"], 2);
  EXPECT_EQ((*load)["path"], "scenes/level.json");
  EXPECT_EQ((*run)["object"], "Player");
  EXPECT_EQ((*run)["frame"], 61);  // the frame the script presses in (counted from 0)
  // Nothing ends the level in these five seconds.
  EXPECT_EQ(find({{"kind", "analytics"}, {"status", "Fail"}}), nullptr);
  int loads = 0;
  for (auto& e : events)
    if (e["kind"] == "scene_load") ++loads;
  EXPECT_EQ(loads, 2);
}

}  // namespace
