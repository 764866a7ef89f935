// The layer matrix read from layers.json: a pair ignored in one order is ignored in
// both, since a contact or a trigger may come with either collider first.
#include "support/fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

TEST(LayerMatrix, AnIgnoredPairIsIgnoredInBothOrders) {
  testsupport::GameFixture f;
  const engine::World& world = f.world();
  const engine::LayerMatrix& layers = f.engine().physics().Layers();
  std::ifstream in(AR_ASSETS_DIR "/layers.json");
  const auto j = nlohmann::json::parse(in);
  ASSERT_FALSE(j["ignore"].empty());
  for (const auto& pair : j["ignore"]) {
    SCOPED_TRACE(pair.dump());
    const int a = world.LayerFromName(pair[0].get<std::string>());
    const int b = world.LayerFromName(pair[1].get<std::string>());
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_FALSE(layers.Collides(a, b));
    EXPECT_FALSE(layers.Collides(b, a));
  }
  // A pair the file does not name still collides, both ways.
  const int player = world.LayerFromName("Player"), track = world.LayerFromName("Track");
  EXPECT_TRUE(layers.Collides(player, track));
  EXPECT_TRUE(layers.Collides(track, player));
}
