// Shape maths, contact manifolds and the static tree, on plain values.
#include "platform/physics/broadphase.h"
#include "platform/physics/geometry.h"
#include "platform/physics/narrowphase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace engine::phys {
namespace {

Mat4 Pose(Vec3 pos, Vec3 eulerDegrees = Vec3(0), Vec3 scale = Vec3(1)) {
  Mat4 m = glm::translate(Mat4(1.0f), pos) * glm::mat4_cast(QuatFromEuler(eulerDegrees));
  return glm::scale(m, scale);
}

Shape Box(Vec3 pos, Vec3 size, Vec3 euler = Vec3(0)) {
  Shape s;
  MakeBox(Pose(pos, euler), Vec3(0), size, &s);
  return s;
}
Shape Sphere(Vec3 pos, float r) {
  Shape s;
  MakeSphere(Pose(pos), Vec3(0), r, &s);
  return s;
}
Shape Capsule(Vec3 pos, float r, float h, int dir = 1, Vec3 euler = Vec3(0)) {
  Shape s;
  MakeCapsule(Pose(pos, euler), Vec3(0), r, h, dir, &s);
  return s;
}

void ExpectVec(Vec3 a, Vec3 b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(PhysicsShapes, WorldShapeFollowsRotationScaleAndCentre) {
  // A parent scaled (2, 1, 3) and turned 90 degrees about y, the collider centred
  // one unit along its own x: centre and extents land in world axes.
  Mat4 m = Pose(Vec3(10, 0, 0), Vec3(0, 90, 0), Vec3(2, 1, 3));
  Shape box;
  ASSERT_TRUE(MakeBox(m, Vec3(1, 0, 0), Vec3(1, 2, 1), &box));
  ExpectVec(box.center, Vec3(10, 0, -2));
  Aabb b = Bounds(box);
  ExpectVec(b.max - b.min, Vec3(3, 2, 2));

  // Capsule: the height scales with its axis, the radius with the larger cross scale.
  Shape cap;
  ASSERT_TRUE(MakeCapsule(Pose(Vec3(0), Vec3(0), Vec3(3, 2, 1)), Vec3(0), 0.5f, 2, 1, &cap));
  EXPECT_FLOAT_EQ(cap.radius, 1.5f);
  ExpectVec(cap.p1 - cap.p0, Vec3(0, 1, 0));  // 2 * 2 - 2 * 1.5
  // Shorter than its width: a ball.
  ASSERT_TRUE(MakeCapsule(Pose(Vec3(0)), Vec3(0), 1, 1, 2, &cap));
  ExpectVec(cap.p0, cap.p1);

  Shape sphere;
  ASSERT_TRUE(MakeSphere(Pose(Vec3(0), Vec3(0), Vec3(1, 4, 2)), Vec3(0), 0.5f, &sphere));
  EXPECT_FLOAT_EQ(sphere.radius, 2.0f);
}

TEST(PhysicsShapes, ZeroScaleAlongAnyAxisIsNotSolid) {
  Shape s;
  Mat4 flat = Pose(Vec3(1, 2, 3), Vec3(0), Vec3(1, 0, 1));
  EXPECT_FALSE(MakeBox(flat, Vec3(0), Vec3(1), &s));
  ExpectVec(s.center, Vec3(1, 2, 3));
  EXPECT_FALSE(MakeSphere(flat, Vec3(0), 1, &s));
  EXPECT_FALSE(MakeCapsule(Pose(Vec3(0), Vec3(0), Vec3(0)), Vec3(0), 1, 2, 1, &s));
}

TEST(PhysicsShapes, SegmentBoxDistanceIsExact) {
  // Against the box of half size 1; `t` is checked where the nearest point is unique.
  struct Case {
    Vec3 a, b;
    float t;
  } cases[] = {
      {{-3, 2, 0}, {3, 2, 0}, -1},          // parallel above the top face
      {{2, 2, 0}, {4, 4, 0}, 0},            // pointing away from the corner
      {{-0.5f, 3, 0}, {-0.5f, -3, 0}, -1},  // through the box
      {{2, -3, 2}, {2, 3, 2}, -1},          // along an edge, a stretch away
      {{3, 0, 0}, {1, 3, 0}, -1},           // slanting past a face and an edge
      {{0.3f, 0.2f, 0.1f}, {0.3f, 0.2f, 0.1f}, 0},  // a point inside
  };
  for (const Case& c : cases) {
    float t;
    float d = SegmentBoxDistanceSq(c.a, c.b, Vec3(1), &t);
    // Brute force over the segment as the reference.
    float best = 1e9f;
    for (int i = 0; i <= 100000; ++i) {
      Vec3 p = c.a + (c.b - c.a) * (i / 100000.0f);
      Vec3 q = glm::clamp(p, Vec3(-1), Vec3(1));
      best = std::min(best, glm::dot(p - q, p - q));
    }
    EXPECT_NEAR(d, best, 1e-4f) << c.a.x << " " << c.a.y;
    if (c.t >= 0) {
      EXPECT_NEAR(t, c.t, 1e-5f);
    }
  }
}

struct ContactCase {
  const char* name;
  Shape a, b;
  int count;
  Vec3 normal;
  float deepest;  // smallest separation of the points
};

TEST(PhysicsShapes, ContactManifolds) {
  ContactCase cases[] = {
      // A unit box sunk 0.01 into a floor: four points, normal down from the box.
      {"box on floor", Box({0, 0.49f, 0}, Vec3(1)), Box({0, -0.5f, 0}, {10, 1, 10}), 4,
       {0, -1, 0}, -0.01f},
      {"floor under box", Box({0, -0.5f, 0}, {10, 1, 10}), Box({0, 0.49f, 0}, Vec3(1)), 4,
       {0, 1, 0}, -0.01f},
      {"small box on the floor's corner", Box({4.9f, 0.5f, 4.9f}, Vec3(1)),
       Box({0, -0.5f, 0}, {10, 1, 10}), 4, {0, -1, 0}, 0},
      {"box on its edge", Box({0, 0.7f, 0}, Vec3(1), {0, 0, 45}),
       Box({0, -0.5f, 0}, {10, 1, 10}), 2, {0, -1, 0}, 0.7f - 0.70710678f},
      {"box on a corner", Box({0, 0.85f, 0}, Vec3(1), {35.26439f, 0, 45}),
       Box({0, -0.5f, 0}, {10, 1, 10}), 1, {0, -1, 0}, 0.85f - 0.8660254f},
      {"crossed edges", Box({0, 1.2f, 0}, {1, 1, 1}, {45, 0, 0}),
       Box({0, 0, 0}, {1, 1, 1}, {0, 0, 45}), 1, {0, -1, 0},
       1.2f - 2 * 0.70710678f},
      {"upright capsule on floor", Capsule({0, 0.995f, 0}, 0.5f, 2),
       Box({0, -0.5f, 0}, {10, 1, 10}), 1, {0, -1, 0}, -0.005f},
      {"lying capsule on floor", Capsule({0, 0.5f, 0}, 0.5f, 3, 0),
       Box({0, -0.5f, 0}, {10, 1, 10}), 2, {0, -1, 0}, 0},
      {"capsule half off the edge", Capsule({5, 0.5f, 0}, 0.5f, 3, 0),
       Box({0, -0.5f, 0}, {10, 1, 10}), 2, {0, -1, 0}, 0},
      {"capsule sunk past its radius", Capsule({0, 0.2f, 0}, 0.5f, 2),
       Box({0, -0.5f, 0}, {10, 1, 10}), 1, {0, -1, 0}, -0.8f},
      {"sphere inside a box", Sphere({0, 0.3f, 0}, 0.25f), Box({0, 0, 0}, Vec3(1)), 1,
       {0, -1, 0}, -0.45f},
      {"sphere near a box edge", Sphere({0.8f, 0.8f, 0}, 0.5f), Box({0, 0, 0}, Vec3(1)), 1,
       {-0.70710678f, -0.70710678f, 0}, 0.42426407f - 0.5f},
      {"spheres", Sphere({0, 0, 0}, 1), Sphere({1.5f, 0, 0}, 1), 1, {1, 0, 0}, -0.5f},
      {"parallel capsules", Capsule({0, 0, 0}, 0.5f, 3, 0), Capsule({0.5f, 0.9f, 0}, 0.5f, 3, 0),
       2, {0, 1, 0}, -0.1f},
      {"sphere on capsule", Sphere({0, 1.4f, 0}, 0.5f), Capsule({0, 0, 0}, 1, 4, 0), 1,
       {0, -1, 0}, -0.1f},
  };
  for (const ContactCase& c : cases) {
    SCOPED_TRACE(c.name);
    Manifold m;
    ASSERT_TRUE(Collide(c.a, c.b, 0.02f, &m));
    EXPECT_EQ(m.count, c.count);
    ExpectVec(m.normal, c.normal, 1e-4f);
    float deepest = 1e9f;
    for (int i = 0; i < m.count; ++i) deepest = std::min(deepest, m.points[i].separation);
    EXPECT_NEAR(deepest, c.deepest, 1e-4f);
    // The overlap test agrees on the sign.
    EXPECT_EQ(Separation(c.a, c.b) < 0, c.deepest < -1e-6f);
  }
}

TEST(PhysicsShapes, ContactsStopAtTheMargin) {
  Shape floor = Box({0, -0.5f, 0}, {10, 1, 10});
  Manifold m;
  EXPECT_TRUE(Collide(Box({0, 0.59f, 0}, Vec3(1)), floor, 0.1f, &m));
  EXPECT_FALSE(Collide(Box({0, 0.61f, 0}, Vec3(1)), floor, 0.1f, &m));
  EXPECT_FALSE(Collide(Capsule({0, 1.2f, 0}, 0.5f, 2), floor, 0.1f, &m));
  EXPECT_FALSE(Collide(Sphere({0, 0, 3}, 1), Sphere({0, 0, 0}, 1), 0.5f, &m));
  // Boxes apart along an edge axis only (face axes overlap) are still apart.
  Shape a = Box({0, 0, 0}, Vec3(1), {0, 45, 0});
  Shape b = Box({1.3f, 0, 1.3f}, Vec3(1), {0, 45, 0});
  EXPECT_GT(Separation(a, b), 0);
}

// Leaves on eight layers; queries ask for all of them or for a few. A branch is
// passed over only when none of its leaves is on an asked layer, so the answers must
// be brute force's, and a ray's the unfiltered ray's in the same order less the
// leaves of other layers, through moves, removals and layer changes.
TEST(PhysicsShapes, TreeQueriesMatchBruteForce) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-50, 50), ext(0.1f, 3);
  std::uniform_int_distribution<int> layer(0, 7), mask(1, 255);
  AabbTree tree;
  std::vector<Aabb> boxes;
  std::vector<int> leaves;
  std::vector<uint32_t> bits;
  auto randomBox = [&] {
    Vec3 c(pos(rng), pos(rng) * 0.1f, pos(rng));
    Vec3 e(ext(rng), ext(rng), ext(rng));
    return Aabb{c - e, c + e};
  };
  for (int i = 0; i < 2000; ++i) {
    boxes.push_back(randomBox());
    bits.push_back(1u << layer(rng));
    leaves.push_back(tree.Insert(boxes.back(), i, bits.back()));
  }
  // Move some, remove some, put some on other layers.
  for (int i = 0; i < 2000; i += 3) {
    boxes[i] = randomBox();
    tree.Move(leaves[i], boxes[i]);
  }
  for (int i = 1; i < 2000; i += 7) {
    tree.Remove(leaves[i]);
    leaves[i] = -1;
  }
  for (int i = 2; i < 2000; i += 5) {
    if (leaves[i] < 0) continue;
    bits[i] = 1u << layer(rng);
    tree.SetLayers(leaves[i], bits[i]);
  }
  EXPECT_LE(tree.Height(), 24);
  for (int q = 0; q < 200; ++q) {
    Aabb query = randomBox().Expanded(2);
    const uint32_t asked = q % 4 == 0 ? ~0u : static_cast<uint32_t>(mask(rng));
    std::vector<int> got, want;
    tree.Query(query, asked, [&](int user) { got.push_back(user); });
    for (int i = 0; i < 2000; ++i)
      if (leaves[i] >= 0 && (bits[i] & asked) && boxes[i].Overlaps(query)) want.push_back(i);
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, want) << "query " << q;
    EXPECT_EQ(tree.Any(query, asked), !want.empty()) << "query " << q;

    const Vec3 from(pos(rng), 0, pos(rng));
    const Vec3 dir = glm::normalize(Vec3(pos(rng), pos(rng) * 0.05f, pos(rng)));
    float reachAll = 60, reachAsked = 60;
    std::vector<int> all, some;
    tree.RayQuery(from, dir, &reachAll, [&](int user, float*) {
      if (bits[user] & asked) all.push_back(user);
    });
    tree.RayQuery(from, dir, &reachAsked, asked, [&](int user, float*) { some.push_back(user); });
    ASSERT_EQ(some, all) << "ray " << q;
  }
}

}  // namespace
}  // namespace engine::phys
