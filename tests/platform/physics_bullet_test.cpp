// Ray casts checked against Bullet's on random scenes of boxes, spheres and
// capsules. Bullet is a test-only dependency: the check runs when the test program
// is built with AR_WITH_BULLET against Bullet's double-precision build (pkg-config
// bullet-float64, which defines BT_USE_DOUBLE_PRECISION); Bullet's single-precision
// ray test is only good to about 1e-3, too coarse for this comparison.
#include "physics_scene.h"

#include "platform/physics/geometry.h"

#include <gtest/gtest.h>

#include <random>

#if defined(AR_WITH_BULLET) && defined(BT_USE_DOUBLE_PRECISION)
#define AR_COMPARE_WITH_BULLET
#endif

#ifdef AR_COMPARE_WITH_BULLET
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#endif

namespace physics_test {
namespace {

#ifdef AR_COMPARE_WITH_BULLET

using engine::phys::Shape;
using engine::phys::ShapeKind;

// Bullet's ray test stops once it is within 0.001 of a surface, ten times coarser
// than the agreement asked for here; its copy of each scene is therefore built 100
// times larger, which leaves the ray fractions unchanged and its error at 1e-5 of
// our units.
constexpr double kScale = 100;

btVector3 Bt(Vec3 v) { return btVector3(v.x * kScale, v.y * kScale, v.z * kScale); }

// Bullet's twin of one of our world shapes, scaled up. A box keeps a margin of
// 1e-5 of our units (Bullet rounds its edges by that much).
std::unique_ptr<btCollisionShape> MakeBullet(const Shape& s, btTransform* pose) {
  pose->setIdentity();
  pose->setOrigin(Bt(s.center));
  if (s.kind == ShapeKind::Sphere) return std::make_unique<btSphereShape>(s.radius * kScale);
  if (s.kind == ShapeKind::Box) {
    const engine::phys::Mat3& a = s.axes;
    pose->setBasis(btMatrix3x3(a[0].x, a[1].x, a[2].x, a[0].y, a[1].y, a[2].y, a[0].z, a[1].z,
                               a[2].z));
    auto box = std::make_unique<btBoxShape>(Bt(s.half));
    box->setMargin(1e-3);  // its ray test misses boxes with no margin at all
    return box;
  }
  Vec3 axis = s.p1 - s.p0;
  float len = glm::length(axis);
  if (len > 1e-6f) {
    Vec3 y = axis / len, x = engine::phys::Perpendicular(y), z = glm::cross(x, y);
    pose->setBasis(btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z));
  }
  return std::make_unique<btCapsuleShape>(s.radius * kScale, len * kScale);
}

Shape Grown(Shape s, float by) {
  s.half = glm::max(s.half + Vec3(by), Vec3(0));
  s.radius = std::max(s.radius + by, 0.0f);
  return s;
}

bool Inside(const Shape& s, Vec3 p) {
  if (s.kind == ShapeKind::Box) {
    Vec3 l = glm::transpose(s.axes) * (p - s.center);
    return std::fabs(l.x) <= s.half.x && std::fabs(l.y) <= s.half.y && std::fabs(l.z) <= s.half.z;
  }
  Vec3 c = engine::phys::ClosestOnSegment(s.p0, s.p1, p);
  return glm::dot(p - c, p - c) <= s.radius * s.radius;
}

struct RandomScene {
  Scene s;
  std::vector<engine::Collider*> colliders;
  std::vector<Shape> shapes;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld bullet{&dispatcher, &broadphase, &config};
  std::vector<std::unique_ptr<btCollisionShape>> btShapes;
  std::vector<std::unique_ptr<btCollisionObject>> btObjects;

