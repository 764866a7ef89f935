// Bodies over time: standing and running on the track, thrown pieces landing,
// fast bodies, mass, frozen rotation, compounds and repeatability.
#include "physics_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace physics_test {
namespace {

using engine::GameObject;
using engine::Rigidbody;

// The character: a capsule of radius 0.5 and height 2 with every rotation frozen,
// standing on a track of three boxes laid end to end (top at y = 0).
struct Track {
  Track() {
    for (int i = 0; i < 3; ++i) {
      GameObject* part = s.Object("Platform", {0, -0.5f, 60.0f * i + 25});
      s.Box(part, {6, 1, 60});
    }
    runner = s.Object("Runner", {0, 1, 0});
    s.Capsule(runner, 0.5f, 2);
    body = s.Body(runner);
    body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    drive = runner->AddComponent<Drive>();
    drive->body = body;
  }
  float Y() const { return runner->transform()->Position().y; }
  Scene s;
  GameObject* runner;
  Rigidbody* body;
  Drive* drive;
};

TEST(PhysicsMotion, CharacterStandsStillOnTheTrack) {
  Track t;
  t.s.Seconds(0.5f);
  float lo = t.Y(), hi = t.Y();
  for (int i = 0; i < 600; ++i) {
    t.s.Frames(1);
    lo = std::min(lo, t.Y());
    hi = std::max(hi, t.Y());
  }
  EXPECT_LT(hi - lo, 1e-3f);
  EXPECT_NEAR(t.Y(), 1, 0.01f);
  EXPECT_EQ(t.runner->transform()->Rotation(), engine::Quat(1, 0, 0, 0));
}

TEST(PhysicsMotion, CharacterRunsAlongTheTopWithVelocitySetEveryStep) {
  Track t;
  t.s.Seconds(0.5f);
  float rest = t.Y();
  struct Leg {
    float vx, vz, seconds;
  } legs[] = {{0, 12, 2}, {4, 12, 0.5f}, {-4, 20, 1}, {4, 20, 0.5f}, {0, 20, 2}};
  float lo = rest, hi = rest;
  for (const Leg& leg : legs) {
    t.drive->vx = leg.vx;
    t.drive->vz = leg.vz;
    float z0 = t.runner->transform()->Position().z;
    for (int i = 0; i < static_cast<int>(leg.seconds * 60); ++i) {
      t.s.Frames(1);
      lo = std::min(lo, t.Y());
      hi = std::max(hi, t.Y());
    }
    // Friction takes a little of the speed each step before the next write.
    float run = t.runner->transform()->Position().z - z0;
    EXPECT_GT(run, leg.vz * leg.seconds * 0.97f);
    EXPECT_LT(run, leg.vz * leg.seconds * 1.01f);
  }
  // Over the seams between the platforms and all the way: on top, no hops.
  EXPECT_LT(hi - lo, 2e-3f);
  EXPECT_GT(t.runner->transform()->Position().z, 95);
  EXPECT_NEAR(t.runner->transform()->Position().x, 0, 0.1f);
  EXPECT_EQ(t.runner->transform()->Rotation(), engine::Quat(1, 0, 0, 0));
}

TEST(PhysicsMotion, ThrownPieceLandsTumblesAndRests) {
  // A lost piece: given a body with mass 0, a hop of 3 and a spin of -10 about x.
  struct Throw {
    Vec3 start, euler, size;
  } throws[] = {
      {{0, 2, 0}, {0, 0, 0}, {0.8f, 0.5f, 0.6f}},
      {{0, 3.5f, 0}, {0, 30, 0}, {0.6f, 0.4f, 0.8f}},
      {{1, 1, 0}, {10, 0, 5}, {0.5f, 0.5f, 0.5f}},
  };
  for (const Throw& th : throws) {
    SCOPED_TRACE(th.start.y);
    Scene s;
    s.Floor();
    GameObject* piece = s.Object("Piece", th.start, th.euler);
    engine::BoxCollider* box = s.Box(piece, th.size);
    s.Frames(1);
    Rigidbody* rb = s.Body(piece);
    rb->AddAngularVelocityChange({-10, 0, 0});
    rb->AddVelocityChange({0, 3, 0});
    rb->mass = 0;
    float lowest = 1e9f;
    for (int i = 0; i < 180; ++i) {
      s.Frames(1);
      lowest = std::min(lowest, box->WorldBounds().Min().y);
    }
    EXPECT_GT(lowest, -0.03f);  // never through the ground
    EXPECT_LT(glm::length(rb->velocity), 0.02f);
    EXPECT_LT(glm::length(rb->angularVelocity), 0.05f);
    EXPECT_NEAR(box->WorldBounds().Min().y, 0, 0.01f);
    // At rest it lies on a face.
    float h = box->WorldBounds().Size().y;
    EXPECT_TRUE(std::fabs(h - th.size.x) < 0.01f || std::fabs(h - th.size.y) < 0.01f ||
                std::fabs(h - th.size.z) < 0.01f)
        << h;
  }
}

TEST(PhysicsMotion, FastBodiesDoNotPassThroughThinBoxes) {
  struct Case {
    const char* what;
    int shape;  // 0 sphere, 1 box, 2 capsule
    Vec3 velocity;
    bool frozen = false;  // may not turn, as the character carrying its stack
  } cases[] = {
      {"sphere down", 0, {0, -80, 0}},   {"box down", 1, {0, -80, 0}},
      {"capsule down", 2, {0, -80, 0}},  {"sphere sideways", 0, {80, 0, 0}},
      {"box sideways", 1, {80, 0, 0}},   {"capsule sideways", 2, {80, -5, 0}},
      {"box slanted", 1, {60, -50, 0}},
      // Just under the speed at which the centre is swept: the contacts alone hold.
      {"sphere at medium speed", 0, {18, 0, 0}}, {"box at medium speed", 1, {0, -14, 0}},
      {"capsule at medium speed", 2, {14, -14, 0}},
      {"box that may not turn, sideways", 1, {80, 0, 0}, true},
      {"box that may not turn, slanted", 1, {60, -50, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    GameObject* floor = s.Object("Floor", {0, -0.1f, 0});
    s.Box(floor, {40, 0.2f, 40});
    GameObject* wall = s.Object("Wall", {4.1f, 2, 0});
    s.Box(wall, {0.2f, 4, 40});
    GameObject* thing = s.Object("Thing", {0, 3, 0});
    engine::Collider* col = nullptr;
    if (c.shape == 0) col = s.Sphere(thing, 0.25f);
    else if (c.shape == 1) col = s.Box(thing, Vec3(0.4f));
    else col = s.Capsule(thing, 0.2f, 0.8f);
    Rigidbody* rb = s.Body(thing);
    rb->velocity = c.velocity;
    rb->freezeRotationX = rb->freezeRotationY = rb->freezeRotationZ = c.frozen;
    for (int i = 0; i < 90; ++i) {
      s.Frames(1);
      engine::Bounds b = col->WorldBounds();
      ASSERT_GT(b.Min().y, -0.05f) << "frame " << i;
      ASSERT_LT(b.Max().x, 4.05f) << "frame " << i;
    }
  }
}

// A fast column whose pieces' paths are looked at together: only its top piece meets a
// thin beam, which must stop the whole column all the same.
TEST(PhysicsMotion, AFastColumnStopsAtABeamOnlyItsTopPieceMeets) {
  Scene s;
  GameObject* beam = s.Object("Beam", {4.1f, 4, 0});
  s.Box(beam, {0.2f, 0.4f, 40});
  GameObject* column = s.Object("Column", {0, 2.5f, 0});
  Rigidbody* rb = s.Body(column, false);
  rb->freezeRotationX = rb->freezeRotationY = rb->freezeRotationZ = true;
  engine::Collider* top = nullptr;
  for (int i = 0; i < 4; ++i)
    top = s.Box(s.Object("Piece", {0, 0.5f * i, 0}, Vec3(0), Vec3(1), column), Vec3(0.4f));
  rb->velocity = {80, 0, 0};
  for (int i = 0; i < 90; ++i) {
    s.Frames(1);
    ASSERT_LT(top->WorldBounds().Max().x, 4.05f) << "frame " << i;
  }
}

// Runs a scene of tumbling pieces and a running character for 1000 steps and returns
// every pose, as raw floats.
std::vector<float> RunPile() {
  Track t;
  t.drive->vz = 12;
  t.drive->vx = 2;
  std::vector<GameObject*> pieces;
  for (int i = 0; i < 8; ++i) {
    GameObject* p = t.s.Object("Piece", {0.3f * i - 1, 1.5f + 0.6f * i, 3.0f + 0.7f * i},
                               {7.0f * i, 11.0f * i, 0});
    t.s.Box(p, {0.6f, 0.4f, 0.5f});
    Rigidbody* rb = t.s.Body(p);
    rb->mass = i % 2 ? 0 : 2;
    rb->AddAngularVelocityChange({-10, 0.5f * i, 0});
    rb->AddVelocityChange({0, 3, 0});
    pieces.push_back(p);
  }
  t.s.engine.Step(0.02f);
  for (int i = 0; i < 999; ++i) t.s.engine.Step(0.02f);
  std::vector<float> out;
  pieces.push_back(t.runner);
  for (GameObject* p : pieces) {
    Vec3 pos = p->transform()->Position();
    engine::Quat q = p->transform()->Rotation();
    out.insert(out.end(), {pos.x, pos.y, pos.z, q.w, q.x, q.y, q.z});
  }
  return out;
}

TEST(PhysicsMotion, SameSceneAndInputsRepeatBitForBit) {
  std::vector<float> a = RunPile(), b = RunPile();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST(PhysicsMotion, MassOnlyMattersBetweenBodies) {
  Scene s;
  GameObject* a = s.Object("A", {0, 10, 0});
  GameObject* b = s.Object("B", {3, 10, 0});
  s.Box(a, Vec3(1));
  s.Box(b, Vec3(1));
  Rigidbody* ra = s.Body(a);
  Rigidbody* rb = s.Body(b);
  ra->mass = 0;
  rb->mass = 50;
  EXPECT_EQ(ra->EffectiveMass(), Rigidbody::kMinMass);
  EXPECT_EQ(rb->EffectiveMass(), 50);
  for (Rigidbody* r : {ra, rb}) {
    r->AddVelocityChange({1, 2, 0});
    r->AddAngularVelocityChange({0, 0, 3});
  }
  EXPECT_EQ(ra->velocity, rb->velocity);
  s.Seconds(0.5f);
  // Free fall and spin are the same for any mass.
  EXPECT_FLOAT_EQ(a->transform()->Position().y, b->transform()->Position().y);
  EXPECT_FLOAT_EQ(a->transform()->Position().x + 3, b->transform()->Position().x);
  EXPECT_GT(std::fabs(ra->angularVelocity.z), 2.9f);
  EXPECT_NEAR(a->transform()->Position().y, 10 + 2 * 0.5f - 0.5f * 9.81f * 0.25f, 0.06f);
}

TEST(PhysicsMotion, PositionWritesMoveTheBodyAtOnce) {
  Scene s;
  s.Floor();
  GameObject* o = s.Object("Crate", {0, 0.5f, 0});
  s.Box(o, Vec3(1));
  Rigidbody* rb = s.Body(o);
  s.Seconds(0.5f);
  rb->SetPosition({5, 4, 1});
  EXPECT_EQ(rb->Position(), Vec3(5, 4, 1));
  // Between steps the pose reads one step behind the simulation (frames of one step
  // each are exactly at a step): first where it was put, then one step of falling.
  s.engine.Step(0.02f);
  EXPECT_EQ(o->transform()->Position(), Vec3(5, 4, 1));
  s.engine.Step(0.02f);
  EXPECT_NEAR(o->transform()->Position().x, 5, 1e-5f);
  EXPECT_NEAR(o->transform()->Position().y, 4 - 9.81f * 0.02f * 0.02f, 1e-4f);
  // Clamping x between steps, as the steering border does: the body carries on
  // from the clamped place.
  o->transform()->SetPosition({-2, 0.5f, 1});
  s.engine.Step(0.02f);
  EXPECT_NEAR(o->transform()->Position().x, -2, 1e-4f);
  s.Seconds(1);
  EXPECT_NEAR(o->transform()->Position().y, 0.5f, 0.01f);
}

TEST(PhysicsMotion, CompoundBodyRestsOnItsChildCollider) {
  Scene s;
  s.Floor();
  // The body's own object has no collider; a child box hangs one unit below, and a
  // grandchild with its own body is not part of it.
  GameObject* root = s.Object("Cart", {0, 3, 0});
  Rigidbody* rb = s.Body(root);
  rb->freezeRotationX = rb->freezeRotationZ = true;
  GameObject* wheel = s.Object("Wheel", {0, -1, 0}, Vec3(0), Vec3(1), root);
  s.Box(wheel, {1, 0.5f, 1});
  GameObject* rider = s.Object("Rider", {0, 4, 0}, Vec3(0), Vec3(1), wheel);
  s.Sphere(rider, 0.25f);
  s.Body(rider, false);
  s.Seconds(2);
  EXPECT_NEAR(root->transform()->Position().y, 1.25f, 0.01f);
  EXPECT_NEAR(rb->velocity.y, 0, 0.01f);
  // The rider kept its own (gravity-free) body and stays up in the air.
  EXPECT_NEAR(rider->transform()->Position().y, 6, 0.01f);
  EXPECT_EQ(rider->GetComponent<engine::SphereCollider>()->AttachedRigidbody(),
            rider->GetComponent<Rigidbody>());
}

TEST(PhysicsMotion, KinematicBodyPushesAndIsNotPushed) {
  Scene s;
  s.Floor();
  GameObject* pusher = s.Object("Pusher", {-2, 0.5f, 0});
  s.Box(pusher, Vec3(1));
  s.Body(pusher, false, true);
  GameObject* crate = s.Object("Crate", {0, 0.5f, 0});
  s.Box(crate, Vec3(1));
  s.Body(crate);
  for (int i = 0; i < 60; ++i) {
    pusher->transform()->SetPosition({-2 + i * 0.05f, 0.5f, 0});
    s.Frames(1);
  }
  float pusherX = pusher->transform()->Position().x;
  EXPECT_FLOAT_EQ(pusherX, -2 + 59 * 0.05f);
  // Pushed ahead; the pusher jumps into it between steps, so it may sink in a little.
  float crateX = crate->transform()->Position().x;
  EXPECT_GT(crateX, pusherX + 0.85f);
  EXPECT_NEAR(crate->transform()->Position().y, 0.5f, 0.02f);
  // A teleport into the crate pushes it out but does not fling it.
  pusher->transform()->SetPosition({crateX - 5, 0.5f, 0});
  s.Frames(3);
  pusher->transform()->SetPosition({crateX - 0.8f, 0.5f, 0});
  s.Frames(1);
  EXPECT_LT(glm::length(crate->GetComponent<Rigidbody>()->velocity), 2.0f);
}

}  // namespace
}  // namespace physics_test
