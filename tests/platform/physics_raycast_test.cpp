// Ray casts against a small scene of turned, scaled and layered colliders.
#include "physics_scene.h"

#include <gtest/gtest.h>

namespace physics_test {
namespace {

using engine::RaycastHit;

// Casts rays into a small physics world and checks what is reported as the nearest hit: object,
// distance, normal and point. The fixture builds a fresh scene for each of its tests, steps it
// twice and leaves the casting to the test bodies. One test runs a table of rays over the still
// scene; the next two move, add, show, grow or destroy objects and cast again, before or after
// further steps. The last builds its own two-piece stack. A mask holds one bit per layer, so kA
// selects layer 8 and kB layer 9.
constexpr uint32_t kA = 1u << 8, kB = 1u << 9, kAll = ~0u;

class PhysicsRaycastScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // Scaled 2 along its own x, then turned so that x runs along world -z.
    Put("Turned", {0, 0, 10}, {0, 90, 0}, {2, 1, 1}, 8);
    // The half size 0.5 doubles along the turned axis, so the box spans z 9 to 11 and a ray from
    // the origin meets it at 9.
    s.Box(last, Vec3(1));
    Put("Diamond", {5, 0, 10}, {0, 45, 0}, Vec3(1), 8);
    s.Box(last, Vec3(1));
    Put("Ball", {-5, 0, 10}, Vec3(0), Vec3(2), 8);
    s.Sphere(last, 0.5f);
    Put("Pill", {0, 5, 10}, Vec3(0), Vec3(1), 8);
    // Direction 0 lays the capsule along x. Height 3 includes the caps, so it spans x -1.5 to 1.5
    // and y 4.5 to 5.5.
    s.Capsule(last, 0.5f, 3, 0);
    Put("Zone", {0, -5, 10}, Vec3(0), Vec3(1), 8);
    s.Box(last, Vec3(2), true);
    Put("Shield", {0, 0, 5}, Vec3(0), Vec3(1), 9);
    // Spans z 4.9 to 5.1, in front of Turned, so the mask alone decides which of the two a ray
    // from the origin reports.
    s.Box(last, {1, 1, 0.2f});
    Put("Back", {0, 0, 15}, Vec3(0), Vec3(1), 8);
    s.Box(last, Vec3(1));
    Put("Hidden", {0, 0, -10}, Vec3(0), Vec3(1), 8);
    s.Box(last, Vec3(1));
    last->SetActive(false);
    Put("Flat", {0, 0, -20}, Vec3(0), {1, 0, 1}, 8);
    s.Box(last, Vec3(1));
    s.Frames(2);
  }
  void Put(const char* name, Vec3 p, Vec3 e, Vec3 sc, int layer) {
    last = s.Object(name, p, e, sc);
    last->SetLayer(layer);
  }
  Scene s;
  // The object Put made most recently; each shape call in SetUp attaches to it, so it must follow
  // its own Put.
  engine::GameObject* last = nullptr;
};

