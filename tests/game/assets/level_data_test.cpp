// The real levels hold together as data: every finish counts the pieces its track
// offers, every gate has a piece of its colour before it, the first piece lies straight
// ahead, the finish has room for the tallest stack, and no hazard is placed where it
// would break the run (a lamp beam at the bottom piece, a dog that can follow the
// traveller into the finish). Scenes are built but not set up, so only data is read.
#include "support/fixture.h"

#include "game/finish/finish.h"
#include "game/hazards/colour_gates.h"
#include "game/hazards/dog_chase.h"
#include "game/hazards/luggage_frames.h"
#include "game/level/conclusion_screens.h"
#include "game/luggage/luggage.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::Vec3;

// What the carried stack's bottom piece reaches above the feet: it sits at 1.582 and
// the tallest piece is 0.55 high.
constexpr float kBottomPieceTop = 1.582f + 0.55f;

struct Piece {
  GameObject* object;
  Vec3 at;
  std::string colour;
};

std::string MaterialName(GameObject* o, int index) {
  auto* r = o ? o->GetComponent<engine::MeshRenderer>() : nullptr;
  auto* m = r ? r->GetMaterial(index) : nullptr;
  return m ? m->name : "";
}

template <class T>
std::vector<GameObject*> With(engine::World& world) {
  std::vector<GameObject*> out;
  for (GameObject* o : world.Objects())
    if (!o->IsDestroyed() && !o->IsTemplate() && o->GetComponent<T>()) out.push_back(o);
  return out;
}

// One level scene of the build, loaded on its own.
struct LevelData {
  explicit LevelData(int index) {
    f.engine().scenes().LoadBuildList();
    path = f.engine().scenes().ScenePath(index);
    f.engine().scenes().Loader().LoadScene(path);
    for (GameObject* o : With<game::Luggage>(f.world()))
      pieces.push_back({o, o->transform()->Position(), MaterialName(o, 0)});
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.at.z < b.at.z; });
    finish = f.world().FindWithTag("Finish");
    player = f.world().FindWithTag("Player");
  }
  float Z(GameObject* o) const { return o->transform()->Position().z; }

  testsupport::GameFixture f;
  std::string path;
  std::vector<Piece> pieces;
  GameObject* finish = nullptr;
  GameObject* player = nullptr;
};

engine::BoxCollider* TrackBox(LevelData& level) {
  GameObject* o = level.f.world().FindByName("Platform");
  return o ? o->GetComponent<engine::BoxCollider>() : nullptr;
}

int LevelCount() {
  testsupport::GameFixture f;
  f.engine().scenes().LoadBuildList();
  return f.engine().scenes().SceneCount();
}

TEST(LevelData, TheBuildHasTheLaunchSceneAndAtLeastTenLevels) {
  EXPECT_GE(LevelCount(), 11);
}

TEST(LevelData, EachFinishCountsThePiecesItsTrackOffers) {
  for (int i = 1; i < LevelCount(); ++i) {
    LevelData level(i);
    SCOPED_TRACE(level.path);
    ASSERT_NE(level.finish, nullptr);
    ASSERT_NE(level.player, nullptr);
    EXPECT_EQ(level.finish->GetComponent<game::Finish>()->totalQuantity,
              static_cast<int>(level.pieces.size()));
    auto* platform = TrackBox(level);
    ASSERT_NE(platform, nullptr);
    float border = platform->size.x * 0.5f - 0.5f;
    const std::set<std::string> sizes = {"Luggage_Small", "Luggage_Medium", "Luggage_Large"};
    for (const Piece& p : level.pieces) {
      SCOPED_TRACE(p.colour + " piece at z " + std::to_string(p.at.z));
      EXPECT_TRUE(sizes.count(p.object->Tag()));
      EXPECT_EQ(level.f.world().LayerName(p.object->Layer()), "Luggage_Ownerless");
      auto* box = p.object->GetComponent<engine::BoxCollider>();
      ASSERT_NE(box, nullptr);
      // The pivot is the bottom face: a piece stacked at the stack's height rests on
      // the one below, and one lying on the track touches it.
      EXPECT_NEAR(box->center.y, box->size.y * 0.5f, 1e-4f);
      EXPECT_NEAR(p.at.y, 0, 1e-4f);
      EXPECT_LE(std::fabs(p.at.x), border);
      EXPECT_GT(p.at.z, level.player->transform()->Position().z + 3);
      EXPECT_LT(p.at.z, level.Z(level.finish) - 3);
    }
  }
}