  explicit RandomScene(std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-4, 4), angle(0, 360), scale(0.4f, 2.0f),
        size(0.2f, 2.5f), unit(0, 1);
    for (int i = 0; i < 10; ++i) {
      engine::GameObject* o = s.Object("Shape" + std::to_string(i), {pos(rng), pos(rng), pos(rng)},
                                       {angle(rng), angle(rng), angle(rng)},
                                       {scale(rng), scale(rng), scale(rng)});
      int kind = static_cast<int>(unit(rng) * 3) % 3;
      engine::Collider* c;
      if (kind == 0) c = s.Box(o, {size(rng), size(rng), size(rng)});
      else if (kind == 1) c = s.Sphere(o, size(rng) * 0.4f);
      else c = s.Capsule(o, size(rng) * 0.3f, size(rng) * 2, static_cast<int>(unit(rng) * 3) % 3);
      c->center = {pos(rng) * 0.1f, pos(rng) * 0.1f, pos(rng) * 0.1f};
      colliders.push_back(c);
    }
    s.Frames(2);
    for (engine::Collider* c : colliders) {
      Shape shape;
      const engine::Mat4& m = c->transform()->LocalToWorld();
      if (auto* b = dynamic_cast<engine::BoxCollider*>(c))
        engine::phys::MakeBox(m, c->center, b->size, &shape);
      else if (auto* sp = dynamic_cast<engine::SphereCollider*>(c))
        engine::phys::MakeSphere(m, c->center, sp->radius, &shape);
      else if (auto* cp = dynamic_cast<engine::CapsuleCollider*>(c))
        engine::phys::MakeCapsule(m, c->center, cp->radius, cp->height, cp->direction, &shape);
      shapes.push_back(shape);
      btTransform pose;
      btShapes.push_back(MakeBullet(shape, &pose));
      auto obj = std::make_unique<btCollisionObject>();
      obj->setCollisionShape(btShapes.back().get());
      obj->setWorldTransform(pose);
      bullet.addCollisionObject(obj.get());
      btObjects.push_back(std::move(obj));
    }
    bullet.updateAabbs();
  }
};

TEST(PhysicsBullet, RandomRaysAgreeWithBullet) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> sym(-1, 1), far(4, 10), len(2, 14);
  int compared = 0, hits = 0, skipped = 0;
  float worst = 0;
  for (int scene = 0; scene < 100; ++scene) {
    RandomScene r(rng);
    for (int ray = 0; ray < 100; ++ray) {
      // Aim from outside at one of the shapes, a little off its centre.
      const Shape& target = r.shapes[ray % r.shapes.size()];
      Vec3 from = target.center + glm::normalize(Vec3(sym(rng), sym(rng), sym(rng))) * far(rng);
      Vec3 aim = target.center + Vec3(sym(rng), sym(rng), sym(rng)) * 1.5f;
      Vec3 dir = glm::normalize(aim - from);
      float length = len(rng);
      // Rays that graze a surface within a hair, or start inside a shape, are left
      // out: there the answer turns on rounding.
      bool unclear = false;
      for (const Shape& sh : r.shapes) {
        float t;
        Vec3 n;
        bool wide = engine::phys::RayShape(Grown(sh, 2e-4f), from, dir, length, &t, &n);
        bool narrow = engine::phys::RayShape(Grown(sh, -2e-4f), from, dir, length, &t, &n);
        unclear = unclear || wide != narrow || Inside(Grown(sh, 2e-4f), from);
      }
      if (unclear) {
        ++skipped;
        continue;
      }
      engine::RaycastHit ours;
      bool oursHit = r.s.physics().Raycast(from, dir, length, ~0u, &ours);
      btVector3 bFrom = Bt(from), bTo = Bt(from + dir * length);
      btCollisionWorld::ClosestRayResultCallback theirs(bFrom, bTo);
      theirs.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
      r.bullet.rayTest(bFrom, bTo, theirs);
      ++compared;
      ASSERT_EQ(oursHit, theirs.hasHit()) << "scene " << scene << " ray " << ray;
      if (!oursHit) continue;
      ++hits;
      float theirDistance = static_cast<float>(theirs.m_closestHitFraction) * length;
      worst = std::max(worst, std::fabs(ours.distance - theirDistance));
      ASSERT_NEAR(ours.distance, theirDistance, 1e-4f) << "scene " << scene << " ray " << ray;
    }
  }
  // The comparison covers nearly every ray, about half of them hits.
  EXPECT_GT(compared, 9500);
  EXPECT_GT(hits, 3000);
  RecordProperty("worst_distance_difference", std::to_string(worst));
  std::printf("compared %d rays (%d hits, %d left out); largest distance difference %g\n",
              compared, hits, skipped, worst);
}

#else

TEST(PhysicsBullet, RandomRaysAgreeWithBullet) {
  GTEST_SKIP() << "built without Bullet's double-precision build (AR_WITH_BULLET with "
                  "pkg-config bullet-float64), so there is nothing to compare with";
}

#endif

}  // namespace
}  // namespace physics_test