TEST_F(PhysicsRaycastScene, NearestHitByShapeLayerAndLength) {
  // Half the diagonal of a unit square: Diamond's near edge is at z = 10 - r2. Its faces slope at
  // 45 degrees, so a ray 0.1 to the side of that edge travels 0.1 further, about 9.393.
  const float r2 = 0.70710678f;
  struct Case {
    const char* what;
    Vec3 origin, dir;
    float length;
    uint32_t mask;
    const char* hit;  // "" for none
    float distance;
    Vec3 normal;
  } cases[] = {
      {"scaled and turned box", {0, 0, 0}, {0, 0, 1}, 50, kA, "Turned", 9, {0, 0, -1}},
      {"the nearer of two on the path", {0, 0, 0}, {0, 0, 1}, 50, kAll, "Shield", 4.9f, {0, 0, -1}},
      {"layer mask passes the shield", {0, 0, 0}, {0, 0, 1}, 50, kA, "Turned", 9, {0, 0, -1}},
      {"only the other layer", {0, 0, 20}, {0, 0, -1}, 50, kB, "Shield", 14.9f, {0, 0, 1}},
      {"turned box face", {5.1f, 0, 0}, {0, 0, 1}, 50, kA, "Diamond", 10 - r2 + 0.1f,
       {r2, 0, -r2}},
      {"grazing past the turned box", {5 + r2 + 0.001f, 0, 0}, {0, 0, 1}, 50, kA, "", 0, {}},
      {"scaled sphere", {-5, 0, 0}, {0, 0, 1}, 50, kA, "Ball", 9, {0, 0, -1}},
      {"just inside the sphere's rim", {-4.001f, 0, 0}, {0, 0, 1}, 50, kA, "Ball",
       10 - std::sqrt(1 - 0.999f * 0.999f), {0.999f, 0, -std::sqrt(1 - 0.999f * 0.999f)}},
      {"grazing past the sphere", {-3.999f, 0, 0}, {0, 0, 1}, 50, kA, "", 0, {}},
      {"capsule side from above", {0.5f, 10, 10}, {0, -1, 0}, 50, kA, "Pill", 4.5f, {0, 1, 0}},
      {"capsule cap end on", {-3, 5, 10}, {1, 0, 0}, 50, kA, "Pill", 1.5f, {-1, 0, 0}},
      {"grazing over the capsule", {-3, 5.501f, 10}, {1, 0, 0}, 50, kA, "", 0, {}},
      {"triggers are hit", {0, -5, 0}, {0, 0, 1}, 50, kA, "Zone", 9, {0, 0, -1}},
      {"starting inside skips that box", {0, 0, 10}, {0, 0, 1}, 50, kA, "Back", 4.5f,
       {0, 0, -1}},
      {"starting inside, backwards", {0, 0, 10}, {0, 0, -1}, 50, kAll, "Shield", 4.9f,
       {0, 0, 1}},
      {"too short", {0, 0, 0}, {0, 0, 1}, 8.99f, kA, "", 0, {}},
      {"length reaches exactly", {0, 0, 0}, {0, 0, 1}, 9, kA, "Turned", 9, {0, 0, -1}},
      {"direction need not be unit", {0, 0, 0}, {0, 0, 7}, 50, kA, "Turned", 9, {0, 0, -1}},
      {"hidden and zero-scaled are not hit", {0, 0, 0}, {0, 0, -1}, 50, kAll, "", 0, {}},
      {"no layer at all", {0, 0, 0}, {0, 0, 1}, 50, 0, "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaycastHit hit;
    bool got = s.physics().Raycast(c.origin, c.dir, c.length, c.mask, &hit);
    // A mismatch ends the test here, so the checks below read the hit only after a cast that
    // returned true.
    ASSERT_EQ(got, c.hit[0] != 0);
    if (!got) continue;
    EXPECT_EQ(hit.gameObject()->Name(), c.hit);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    EXPECT_NEAR(glm::length(hit.normal - c.normal), 0, 1e-4f);
    // The direction is normalised because distance is in world units: with {0, 0, 7} and distance
    // 9 the point is z = 9, not 63.
    Vec3 at = c.origin + glm::normalize(c.dir) * c.distance;
    EXPECT_NEAR(glm::length(hit.point - at), 0, 1e-4f);
  }
}

TEST_F(PhysicsRaycastScene, RaysSeeWhatMovedOrAppearedSinceTheLastStep) {
  RaycastHit hit;
  // Moved by its transform after the last step (along the ray).
  s.world().FindByName("Shield")->transform()->SetPosition({0, 0, 3});
  // Layer 9 alone keeps the other objects out. Shield's near face is now at 3 - 0.1 = 2.9, though
  // no step has run since the move.
  ASSERT_TRUE(s.physics().Raycast({0, 0, 0}, {0, 0, 1}, 50, kB, &hit));
  EXPECT_NEAR(hit.distance, 2.9f, 1e-5f);
  // New, and sized after it was attached, as scene data does.
  engine::GameObject* post = s.Object("Post", {0, 0, 1});
  post->SetLayer(9);
  s.Box(post, Vec3(1))->size = {1, 1, 1.5f};
  // Post's near face is at 1 - 0.75 = 0.25; the size of 1 it was first given would put it at 0.5.
  ASSERT_TRUE(s.physics().Raycast({0, 0, 0}, {0, 0, 1}, 50, kB, &hit));
  EXPECT_EQ(hit.gameObject(), post);
  EXPECT_NEAR(hit.distance, 0.25f, 1e-5f);
  // Shown again.
  for (engine::GameObject* o : s.world().Objects())
    if (o->Name() == "Hidden") o->SetActive(true);
  ASSERT_TRUE(s.physics().Raycast({0, 0, 0}, {0, 0, -1}, 50, kA, &hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-5f);
  // Grown from zero scale: a still collider takes its new place in the tree at the
  // next step.
  s.world().FindByName("Flat")->transform()->SetLocalScale(Vec3(1));
  s.Frames(2);
  // Starts at z = -15, beyond Hidden at -10, which is active by now and would otherwise be hit
  // first. Flat's near face is at -19.5, 4.5 away.
  ASSERT_TRUE(s.physics().Raycast({0, 0, -15}, {0, 0, -1}, 50, kA, &hit));
  EXPECT_EQ(hit.gameObject()->Name(), "Flat");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
}

TEST_F(PhysicsRaycastScene, DestroyedCollidersAreNotHit) {
  s.world().Destroy(s.world().FindByName("Shield"));
  RaycastHit hit;
  // Every layer is asked for, so a Shield still present would win at 4.9 over Turned at 9.
  ASSERT_TRUE(s.physics().Raycast({0, 0, 0}, {0, 0, 1}, 50, kAll, &hit));
  EXPECT_EQ(hit.gameObject()->Name(), "Turned");
  s.Frames(2);
  ASSERT_TRUE(s.physics().Raycast({0, 0, 0}, {0, 0, 1}, 50, kAll, &hit));
  EXPECT_EQ(hit.gameObject()->Name(), "Turned");
}

TEST(PhysicsRaycast, StackedPieceLooksDownPastItsOwnCollider) {
  // A piece of luggage checks for a taken piece just under its lower face with a
  // short ray from the centre of its own bounds.
  Scene s;
  engine::GameObject* player = s.Object("Player", {0, 1, 0});
  s.Body(player, false, true);
  engine::GameObject* lower = s.Object("Lower", {0, 2, 0}, Vec3(0), Vec3(1), player);
  engine::GameObject* upper = s.Object("Upper", {0, 2.505f, 0}, Vec3(0), Vec3(1), player);
  lower->SetLayer(8);
  upper->SetLayer(8);
  s.Box(lower, {1, 0.5f, 1});
  engine::BoxCollider* own = s.Box(upper, {1, 0.5f, 1});
  s.Frames(2);
  auto inAir = [&] {
    engine::Bounds b = own->WorldBounds();
    // The ray starts inside the piece's own box, which is therefore skipped. The half height is
    // 0.25, so it reaches 0.01 below the lower face; only the yes or no matters, hence no hit
    // record.
    return !s.physics().Raycast(b.center, {0, -1, 0}, 0.25f + 0.01f, kA, nullptr);
  };
  EXPECT_FALSE(inAir());  // 0.005 gap: resting
  upper->transform()->SetLocalPosition({0, 2.52f, 0});
  EXPECT_TRUE(inAir());  // 0.02 gap: sinks
  lower->SetLayer(9);
  // The faces now touch exactly, well within reach, so only the layer change can make the ray
  // miss.
  upper->transform()->SetLocalPosition({0, 2.5f, 0});
  EXPECT_TRUE(inAir());  // the piece below left the layer
}

}  // namespace
}  // namespace physics_test