TEST(LevelData, TheFirstPieceLiesStraightAheadAndNoFrameTakesIt) {
  for (int i = 1; i < LevelCount(); ++i) {
    LevelData level(i);
    SCOPED_TRACE(level.path);
    ASSERT_FALSE(level.pieces.empty());
    int marked = 0;
    for (const Piece& p : level.pieces) marked += p.object->GetComponent<game::Luggage>()->firstOnPlatform;
    EXPECT_EQ(marked, 1);
    // Steering starts with this piece, so the traveller must run into it unsteered;
    // it becomes the bottom piece, which no colour frame may take (the pile above a
    // missing bottom piece would sink).
    const Piece& first = level.pieces.front();
    EXPECT_TRUE(first.object->GetComponent<game::Luggage>()->firstOnPlatform);
    EXPECT_NEAR(first.at.x, level.player->transform()->Position().x, 1e-4f);
    for (GameObject* frame : With<game::AirportFrame>(level.f.world()))
      EXPECT_NE(MaterialName(frame->transform()->GetChild(0)->gameObject(), 1), first.colour);
    for (GameObject* frame : With<game::FrameRemover>(level.f.world()))
      EXPECT_NE(MaterialName(frame->transform()->GetChild(0)->gameObject(), 1), first.colour);
  }
}

TEST(LevelData, EveryGateHasAPieceOfItsColourShortlyBeforeIt) {
  for (int i = 1; i < LevelCount(); ++i) {
    LevelData level(i);
    SCOPED_TRACE(level.path);
    auto pieceBefore = [&](const std::string& colour, float z) {
      return std::any_of(level.pieces.begin(), level.pieces.end(), [&](const Piece& p) {
        return p.colour == colour && p.at.z < z - 4 && p.at.z > z - 20;
      });
    };
    for (GameObject* g : level.f.world().FindAllWithTag("FramePass")) {
      std::string colour = MaterialName(g->transform()->GetChild(2)->gameObject(), 1);
      EXPECT_TRUE(pieceBefore(colour, level.Z(g))) << colour << " gate at z " << level.Z(g);
    }
    for (GameObject* set : With<game::AirportFrames_V3>(level.f.world())) {
      std::string left = MaterialName(set->transform()->GetChild(0)->gameObject(), 1);
      std::string right = MaterialName(set->transform()->GetChild(1)->gameObject(), 1);
      EXPECT_NE(left, right);
      EXPECT_TRUE(pieceBefore(left, level.Z(set)) || pieceBefore(right, level.Z(set)))
          << "frame set at z " << level.Z(set);
    }
  }
}

TEST(LevelData, TheFinishHasRoomForTheTallestStack) {
  for (int i = 1; i < LevelCount(); ++i) {
    LevelData level(i);
    SCOPED_TRACE(level.path);
    int total = static_cast<int>(level.pieces.size());
    auto* scale = level.f.world().FindByName("xScale")->GetComponent<game::XScale>();
    EXPECT_GE(static_cast<int>(scale->x.size()), total + total / 3);
    EXPECT_NE(scale->xScaleCell, nullptr);
    for (const char* name : {"Main Camera", "JumpingPlatform"}) {
      GameObject* o = level.f.world().FindByName(name);
      auto* confetti = o->GetComponent<game::Confetti>();
      ASSERT_NE(confetti, nullptr) << name;
      for (int c = 0; c < confetti->confettiQuantity; ++c)
        EXPECT_NE(o->transform()->GetChild(c)->gameObject()->GetComponent<engine::ParticleSystem>(),
                  nullptr)
            << name << " child " << c;
    }
    // The platform's confetti goes off in pairs.
    EXPECT_EQ(level.f.world().FindByName("JumpingPlatform")->GetComponent<game::Confetti>()
                      ->confettiQuantity % 2,
              0);
  }
}

TEST(LevelData, HazardsSitWhereTheyCannotBreakTheRun) {
  for (int i = 1; i < LevelCount(); ++i) {
    LevelData level(i);
    SCOPED_TRACE(level.path);
    // A lamp beam knocks off a piece from higher up, never the bottom one.
    for (GameObject* lamp : With<game::AirportFrames>(level.f.world())) {
      auto* box = lamp->GetComponent<engine::BoxCollider>();
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->isTrigger);
      EXPECT_GT(lamp->transform()->Position().y + box->center.y - box->size.y * 0.5f,
                kBottomPieceTop);
    }
    // A dog still chasing at the finish would bite the ladder; a row of stoppers
    // across the whole track between the last dog frame and the finish ends every chase.
    float lastDog = -1e9f;
    for (GameObject* d : With<game::AirportFrameForDog>(level.f.world()))
      lastDog = std::max(lastDog, level.Z(d));
    if (lastDog < -1e8f) continue;
    std::map<int, std::vector<std::pair<float, float>>> rows;  // x ranges by z (tenths)
    for (GameObject* s : With<game::DogStopper>(level.f.world())) {
      float z = level.Z(s);
      if (z <= lastDog || z >= level.Z(level.finish)) continue;
      auto* box = s->GetComponent<engine::BoxCollider>();
      float x = s->transform()->Position().x + box->center.x;
      rows[static_cast<int>(std::lround(z * 10))].push_back(
          {x - box->size.x * 0.5f, x + box->size.x * 0.5f});
    }
    bool across = false;
    for (auto& [z, ranges] : rows) {
      std::sort(ranges.begin(), ranges.end());
      float reach = -4.0f;
      for (auto& [lo, hi] : ranges)
        if (lo <= reach) reach = std::max(reach, hi);
      across = across || reach >= 4.0f;
    }
    EXPECT_TRUE(across) << "no stopper row across the track before the finish";
  }
}

}  // namespace
