// Names a class needs (a layer, a template, a parent it will join) are resolved at
// set-up: a level that lacks one fails at load with the class, object and field, and
// --check-scenes reports the same line, instead of the level going wrong mid-run.
#include "app/runner.h"
#include "support/fixture.h"
#include "support/sandbox.h"
#include "support/scene_error.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using testsupport::Sandbox;

json ReadAsset(const std::string& relative) {
  return json::parse(testsupport::ReadFile(std::string(AR_ASSETS_DIR) + "/" + relative));
}

struct NameCase {
  const char* name;
  std::function<void(const Sandbox&)> spoil;  // the change to the real assets
  std::vector<const char*> mentions;
  const char* level = "scenes/level08.json";  // a level with a dog frame
};

const NameCase kCases[] = {
    {"a layer the luggage moves to is missing from layers.json",
     [](const Sandbox& box) {
       json layers = ReadAsset("layers.json");
       json kept = json::array(), ignore = json::array();
       for (auto& n : layers["layers"])
         if (n != "Luggage_Taken") kept.push_back(n);
       for (auto& pair : layers["ignore"])
         if (pair[0] != "Luggage_Taken" && pair[1] != "Luggage_Taken") ignore.push_back(pair);
       layers["layers"] = kept;
       layers["ignore"] = ignore;
       box.Put("layers.json", layers.dump());
     },
     {"Luggage on", "'Luggage_Taken' in layers.json"}},
    {"the dog template is not given",
     [](const Sandbox& box) {
       json player = ReadAsset("prefabs/player.json");
       for (auto& c : player["components"])
         if (c["type"] == "Player_Enemies") c.erase("dogPf");
       box.Put("prefabs/player.json", player.dump());
     },
     {"AirportFrameForDog on", "'Player' has no dog template (dogPf)"}},
    {"the jump target sits inside the character",
     [](const Sandbox& box) {
       json player = ReadAsset("prefabs/player.json");
       player["children"].push_back({{"name", "TargetPosition"}});
       box.Put("prefabs/player.json", player.dump());
       // The aircraft's own target goes by another name, so the character's is found.
       std::string aircraft = testsupport::ReadFile(std::string(AR_ASSETS_DIR) +
                                                    "/prefabs/main_aircraft.json");
       const std::string from = "\"TargetPosition\"";
       aircraft.replace(aircraft.find(from), from.size(), "\"AircraftTarget\"");
       box.Put("prefabs/main_aircraft.json", aircraft);
     },
     {"Player_Finish on 'Player'", "field 'targetTransform'", "Player/TargetPosition"}},
    {"a state of the character's graph plays a clip the game does not have",
     [](const Sandbox& box) {
       json graph = ReadAsset("animation/character.json");
       graph["states"]["Run"]["clip"] = "jog";
       box.Put("animation/character.json", graph.dump());
     },
     {"animation/character.json", "state 'Run'", "unknown clip 'jog'"}},
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(SceneNames, AMissingNameFailsAtLoadAndCheckScenesReportsIt) {
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    c.spoil(box);
    box.PutLevel(testsupport::ReadFile(std::string(AR_ASSETS_DIR) + "/" + c.level));

    // Played: the level's set-up stops the load, before any frame of the level runs.
    testsupport::ExpectSceneError([&] {
      testsupport::GameFixture f(box.assets());
      f.LoadBuild(0);
      f.Step(3);
    }, c.mentions);

    app::RunOptions o;
    o.assets = box.assets();
    int scenes = 0;
    const std::string checked = Joined(app::SceneProblems(o, &scenes));
    EXPECT_EQ(scenes, 2);
    testsupport::ExpectMentions(checked, c.mentions);
  }
}

}  // namespace
