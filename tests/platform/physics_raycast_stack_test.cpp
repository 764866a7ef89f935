// Rays among many body colliders, as a tall stack of luggage casts them: each piece
// looks down at the one below while pieces move, leave and join, and while the whole
// stack moves, between steps and across them.
#include "physics_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace physics_test {
namespace {

using engine::RaycastHit;

constexpr uint32_t kTaken = 1u << 8;
constexpr int kPieces = 40;
constexpr float kPitch = 0.505f;  // 0.5 tall pieces with a small gap

std::string PieceName(int i) {
  std::string name = "P";
  name += std::to_string(i);
  return name;
}

class TallStack : public ::testing::Test {
 protected:
  void SetUp() override {
    player = s.Object("Player", {0, 0, 0});
    s.Body(player, false, true);
    for (int i = 0; i < kPieces; ++i) pieces.push_back(Piece(PieceName(i), i));
    s.Frames(2);
  }
  engine::GameObject* Piece(const std::string& name, float slot) {
    engine::GameObject* p = s.Object(name, {0, 1 + kPitch * slot, 0}, Vec3(0), Vec3(1), player);
    p->SetLayer(8);
    s.Box(p, {1, 0.5f, 1});
    return p;
  }
  // What piece `i` finds just under its lower face ("-" for nothing).
  std::string Below(int i) {
    engine::Bounds b = pieces[i]->GetComponent<engine::BoxCollider>()->WorldBounds();
    RaycastHit hit;
    if (!s.physics().Raycast(b.center, {0, -1, 0}, 0.26f, kTaken, &hit)) return "-";
    return hit.gameObject()->Name();
  }
  // Every piece finds the one below it, except those listed as finding nothing.
  void ExpectStack(const std::vector<int>& alone, const std::vector<int>& gone = {}) {
    for (int i = 0; i < kPieces; ++i) {
      if (std::find(gone.begin(), gone.end(), i) != gone.end()) continue;
      bool none = i == 0 || std::find(alone.begin(), alone.end(), i) != alone.end();
      EXPECT_EQ(Below(i), none ? std::string("-") : PieceName(i - 1)) << "piece " << i;
    }
  }
  Scene s;
  engine::GameObject* player = nullptr;
  std::vector<engine::GameObject*> pieces;
};

TEST_F(TallStack, EachPieceFindsThePieceBelowWhereItIsNow) {
  ExpectStack({});
  // A piece slides out sideways between two rays: it and the one above find nothing.
  pieces[10]->transform()->SetLocalPosition({3, 1 + kPitch * 10, 0});
  ExpectStack({10, 11});
  // The piece above sinks onto the one under the gap, a moment later.
  pieces[11]->transform()->SetLocalPosition({0, 1 + kPitch * 10, 0});
  EXPECT_EQ(Below(11), "P9");
  EXPECT_EQ(Below(12), "-");
  pieces[11]->transform()->SetLocalPosition({0, 1 + kPitch * 11, 0});
  // The whole stack moves with its body, before and after a step.
  player->transform()->SetPosition({5, 0, 2});
  ExpectStack({10, 11});
  s.Frames(1);
  ExpectStack({10, 11});
  // A ray across the stack finds the piece at its height.
  RaycastHit hit;
  ASSERT_TRUE(s.physics().Raycast({0, 1.1f + kPitch * 30, 2}, {1, 0, 0}, 50, kTaken, &hit));
  EXPECT_EQ(hit.gameObject()->Name(), "P30");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
}

TEST_F(TallStack, PiecesThatLeaveOrJoinBetweenStepsCount) {
  s.world().Destroy(pieces[20]);
  ExpectStack({21}, {20});
  // A new piece joins under the bottom one, between two steps.
  engine::GameObject* extra = Piece("Extra", -1);
  EXPECT_EQ(Below(0), "Extra");
  s.Frames(2);
  EXPECT_EQ(Below(0), "Extra");
  ExpectStack({21}, {20, 0});
  // Hidden, and shown again.
  pieces[30]->SetActive(false);
  EXPECT_EQ(Below(31), "-");
  pieces[30]->SetActive(true);
  EXPECT_EQ(Below(31), "P30");
  extra->SetLayer(9);
  EXPECT_EQ(Below(0), "-");
}

// The index keeps the pieces in order of height: one moved far up or down between
// steps is found at its new height at once, and no longer at its old one.
TEST_F(TallStack, APieceMovedFarBetweenStepsIsFoundAtItsNewHeight) {
  RaycastHit hit;
  pieces[39]->transform()->SetLocalPosition({0, -5, 0});
  ASSERT_TRUE(s.physics().Raycast({0, -4, 0}, {0, -1, 0}, 2, kTaken, &hit));
  EXPECT_EQ(hit.gameObject()->Name(), "P39");
  const Vec3 oldPlace(0, 1 + kPitch * 39 + 0.3f, 0);
  EXPECT_FALSE(s.physics().Raycast(oldPlace, {0, -1, 0}, 0.2f, kTaken, &hit));
  pieces[39]->transform()->SetLocalPosition({0, 1 + kPitch * 60, 0});
  ASSERT_TRUE(s.physics().Raycast({0, 1 + kPitch * 61, 0}, {0, -1, 0}, 1, kTaken, &hit));
  EXPECT_EQ(hit.gameObject()->Name(), "P39");
  EXPECT_FALSE(s.physics().Raycast({0, -4, 0}, {0, -1, 0}, 2, kTaken, &hit));
}

// A step reads every piece after the stack moved; a piece that grows after that step,
// its transform untouched, is found at its new size by the next ray.
TEST_F(TallStack, APieceResizedAfterTheStepThatMovedItIsFoundAtItsNewSize) {
  RaycastHit hit;
  const float over = 1 + kPitch * 39 + 1.2f;  // above the top piece as it stands
  EXPECT_FALSE(s.physics().Raycast({-5, over, 0}, {1, 0, 0}, 10, kTaken, &hit));
  player->transform()->SetPosition({0, 0, 0.5f});
  s.Frames(2);
  pieces[39]->GetComponent<engine::BoxCollider>()->size = {1, 3, 1};
  ASSERT_TRUE(s.physics().Raycast({-5, over, 0.5f}, {1, 0, 0}, 10, kTaken, &hit));
  EXPECT_EQ(hit.gameObject()->Name(), "P39");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
}

// A stack whose body falls: each step moves every piece, and a ray at a piece's
// height right after the step, or after game code moved it once more, finds it there.
TEST_F(TallStack, PiecesOfAFallingBodyAreFoundWhereEachStepLeftThem) {
  auto* body = player->GetComponent<engine::Rigidbody>();
  body->isKinematic = false;
  body->useGravity = true;
  body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
  auto across = [&](int i) {
    const Vec3 c = pieces[i]->GetComponent<engine::BoxCollider>()->WorldBounds().center;
    RaycastHit hit;
    if (!s.physics().Raycast({c.x - 5, c.y, c.z}, {1, 0, 0}, 10, kTaken, &hit)) return std::string("-");
    return hit.gameObject()->Name();
  };
  for (int frame = 0; frame < 30; ++frame) {
    s.Frames(1);
    for (int i : {0, 13, 39}) EXPECT_EQ(across(i), PieceName(i)) << "frame " << frame;
    if (frame % 10 == 9) {
      // Lowered by game code after the step: found at its new height at once.
      pieces[13]->transform()->SetLocalPosition({0, 1 + kPitch * 13 - 0.1f, 0});
      EXPECT_EQ(across(13), "P13") << "frame " << frame;
      EXPECT_EQ(Below(14), "-") << "frame " << frame;
      pieces[13]->transform()->SetLocalPosition({0, 1 + kPitch * 13, 0});
    }
  }
  EXPECT_LT(player->transform()->Position().y, -1.0f);  // it did fall
  ExpectStack({});
}

// The test of one collider that answers a piece's downward ray from the stack's order
// agrees with the cast over every collider, hit for hit, wherever the pieces are.
TEST_F(TallStack, OneCollidersRayAgreesWithTheWholeCast) {
  auto check = [&](int i) {
    engine::Bounds b = pieces[i]->GetComponent<engine::BoxCollider>()->WorldBounds();
    const auto* below = pieces[i - 1]->GetComponent<engine::BoxCollider>();
    RaycastHit one, all;
    bool hitOne = below->Raycast(b.center, {0, -1, 0}, 0.26f, &one);
    bool hitAll = s.physics().Raycast(b.center, {0, -1, 0}, 0.26f, kTaken, &all);
    if (hitOne) {
      EXPECT_TRUE(hitAll) << "piece " << i;
      if (all.collider == below) {
        EXPECT_EQ(one.distance, all.distance) << "piece " << i;
      }
    } else {
      EXPECT_NE(all.collider, below) << "piece " << i;
    }
  };
  for (int i = 1; i < kPieces; ++i) check(i);
  // Moved between steps (sideways out, and down into the piece below), then a step.
  pieces[10]->transform()->SetLocalPosition({3, 1 + kPitch * 10, 0});
  pieces[20]->transform()->SetLocalPosition({0, 1 + kPitch * 19.5f, 0});
  for (int i = 1; i < kPieces; ++i) check(i);
  s.Frames(2);
  for (int i = 1; i < kPieces; ++i) check(i);
  // Hidden or destroyed, a collider is hit by neither.
  pieces[5]->SetActive(false);
  RaycastHit hit;
  engine::Bounds b = pieces[6]->GetComponent<engine::BoxCollider>()->WorldBounds();
  EXPECT_FALSE(pieces[5]->GetComponent<engine::BoxCollider>()->Raycast(b.center, {0, -1, 0},
                                                                      0.26f, &hit));
  auto* gone = pieces[30]->GetComponent<engine::BoxCollider>();
  b = pieces[31]->GetComponent<engine::BoxCollider>()->WorldBounds();
  s.world().Destroy(pieces[30]);
  EXPECT_FALSE(gone->Raycast(b.center, {0, -1, 0}, 0.26f, &hit));
}

}  // namespace
}  // namespace physics_test
