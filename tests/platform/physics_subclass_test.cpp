// A game class derived from an engine collider or body is still that shape or body to
// the physics, under its own class name.
#include "physics_scene.h"

#include <gtest/gtest.h>

namespace physics_test {
namespace {

class Crate : public engine::BoxCollider {
  ENGINE_COMPONENT(Crate)
};
class Ball : public engine::SphereCollider {
  ENGINE_COMPONENT(Ball)
};
class Pill : public engine::CapsuleCollider {
  ENGINE_COMPONENT(Pill)
};
class HeavyBody : public engine::Rigidbody {
  ENGINE_COMPONENT(HeavyBody)
};

TEST(PhysicsSubclass, DerivedShapesAndBodiesTakePart) {
  Scene s;
  engine::GameObject* floor = s.Object("Floor", Vec3(0, -0.5f, 0));
  floor->AddComponent<Crate>()->size = Vec3(40, 1, 40);
  engine::GameObject* ball = s.Object("Ball", Vec3(0, 3, 0));
  ball->AddComponent<Ball>()->radius = 0.5f;
  ball->AddComponent<HeavyBody>();
  engine::GameObject* pill = s.Object("Pill", Vec3(4, 0, 0));
  pill->AddComponent<Pill>();
  s.Seconds(3);

  // The derived body falls, and the derived sphere rests on the derived box.
  EXPECT_NEAR(ball->transform()->Position().y, 0.5f, 0.05f);
  engine::RaycastHit hit;
  ASSERT_TRUE(s.physics().Raycast(Vec3(4, 5, 0), Vec3(0, -1, 0), 10, ~0u, &hit));
  EXPECT_EQ(hit.collider->gameObject(), pill);
  EXPECT_NEAR(hit.distance, 4, 1e-3f);  // the capsule's top, 2 high about its centre
}

}  // namespace
}  // namespace physics_test
