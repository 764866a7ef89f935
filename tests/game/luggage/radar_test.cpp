// The pick-up scan: which piece each physics step hands over, what the rays ignore,
// the heading ray and the reach. The character stands (no touch yet) at the origin;
// the radar rides 0.1 above its feet, so the rays pass 0.2 above the track.
#include "luggage_scene.h"

#include "game/player/player_luggage_radar.h"
#include "game/player/player_movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using luggagetest::LevelScene;
using luggagetest::ObjectIn;
using luggagetest::Piece;

namespace {

// A slim piece (0.2 wide and deep) standing at (x, 0, z).
Piece Slim(const std::string& name, float x, float z, const std::string& layer = "Luggage_Ownerless") {
  Piece p;
  p.name = name;
  p.position = {x, 0, z};
  p.layer = layer;
  return p;
}

engine::Json SlimJson(const Piece& p) {
  engine::Json j = luggagetest::PieceJson(p);
  j["components"][0]["size"] = {0.2, p.height, 0.2};
  return j;
}

// Records, after the radar's turn in every physics step, which pieces are taken.
class TakenProbe : public engine::Behaviour {
  ENGINE_COMPONENT(TakenProbe)
  std::vector<std::string> watch;
  std::vector<std::vector<std::string>> steps;
  void FixedUpdate() override {
    std::vector<std::string> taken;
    const int layer = world().LayerFromName("Luggage_Taken");
    for (const std::string& n : watch)
      if (world().FindByName(n)->Layer() == layer) taken.push_back(n);
    steps.push_back(taken);
  }
};

// A level whose only pieces are the slim ones given.
LevelScene WithSlim(const std::vector<Piece>& pieces, std::vector<engine::Json> extra = {},
                    float scanDistance = 1) {
  for (const Piece& p : pieces) extra.push_back(SlimJson(p));
  return LevelScene({}, extra, [&](engine::Json& scene) {
    for (auto& child : ObjectIn(scene, "Player")["children"])
      if (child["name"] == "Radar") child["components"][0]["scanDistance"] = scanDistance;
  });
}

bool Taken(LevelScene& s, const std::string& name) {
  return s.LayerOf(name) == "Luggage_Taken";
}

}  // namespace

TEST(LuggageRadar, StraightAheadWinsAndTheLeftPieceFollowsAtTheNextStep) {
  // No touch yet: the character stands and still picks up what is in reach.
  // The probe comes with the scene, after the radar, so it sees every step's result.
  engine::ComponentRegistry::Get().Register<TakenProbe>();
  LevelScene s = WithSlim({Slim("Ahead", 0, 0.8f), Slim("Left", -0.5f, 0.5f)},
                          {{{"name", "Probe"}, {"components", {{{"type", "TakenProbe"}}}}}});
  auto* probe = s.Get<TakenProbe>("Probe");
  probe->watch = {"Ahead", "Left"};
  ASSERT_TRUE(probe->steps.empty());

  s.StepUntil([&] { return probe->steps.size() >= 2; }, 10);
  ASSERT_GE(probe->steps.size(), 2u);
  EXPECT_EQ(probe->steps[0], (std::vector<std::string>{"Ahead"}));
  EXPECT_EQ(probe->steps[1], (std::vector<std::string>{"Ahead", "Left"}));
  EXPECT_EQ(s.stack()->Count(), 2);
  EXPECT_EQ(s.stack()->GetList()[0], s.tr("Ahead"));
}

TEST(LuggageRadar, OtherLayersNeitherHandOverNorShield) {
  struct Case {
    std::string label;
    engine::Json blocker;
  };
  Piece taken = Slim("Blocker", 0, 0.4f, "Luggage_Taken");
  Piece lost = Slim("Blocker", 0, 0.4f, "Luggage_Lost");
  const Case cases[] = {
      {"taken piece", SlimJson(taken)},
      {"lost piece", SlimJson(lost)},
      {"plain box", {{"name", "Blocker"}, {"position", {0, 0.2, 0.4}},
                     {"components", {{{"type", "BoxCollider"}, {"size", {0.6, 0.6, 0.2}}}}}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LevelScene s = WithSlim({Slim("Behind", 0, 0.8f)}, {c.blocker});
    const std::string layerBefore = s.LayerOf("Blocker");
    s.StepSeconds(0.1);
    EXPECT_TRUE(Taken(s, "Behind"));
    EXPECT_EQ(s.stack()->Count(), 1);
    EXPECT_EQ(s.LayerOf("Blocker"), layerBefore);
    EXPECT_EQ(s.tr("Blocker")->Parent(), nullptr);
  }
}

TEST(LuggageRadar, HeadingRayTurnsWithTheCharacterTheOthersKeepWorldAxes) {
  const float rad = 30 * engine::kDeg2Rad;
  struct Case {
    float heading;
    float x, z;
    bool taken;
  };
  const Case cases[] = {
      {0, 0.9f * std::sin(rad), 0.9f * std::cos(rad), false},  // only a turned ray sees it
      {30, 0.9f * std::sin(rad), 0.9f * std::cos(rad), true},
      {30, 0, 0.8f, true},       // straight ahead in world z
      {30, -0.5f, 0.5f, true}};  // diagonally left in world axes
  for (const Case& c : cases) {
    SCOPED_TRACE("heading " + std::to_string(c.heading) + " piece at x " + std::to_string(c.x));
    LevelScene s = WithSlim({Slim("P", c.x, c.z)});
    engine::GameObject* player = s.Find("Player");
    player->GetComponent<game::Player_Rotation>()->Deactivate();
    player->transform()->SetEulerAngles({0, c.heading, 0});
    s.StepSeconds(0.2);
    EXPECT_EQ(Taken(s, "P"), c.taken);
  }
}

TEST(LuggageRadar, ReachIsTheScanDistance) {
  struct Case {
    float scanDistance, z;
    bool taken;
  };
  for (const Case& c : {Case{1, 1.5f, false}, Case{2, 1.5f, true}, Case{1, 0.95f, true}}) {
    SCOPED_TRACE(std::to_string(c.scanDistance) + " reaching " + std::to_string(c.z));
    // The piece's near face is 0.1 short of its centre.
    LevelScene s = WithSlim({Slim("P", 0, c.z)}, {}, c.scanDistance);
    s.StepSeconds(0.2);
    EXPECT_EQ(Taken(s, "P"), c.taken);
  }
}
