// Physics materials: each collider's friction and bounce, the rules that combine two
// of them, what they do to a body driven along a floor, and bad values in scene data.
#include "physics_scene.h"
#include "support/fixture.h"
#include "support/scene_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using engine::PhysicsCombine;
using physics_test::Scene;
using physics_test::Vec3;

TEST(PhysicsMaterial, CombineRulesAndWhichRuleWins) {
  struct Case {
    float a;
    PhysicsCombine ra;
    float b;
    PhysicsCombine rb;
    float expected;
  };
  constexpr auto kAvg = PhysicsCombine::Average, kMin = PhysicsCombine::Minimum,
                 kMul = PhysicsCombine::Multiply, kMax = PhysicsCombine::Maximum;
  const Case cases[] = {
      {0.6f, kAvg, 0.6f, kAvg, 0.6f},  // the default pair keeps its 0.6
      {0.2f, kAvg, 0.8f, kAvg, 0.5f},
      {0.2f, kMin, 0.8f, kMin, 0.2f},
      {0.2f, kMul, 0.8f, kMul, 0.16f},
      {0.2f, kMax, 0.8f, kMax, 0.8f},
      // Different rules: the higher of average < minimum < multiply < maximum wins,
      // whichever side asks for it.
      {0.0f, kMin, 0.6f, kAvg, 0.0f},
      {0.6f, kAvg, 0.0f, kMin, 0.0f},
      {0.5f, kMul, 0.4f, kMin, 0.2f},
      {0.5f, kMin, 0.4f, kMax, 0.5f},
      {0.5f, kMax, 0.4f, kMul, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + engine::PhysicsCombineName(c.ra) + " / " +
                 std::to_string(c.b) + " " + engine::PhysicsCombineName(c.rb));
    EXPECT_FLOAT_EQ(engine::CombinePhysics(c.a, c.ra, c.b, c.rb), c.expected);
  }
}

// A capsule stood on a long floor with gravity on, its z velocity set every step as
// the character's run does; how far it gets in two seconds.
float DistanceInTwoSeconds(float friction, PhysicsCombine rule, float floorFriction = 0.6f) {
  Scene s;
  engine::GameObject* floor = s.Object("Floor", Vec3(0, -0.5f, 100));
  s.Box(floor, Vec3(20, 1, 300))->friction = floorFriction;
  engine::GameObject* runner = s.Object("Runner", Vec3(0, 0.75f, 0));
  auto* capsule = s.Capsule(runner, 0.35f, 1.5f);
  capsule->friction = friction;
  capsule->frictionCombine = rule;
  auto* body = s.Body(runner);
  body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
  auto* drive = runner->AddComponent<physics_test::Drive>();
  drive->body = body;
  s.Seconds(0.5f);  // settled on the floor
  drive->vz = 12;
  s.Seconds(0.1f);
  const float z0 = runner->transform()->Position().z;
  s.Seconds(2);
  return runner->transform()->Position().z - z0;
}

TEST(PhysicsMaterial, AFrictionlessCapsuleCoversItsVelocityExactly) {
  EXPECT_NEAR(DistanceInTwoSeconds(0, PhysicsCombine::Minimum), 24.0f, 0.02f);
  EXPECT_NEAR(DistanceInTwoSeconds(0, PhysicsCombine::Multiply), 24.0f, 0.02f);
  // The default on both sides: friction takes 0.6 × 9.81 × 0.02 of the speed at
  // every step before the next write, some 0.12 units a second.
  const float rubbing = DistanceInTwoSeconds(0.6f, PhysicsCombine::Average);
  EXPECT_NEAR(rubbing, 2 * (12 - 0.6f * 9.81f * 0.02f), 0.02f);
  // Averaged with the floor's 0.6, a frictionless capsule still rubs at 0.3.
  EXPECT_NEAR(DistanceInTwoSeconds(0, PhysicsCombine::Average),
              2 * (12 - 0.3f * 9.81f * 0.02f), 0.02f);
}

// A box pushed along the floor at 5 units a second and left to slide.
float SlideDistance(float friction, float floorFriction) {
  Scene s;
  s.Box(s.Object("Floor", Vec3(0, -0.5f, 0)), Vec3(40, 1, 40))->friction = floorFriction;
  engine::GameObject* box = s.Object("Box", Vec3(0, 0.5f, -10));
  s.Box(box, Vec3(1, 1, 1))->friction = friction;
  auto* body = s.Body(box);
  s.Seconds(0.3f);
  body->velocity = Vec3(0, 0, 5);
  s.Seconds(1.5f);
  return box->transform()->Position().z + 10;
}

TEST(PhysicsMaterial, FrictionStopsASlidingBoxAndNoFrictionLetsItGlide) {
  const float rubbing = SlideDistance(0.6f, 0.6f);
  // v² / (2 μ g) = 25 / (2 × 0.6 × 9.81): about 2.1 units.
  EXPECT_NEAR(rubbing, 2.12f, 0.15f);
  // 5 units a second for 1.5 s, less the step by which the pose read between steps
  // trails the simulation (0.1 units at 5 a second).
  EXPECT_NEAR(SlideDistance(0, 0), 7.5f - 0.1f, 0.01f);
  // A grippier floor stops it sooner.
  EXPECT_LT(SlideDistance(0.6f, 1.4f), rubbing * 0.8f);
}

