// The game can be played without telling colours apart: the simulation of colour-vision
// deficiencies holds its known values, and under each of them every two luggage colours
// that meet in a level differ by their emblem or by a clear luminance contrast, and the
// gates and frames of a colour carry that colour's emblem.
#include "support/colour_vision.h"
#include "support/fixture.h"

#include "game/luggage/luggage.h"
#include "platform/render/render.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using testsupport::ContrastRatio;
using testsupport::Deficiency;
using testsupport::Rgb;
using testsupport::Simulate;

TEST(ColourVision, SimulationAndContrastHoldTheirKnownValues) {
  struct Case {
    Rgb in;
    Deficiency d;
    Rgb out;
  };
  const Case cases[] = {
      // Greys stay as they are: each matrix row sums to one.
      {{1, 1, 1}, Deficiency::Protanopia, {1, 1, 1}},
      {{1, 1, 1}, Deficiency::Tritanopia, {1, 1, 1}},
      {{0, 0, 0}, Deficiency::Deuteranopia, {0, 0, 0}},
      {{0.5f, 0.5f, 0.5f}, Deficiency::Deuteranopia, {0.5f, 0.5f, 0.5f}},
      // Pure red turns a dark olive without red cones, pure green a yellow without
      // green cones (the first column of each matrix, through sRGB).
      {{1, 0, 0}, Deficiency::Protanopia, {0.4266f, 0.3727f, 0}},
      {{0, 1, 0}, Deficiency::Deuteranopia, {0.9361f, 0.8393f, 0.2292f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::Name(c.d));
    Rgb got = Simulate(c.in, c.d);
    EXPECT_NEAR(got.r, c.out.r, 2e-3f);
    EXPECT_NEAR(got.g, c.out.g, 2e-3f);
    EXPECT_NEAR(got.b, c.out.b, 2e-3f);
  }
  EXPECT_NEAR(ContrastRatio({1, 1, 1}, {0, 0, 0}), 21, 1e-3f);
  EXPECT_NEAR(ContrastRatio({0.3f, 0.6f, 0.1f}, {0.3f, 0.6f, 0.1f}), 1, 1e-6f);
  // #767676 on white is the web's well-known 4.54:1, in either order.
  const Rgb grey{118 / 255.0f, 118 / 255.0f, 118 / 255.0f};
  EXPECT_NEAR(ContrastRatio(grey, {1, 1, 1}), 4.54f, 0.01f);
  EXPECT_NEAR(ContrastRatio({1, 1, 1}, grey), 4.54f, 0.01f);
}

struct Colour {
  Rgb rgb;
  std::string emblem;
};

// The colours of a level's pieces by name, from their first material.
std::map<std::string, Colour> LuggageColours(testsupport::GameFixture& f) {
  std::map<std::string, Colour> out;
  for (engine::GameObject* o : f.world().Objects()) {
    if (o->IsDestroyed() || o->IsTemplate() || !o->GetComponent<game::Luggage>()) continue;
    auto* r = o->GetComponent<engine::MeshRenderer>();
    const engine::Material* m = r ? r->GetMaterial(0) : nullptr;
    if (m) out[m->name] = {{m->color.r, m->color.g, m->color.b}, m->emblem};
  }
  return out;
}

TEST(ColourVision, EveryTwoColoursOfALevelStayApartUnderEachDeficiency) {
  testsupport::GameFixture probe;
  probe.engine().scenes().LoadBuildList();
  const int scenes = probe.engine().scenes().SceneCount();
  for (int i = 1; i < scenes; ++i) {
    testsupport::GameFixture f;
    f.engine().scenes().LoadBuildList();
    const std::string path = f.engine().scenes().ScenePath(i);
    f.engine().scenes().Loader().LoadScene(path);
    SCOPED_TRACE(path);
    auto colours = LuggageColours(f);
    for (auto a = colours.begin(); a != colours.end(); ++a) {
      for (auto b = std::next(a); b != colours.end(); ++b) {
        const bool emblems = !a->second.emblem.empty() && !b->second.emblem.empty() &&
                             a->second.emblem != b->second.emblem;
        for (Deficiency d : testsupport::kDeficiencies) {
          float contrast = ContrastRatio(Simulate(a->second.rgb, d), Simulate(b->second.rgb, d));
          EXPECT_TRUE(emblems || contrast >= 3)
              << a->first << " and " << b->first << " under " << testsupport::Name(d)
              << ": same emblem and a contrast of only " << contrast;
        }
      }
    }
  }
}

TEST(ColourVision, GatesAndFramesCarryTheirColoursEmblem) {
  testsupport::GameFixture f;
  const char* colours[] = {"red", "blue", "green", "yellow", "purple", "orange"};
  const char* prefabs[] = {"gates/gate_", "frames/flasher_", "frames/glass_",
                           "luggage/small_"};
  std::map<std::string, std::set<std::string>> emblemsOfColour;
  for (const char* colour : colours) {
    for (const char* prefab : prefabs) {
      std::string path = std::string("prefabs/") + prefab + colour + ".json";
      SCOPED_TRACE(path);
      // Built but not set up: only the data is read.
      auto roots = f.engine().scenes().Loader().BuildScene(
          engine::Json::parse(R"({"objects": [{"prefab": ")" + path + R"("}]})"), path);
      ASSERT_EQ(roots.size(), 1u);
      std::set<std::string> seen;
      std::vector<engine::Transform*> todo{roots[0]->transform()};
      while (!todo.empty()) {
        engine::Transform* t = todo.back();
        todo.pop_back();
        if (auto* r = t->gameObject()->GetComponent<engine::MeshRenderer>())
          for (const engine::Material& m : r->materials)
            if (!m.emblem.empty()) seen.insert(m.emblem);
        for (engine::Transform* c : t->Children()) todo.push_back(c);
      }
      // One emblem, the colour's own, wherever that colour shows.
      EXPECT_EQ(seen.size(), 1u);
      emblemsOfColour[colour].insert(seen.begin(), seen.end());
      f.world().Destroy(roots[0]);
    }
  }
  std::set<std::string> distinct;
  for (auto& [colour, emblems] : emblemsOfColour) {
    EXPECT_EQ(emblems.size(), 1u) << colour;
    distinct.insert(emblems.begin(), emblems.end());
  }
  EXPECT_EQ(distinct.size(), std::size(colours));
}

}  // namespace
