// The physics world re-reads a still collider only when its transform is written, and
// claims colliders for bodies again only when the hierarchy changes. These cases are
// the ones such memory could miss: a still collider moved by game code (directly or
// through its parent), a collider put under a body, a collider scaled to zero.
#include "physics_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>

namespace physics_test {
namespace {

using engine::RaycastHit;

// At least one physics step (the fixed step is longer than a frame).
void Step(Scene& s) { s.Frames(2); }

bool RayHits(Scene& s, Vec3 from, Vec3 dir, const std::string& name) {
  RaycastHit hit;
  return s.physics().Raycast(from, dir, 20, ~0u, &hit) && hit.gameObject()->Name() == name;
}

TEST(DirtyTracking, AStillColliderMovedByGameCodeIsSeenByTheNextStepAndRay) {
  Scene s;
  engine::GameObject* holder = s.Object("Holder", {0, 0, 0});
  engine::GameObject* ledge = s.Object("Ledge", {0, 0, 0}, Vec3(0), Vec3(1), holder);
  s.Box(ledge, {2, 1, 2});
  engine::GameObject* ball = s.Object("Ball", {0, 1.0f, 0});
  s.Sphere(ball, 0.5f);
  s.Body(ball);
  s.Seconds(1);
  const float rest = ball->transform()->Position().y;
  EXPECT_NEAR(rest, 1.0f, 0.05f);
  EXPECT_FALSE(RayHits(s, {0, 5, 5}, {0, -1, 0}, "Ledge"));

  // Moved itself: the ball falls at the next step; a ray finds it where it now is.
  ledge->transform()->SetLocalPosition({0, 0, 5});
  Step(s);
  EXPECT_LT(ball->GetComponent<engine::Rigidbody>()->velocity.y, -0.1f);
  EXPECT_TRUE(RayHits(s, {0, 5, 5}, {0, -1, 0}, "Ledge"));
  EXPECT_FALSE(RayHits(s, {0.8f, 5, 0}, {0, -1, 0}, "Ledge"));

  // Moved through its parent: the same.
  holder->transform()->SetPosition({0, 0, -5});
  Step(s);
  EXPECT_TRUE(RayHits(s, {0.8f, 5, 0}, {0, -1, 0}, "Ledge"));
  EXPECT_FALSE(RayHits(s, {0, 5, 5}, {0, -1, 0}, "Ledge"));

  // Moved under a resting body between steps: it holds the body up at once.
  engine::GameObject* box = s.Object("Box", {3, 0.5f, 0});
  s.Box(box, {1, 1, 1});
  s.Body(box);
  engine::GameObject* floor = s.Object("Floor", {3, -10, 0});
  s.Box(floor, {4, 1, 4});
  s.Frames(2);
  floor->transform()->SetPosition({3, -0.5f, 0});
  s.Seconds(1);
  EXPECT_NEAR(box->transform()->Position().y, 0.5f, 0.05f);
}

// Rays and bodies pass over whole parts of the still colliders by layer: one put on
// another layer is found on that one at the next ray, and no longer on its old one;
// the next step meets it by the layer matrix as it now stands.
TEST(DirtyTracking, AStillColliderPutOnAnotherLayerIsSeenThere) {
  Scene s;
  constexpr int kOld = 3, kNew = 5, kFaller = 6;
  s.physics().Layers().Set(kFaller, kOld, false);
  engine::GameObject* ledge = s.Object("Ledge", {0, 0, 0});
  s.Box(ledge, {2, 1, 2});
  ledge->SetLayer(kOld);
  // Many still colliders on another layer around it, so that the tree has branches.
  for (int i = 0; i < 40; ++i) s.Box(s.Object("Post", {4.0f + i, 0, 0}), {0.5f, 1, 0.5f});
  engine::GameObject* ball = s.Object("Ball", {0, 3, 0});
  s.Sphere(ball, 0.5f);
  s.Body(ball, false);
  ball->SetLayer(kFaller);
  Step(s);
  RaycastHit hit;
  EXPECT_TRUE(s.physics().Raycast({0, 5, 0}, {0, -1, 0}, 20, 1u << kOld, &hit));
  EXPECT_FALSE(s.physics().Raycast({0, 5, 0}, {0, -1, 0}, 20, 1u << kNew, &hit));

  ledge->SetLayer(kNew);
  EXPECT_FALSE(s.physics().Raycast({0, 5, 0}, {0, -1, 0}, 20, 1u << kOld, &hit));
  ASSERT_TRUE(s.physics().Raycast({0, 5, 0}, {0, -1, 0}, 20, 1u << kNew, &hit));
  EXPECT_EQ(hit.gameObject()->Name(), "Ledge");

  // Falling on it: passed through on the old layer, held up on the new one.
  s.physics().Layers().Set(kFaller, kNew, false);
  auto* body = ball->GetComponent<engine::Rigidbody>();
  body->useGravity = true;
  ledge->SetLayer(kOld);
  s.Seconds(1.2f);
  EXPECT_LT(ball->transform()->Position().y, 0.0f);
  ball->transform()->SetPosition({0, 3, 0});
  body->velocity = Vec3(0);
  s.physics().Layers().Set(kFaller, kNew, true);
  ledge->SetLayer(kNew);
  s.Seconds(1);
  EXPECT_NEAR(ball->transform()->Position().y, 1.0f, 0.05f);
}

TEST(DirtyTracking, AReparentedColliderJoinsItsNewBody) {
  Scene s;
  engine::GameObject* gate = s.Object("Gate", {0, 0, 0});
  s.Box(gate, {2, 2, 2}, true);
  s.Listen(gate);
  engine::GameObject* piece = s.Object("Piece", {0, 0, 0});
  s.Box(piece, {0.5f, 0.5f, 0.5f});
  engine::GameObject* carrier = s.Object("Carrier", {10, 0, 0});
  s.Box(carrier, {0.5f, 0.5f, 0.5f});
  s.Body(carrier, false, true);
  s.Frames(2);
  // Two still colliders never meet.
  EXPECT_TRUE(s.TakeLog().empty());

  piece->transform()->SetParent(carrier->transform(), true);
  Step(s);
  EXPECT_EQ(s.TakeLog(), std::vector<std::string>{"Gate enter Piece"});
  // It moves with the body now, and leaves the gate with it.
  carrier->transform()->SetPosition({10, 5, 0});
  Step(s);
  EXPECT_EQ(s.TakeLog(), std::vector<std::string>{"Gate exit Piece"});

  // Its part of the body's mass: under a falling body it lands first.
  engine::GameObject* floor = s.Object("Floor", {0, -0.5f, 20});
  s.Box(floor, {6, 1, 6});
  engine::GameObject* ball = s.Object("Ball", {0, 3, 20});
  s.Sphere(ball, 0.25f);
  s.Body(ball);
  engine::GameObject* foot = s.Object("Foot", {0, 1, 20});
  s.Box(foot, {1, 1, 1});
  Step(s);
  foot->transform()->SetParent(ball->transform(), true);
  s.Seconds(2);
  EXPECT_NEAR(foot->transform()->Position().y, 0.5f, 0.05f);
  EXPECT_NEAR(ball->transform()->Position().y, 2.5f, 0.05f);
}

TEST(DirtyTracking, AColliderScaledToZeroStopsTouching) {
  Scene s;
  engine::GameObject* ledge = s.Object("Ledge", {0, -0.5f, 0});
  s.Box(ledge, {4, 1, 4});
  engine::GameObject* zone = s.Object("Zone", {5, 0, 0});
  s.Box(zone, {2, 2, 2}, true);
  s.Listen(zone);
  engine::GameObject* ball = s.Object("Ball", {0, 0.5f, 0});
  s.Sphere(ball, 0.5f);
  s.Body(ball);
  engine::GameObject* rider = s.Object("Rider", {5, 0, 0});
  s.Box(rider, {0.5f, 0.5f, 0.5f});
  s.Body(rider, false, true);
  s.Seconds(0.5f);
  EXPECT_NEAR(ball->transform()->Position().y, 0.5f, 0.05f);
  EXPECT_EQ(s.TakeLog(), std::vector<std::string>{"Zone enter Rider"});

  ledge->transform()->SetLocalScale(Vec3(0));
  zone->transform()->SetLocalScale(Vec3(0));
  Step(s);
  EXPECT_LT(ball->GetComponent<engine::Rigidbody>()->velocity.y, -0.1f);
  EXPECT_EQ(s.TakeLog(), std::vector<std::string>{"Zone exit Rider"});
  EXPECT_FALSE(RayHits(s, {0, 5, 0}, {0, -1, 0}, "Ledge"));
  EXPECT_FALSE(RayHits(s, {5, 5, 0}, {0, -1, 0}, "Zone"));

  // Grown back, it touches again.
  zone->transform()->SetLocalScale(Vec3(1));
  Step(s);
  EXPECT_EQ(s.TakeLog(), std::vector<std::string>{"Zone enter Rider"});
}

// A body's parts are moved from what the world kept when they only move with it, and
// every transform keeps its local matrix between its own writes. Either shortcut must
// give the very numbers of a part built where it stands: after each move a twin is
// added at the same pose, read from scratch, and must match to the last bit.
TEST(DirtyTracking, APartMovedWithItsBodyMatchesOneBuiltWhereItStands) {
  Scene s;
  engine::GameObject* carrier = s.Object("Carrier", {0.3f, 1.1f, -2.7f}, {0, 30, 0}, Vec3(1.3f));
  s.Body(carrier, false, true);
  const Vec3 boxSize(0.6f, 0.4f, 0.8f), boxCenter(0.05f, -0.1f, 0.2f);
  const Vec3 ballCenter(0, 0.1f, -0.05f);
  const float ballRadius = 0.35f;
  engine::GameObject* box = s.Object("Box", {0.1f, 0.7f, 0.2f}, {10, 20, 5}, Vec3(0.9f), carrier);
  s.Box(box, boxSize)->center = boxCenter;
  engine::GameObject* ball = s.Object("Ball", {-0.4f, 1.3f, 0}, Vec3(0), Vec3(1), carrier);
  s.Sphere(ball, ballRadius)->center = ballCenter;
  Step(s);

  engine::Transform* ct = carrier->transform();
  const std::pair<const char*, std::function<void()>> moves[] = {
      {"carrier runs", [&] { ct->SetPosition({0.3f, 1.1f, 0.213f}); }},
      {"carrier runs on", [&] { ct->SetPosition({0.31f, 1.1f, 3.977f}); }},
      {"carrier turns", [&] { ct->SetLocalEulerAngles({0, 41, 0}); }},
      {"carrier runs again", [&] { ct->SetPosition({-1.7f, 1.1f, 9.61f}); }},
      {"part moves itself", [&] { box->transform()->SetLocalPosition({0.1f, 1.7f, 0.2f}); }},
      {"carrier grows", [&] { ct->SetLocalScale(Vec3(1.7f)); }},
      {"part turns itself", [&] { box->transform()->SetLocalEulerAngles({0, 90, 0}); }},
      {"carrier runs last", [&] { ct->SetPosition({-1.7f, 1.1f, 17.3f}); }},
  };
  for (const auto& [what, move] : moves) {
    move();
    Step(s);
    for (engine::GameObject* part : {box, ball}) {
      const std::string where = std::string(what) + ", " + part->Name();
      engine::Transform* t = part->transform();
      engine::GameObject* twin = s.Object("Twin", {0, 0, 0}, Vec3(0), Vec3(1), carrier);
      twin->transform()->RestoreLocalPose(t->LocalPosition(), t->LocalRotation(), t->LocalScale());
      engine::Collider* copy;
      if (part == box) {
        copy = s.Box(twin, boxSize);
        copy->center = boxCenter;
      } else {
        copy = s.Sphere(twin, ballRadius);
        copy->center = ballCenter;
      }
      EXPECT_EQ(twin->transform()->LocalToWorld(), t->LocalToWorld()) << where;
      Step(s);  // the twin's shape is built at its first step
      auto* mine = part->GetComponent<engine::Collider>();
      engine::Bounds a = mine->WorldBounds(), b = copy->WorldBounds();
      EXPECT_EQ(a.center, b.center) << where;
      EXPECT_EQ(a.extents, b.extents) << where;
      engine::RaycastHit ha, hb;
      const Vec3 from = a.center + Vec3(0.01f, 3, 0.02f);
      ASSERT_TRUE(mine->Raycast(from, {0, -1, 0}, 10, &ha)) << where;
      ASSERT_TRUE(copy->Raycast(from, {0, -1, 0}, 10, &hb)) << where;
      EXPECT_EQ(ha.distance, hb.distance) << where;
      EXPECT_EQ(ha.normal, hb.normal) << where;
      s.world().Destroy(twin);
    }
  }
}

// A body that may not turn has no use for its parts' inertia, so none is worked out
// while it is frozen. A part changes shape meanwhile, its volume and so its mass share
// the same to the bit; once the body may turn again it must spin exactly as when the
// world re-reads everything every step, not with that part's inertia from before.
TEST(DirtyTracking, ABodyFreedToTurnSpinsAsItsPartsNowStand) {
  auto run = [](bool rereadAll) {
    Scene s;
    s.physics().rereadAll = rereadAll;
    s.Floor();
    engine::GameObject* body = s.Object("Body", {0, 1.2f, 0});
    engine::Rigidbody* rb = s.Body(body);
    engine::GameObject* a = s.Object("A", {0.5f, 0, 0}, Vec3(0), Vec3(1), body);
    engine::GameObject* b = s.Object("B", {-0.5f, 0.2f, 0}, Vec3(0), Vec3(1), body);
    s.Box(a, {1, 0.5f, 0.5f});
    engine::BoxCollider* reshaped = s.Box(b, {0.5f, 0.5f, 2});
    Step(s);
    auto freeze = [&](bool on) {
      rb->freezeRotationX = rb->freezeRotationY = rb->freezeRotationZ = on;
      rb->angularVelocity = {1, 2, 3};
    };
    freeze(true);
    Step(s);
    reshaped->size = {2, 0.5f, 0.5f};
    b->transform()->SetLocalPosition(b->transform()->LocalPosition());  // seen by the step
    Step(s);
    freeze(false);  // it lands turning, and the floor tips it by its inertia
    s.Seconds(1);
    return std::pair(body->transform()->Rotation(), rb->angularVelocity);
  };
  const auto kept = run(false), fresh = run(true);
  EXPECT_EQ(kept.first, fresh.first);
  EXPECT_EQ(kept.second, fresh.second);
  // It did turn, and not about a single axis.
  EXPECT_GT(std::abs(kept.first.x) + std::abs(kept.first.y), 0.1f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// After a change of parent or shown state, only the colliders that joined or left a
// body are read afresh. Parts handed from body to body, out into the world and back,
// hidden and shown, with changes that involve no collider in between, must play out
// to the bit as when every step forgets everything and claims and reads it all.
TEST(DirtyTracking, PartsChangingHandsPlayAsWhenAllIsClaimedAfresh) {
  auto run = [](bool rereadAll) {
    Scene s;
    s.physics().rereadAll = rereadAll;
    s.Floor();
    engine::GameObject* gate = s.Object("Gate", {6, 1, 0});
    s.Box(gate, {1, 2, 4}, true);
    s.Listen(gate);
    engine::GameObject* left = s.Object("Left", {-2, 2, 0});
    s.Body(left);
    engine::GameObject* right = s.Object("Right", {2, 2, 0});
    s.Body(right);
    engine::GameObject* carrier = s.Object("Carrier", {0, 0.5f, 3});
    s.Body(carrier, false, true);
    s.Box(carrier, {1, 1, 1});
    std::vector<engine::GameObject*> parts;
    for (int i = 0; i < 4; ++i) {
      engine::GameObject* p = s.Object("Part" + std::to_string(i), {0.4f * i - 0.6f, 0, 0},
                                       Vec3(0, 10.0f * i, 0), Vec3(1), i < 2 ? left : right);
      s.Box(p, {0.4f, 0.4f, 0.4f});
      parts.push_back(p);
    }
    engine::GameObject* loose = s.Object("Loose", {0, 0.25f, 2});
    s.Box(loose, {0.5f, 0.5f, 0.5f});
    // Objects with no collider anywhere under them (a score display's cells).
    engine::GameObject* display = s.Object("Display", {0, 5, 0});
    engine::GameObject* cell = s.Object("Cell", {0, 0, 0}, Vec3(0), Vec3(1), display);
    Step(s);

    auto to = [](engine::GameObject* o, engine::GameObject* parent) {
      o->transform()->SetParent(parent ? parent->transform() : nullptr, true);
    };
    const std::function<void()> changes[] = {
        [&] { to(cell, nullptr); },                      // no collider involved
        [&] { to(parts[1], right); },                    // from body to body
        [&] { to(parts[0], nullptr); },                  // out into the world, still
        [&] { to(loose, carrier); },                     // a still collider is carried
        [&] { carrier->transform()->SetPosition({6, 0.5f, 0}); },
        [&] { parts[2]->SetActive(false); },             // a part hidden
        [&] { to(cell, display), display->SetActive(false); },
        [&] { parts[2]->SetActive(true), to(parts[0], left); },
        [&] { right->SetActive(false); },                // a whole body hidden
        [&] { right->SetActive(true), to(loose, nullptr); },
        [&] { carrier->transform()->SetPosition({0, 0.5f, 3}); },
    };
    for (const auto& change : changes) {
      change();
      s.Seconds(0.25f);
    }
    std::vector<engine::Mat4> poses;
    for (engine::GameObject* o : {left, right, carrier, loose, parts[0], parts[1], parts[2], parts[3]})
      poses.push_back(o->transform()->LocalToWorld());
    return std::pair(poses, s.TakeLog());
  };
  const auto kept = run(false), fresh = run(true);
  EXPECT_EQ(kept.first, fresh.first);
  EXPECT_EQ(kept.second, fresh.second);
  // The carried collider came into the gate with its carrier; let go there, it is
  // still, and two still colliders never meet, so it leaves before the carrier does.
  EXPECT_EQ(kept.second, (std::vector<std::string>{"Gate enter Carrier", "Gate enter Loose",
                                                   "Gate exit Loose", "Gate exit Carrier"}));
}

}  // namespace
}  // namespace physics_test