// A ball dropped from 2 units: how high its first bounce goes.
float BounceHeight(float bounciness, PhysicsCombine rule) {
  Scene s;
  s.Floor();
  engine::GameObject* ball = s.Object("Ball", Vec3(0, 2.5f, 0));
  auto* sphere = s.Sphere(ball, 0.5f);
  sphere->bounciness = bounciness;
  sphere->bounceCombine = rule;
  s.Body(ball);
  bool falling = true;
  float lowest = 10, peak = 0;
  for (int i = 0; i < 240; ++i) {
    s.Frames(1);
    const float y = ball->transform()->Position().y;
    if (falling) {
      if (y > lowest + 1e-4f) falling = false;
      lowest = std::min(lowest, y);
    } else {
      peak = std::max(peak, y);
    }
  }
  return peak - 0.5f;
}

TEST(PhysicsMaterial, BounceGivesBackAShareOfTheImpact) {
  // The default pair (0.1): a hop of well under a centimetre.
  const float plain = BounceHeight(0.1f, PhysicsCombine::Average);
  EXPECT_LT(plain, 0.01f);
  // 0.9 averaged with the floor's 0.1 and 0.5 taken as the maximum are the same 0.5.
  EXPECT_EQ(BounceHeight(0.9f, PhysicsCombine::Average),
            BounceHeight(0.5f, PhysicsCombine::Maximum));
  // The bouncier the pair, the higher the hop. (A fast fall meets the floor through
  // a contact made while still apart, which stops it on the surface, so even a
  // bounce of 1 gives back only part of the height.)
  const float half = BounceHeight(0.5f, PhysicsCombine::Maximum);
  const float most = BounceHeight(0.9f, PhysicsCombine::Maximum);
  EXPECT_GT(half, 5 * plain);
  EXPECT_GT(most, 2 * half);
}

struct FieldCase {
  const char* what;
  std::string fields;  // JSON members of the collider
  std::string error;   // empty: loads
};

std::string LoadError(const std::string& fields) {
  testsupport::GameFixture f;
  const std::string scene =
      R"({"objects": [{"name": "Track", "children": [{"name": "Belt", "components": [)"
      R"({"type": "BoxCollider")" +
      fields + "}]}]}]}";
  return testsupport::SceneErrorOf([&] {
    auto roots = f.Load(scene, "surfaces.json");
    auto* c = roots[0]->transform()->GetChild(0)->gameObject()->GetComponent<engine::BoxCollider>();
    EXPECT_NE(c, nullptr);
  });
}

TEST(PhysicsMaterial, SceneDataSetsTheSurfaceAndRefusesBadValues) {
  const std::string place = "surfaces.json: Track/Belt: field ";
  const FieldCase cases[] = {
      {"defaults", "", ""},
      {"all four", R"(, "friction": 0, "bounciness": 1, "frictionCombine": "minimum",)"
                   R"( "bounceCombine": "maximum")", ""},
      {"negative friction", R"(, "friction": -0.1)",
       place + "'BoxCollider.friction': expected a number from 0 to 10"},
      {"friction past the bound", R"(, "friction": 11)",
       place + "'BoxCollider.friction': expected a number from 0 to 10"},
      {"negative bounce", R"(, "bounciness": -1)",
       place + "'BoxCollider.bounciness': expected a number from 0 to 1"},
      {"bounce above 1", R"(, "bounciness": 1.5)",
       place + "'BoxCollider.bounciness': expected a number from 0 to 1"},
      {"friction as text", R"(, "friction": "high")",
       place + "'BoxCollider.friction': expected a number from 0 to 10"},
      {"unknown rule", R"(, "frictionCombine": "median")",
       place + "'BoxCollider.frictionCombine': expected \"average\", \"minimum\", \"multiply\" or \"maximum\""},
      {"rule in capitals", R"(, "bounceCombine": "Maximum")",
       place + "'BoxCollider.bounceCombine': expected \"average\", \"minimum\", \"multiply\" or \"maximum\""},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadError(c.fields), c.error);
  }
}

TEST(PhysicsMaterial, NotANumberIsRefused) {
  // JSON text cannot hold one, but a scene built in memory (a tool's) can.
  testsupport::GameFixture f;
  engine::Json scene = engine::Json::parse(
      R"({"objects": [{"name": "Ball", "components": [{"type": "SphereCollider"}]}]})");
  for (const char* field : {"friction", "bounciness"}) {
    SCOPED_TRACE(field);
    scene["objects"][0]["components"][0][field] = std::numeric_limits<double>::quiet_NaN();
    const std::string place = "nan.json: Ball: field 'SphereCollider." + std::string(field) + "'";
    testsupport::ExpectSceneError(
        [&] { f.engine().scenes().Loader().BuildScene(scene, "nan.json"); }, {place});
    scene["objects"][0]["components"][0].erase(field);
  }
}

TEST(PhysicsMaterial, CopiesKeepTheSurfaceAndSnapshotsShowIt) {
  testsupport::GameFixture f;
  auto roots = f.Load(R"({"objects": [{"name": "Pad", "components": [{"type": "CapsuleCollider",)"
                      R"( "friction": 0.25, "bounceCombine": "multiply"}]}]})");
  engine::GameObject* copy = f.world().Instantiate(*roots[0]);
  auto* c = copy->GetComponent<engine::CapsuleCollider>();
  EXPECT_EQ(c->friction, 0.25f);
  EXPECT_EQ(c->bounciness, 0.1f);
  EXPECT_EQ(c->frictionCombine, PhysicsCombine::Average);
  EXPECT_EQ(c->bounceCombine, PhysicsCombine::Multiply);
  const engine::Json snap = engine::SnapshotWorld(f.world());
  ASSERT_EQ(snap["objects"].size(), 2u);
  const engine::Json& fields = snap["objects"][1]["components"][0]["fields"];
  EXPECT_EQ(fields["friction"], 0.25f);
  EXPECT_EQ(fields["bounceCombine"], "multiply");
}

}  // namespace
