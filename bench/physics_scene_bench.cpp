// One physics step of a level-sized scene, for our physics layer and, when built
// with AR_WITH_BULLET (and Bullet's include path and libraries), for Bullet on the
// same scene in the same run.
//
// The scene: a track of platform boxes with luggage-sized boxes along its sides
// (500 still boxes in all, or 2,000 or 10,000 for the scaling figures), 50 trigger
// volumes across the track, a character capsule with frozen rotation driven at 12
// units per second with some steering, and 20 thrown pieces tumbling near it (thrown
// again every 3 s, so they never all settle). Each step also casts the character's
// four short radar rays. The layers collide as the game's do (the character meets
// neither lying nor thrown luggage, thrown pieces not each other).
//
// How each side is set up, and why that is fair: ours is the game's physics world as
// the game uses it; Bullet gets its usual dynamic tree broadphase, sequential impulse
// solver, default collision configuration and sleeping of resting bodies, one step
// per call. Its still boxes are plain collision objects put to sleep
// (ISLAND_SLEEPING), as Bullet does itself for static bodies, so that their boxes are
// not recomputed each step; its triggers are objects without contact response whose
// overlaps are read from the manifolds, as a trigger system on Bullet does. The
// character never sleeps on either side. The pair filters match our layer matrix.
#include "platform/loop/loop.h"
#include "platform/physics/physics.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#ifdef AR_WITH_BULLET
#include <btBulletDynamicsCommon.h>

#include <memory>
#endif

namespace {

using engine::Vec3;

constexpr float kStep = 0.02f;
constexpr int kBatch = 50;  // steps per timed batch
constexpr int kThrown = 20, kTriggers = 50, kReset = 150;
enum Layer { kPlayer = 6, kOwnerless = 7, kLost = 9, kTrigger = 11, kTrack = 12 };

struct StillBox {
  Vec3 center, size;
  float yaw;
  int layer;
};

// The same layout for both engines.
struct Layout {
  std::vector<StillBox> still;
  std::vector<StillBox> triggers;
  explicit Layout(int count) {
    int platforms = count / 5;
    for (int i = 0; i < platforms; ++i)
      still.push_back({{0, -0.5f, 2.0f + 4 * i}, {6, 1, 4}, 0, kTrack});
    int pieces = count - platforms;
    float length = 4.0f * platforms;
    for (int i = 0; i < pieces; ++i) {
      float side = (i % 4 < 2 ? -1.0f : 1.0f) * (i % 2 ? 4.5f : 6.0f);
      still.push_back({{side, 0.25f, length * i / pieces}, {0.6f, 0.5f, 0.6f}, 15.0f * (i % 7),
                       kOwnerless});
    }
    for (int i = 0; i < kTriggers; ++i)
      triggers.push_back({{0, 1.5f, 10.0f + 8 * i}, {6, 3, 0.5f}, 0, kTrigger});
  }
};

Vec3 ThrowPosition(int i) { return {-2 + 0.2f * i, 1.5f + 0.1f * i, 1 + 0.3f * i}; }
float Steer(int step) { return 3.0f * std::sin(step * 0.05f); }
const Vec3 kRayDirections[4] = {{0, 0, 1}, {-1, 0, 1}, {1, 0, 1}, {0, 0, 1}};

struct OurScene {
  engine::Engine engine;
  engine::Rigidbody* runner = nullptr;
  std::vector<engine::Rigidbody*> thrown;
  long calls = 0;
  engine::TriggerSink sink = [this](engine::Collider&, engine::Collider&, bool) { ++calls; };
  int step = 0;

  explicit OurScene(int count) {
    Layout layout(count);
    engine::World& w = engine.world();
    engine::LayerMatrix& m = engine.physics().Layers();
    m.Set(kPlayer, kOwnerless, false);
    m.Set(kPlayer, kLost, false);
    m.Set(kLost, kLost, false);
    auto still = [&](const StillBox& b, bool trigger) {
      engine::GameObject* o = w.CreateObject("Still");
      o->SetLayer(b.layer);
      o->transform()->SetPosition(b.center);
      o->transform()->SetEulerAngles({0, b.yaw, 0});
      auto* c = o->AddComponent<engine::BoxCollider>();
      c->size = b.size;
      c->isTrigger = trigger;
    };
    for (const StillBox& b : layout.still) still(b, false);
    for (const StillBox& b : layout.triggers) still(b, true);
    engine::GameObject* r = w.CreateObject("Runner");
    r->SetLayer(kPlayer);
    r->transform()->SetPosition({0, 1, 0});
    r->AddComponent<engine::CapsuleCollider>();
    runner = r->AddComponent<engine::Rigidbody>();
    runner->freezeRotationX = runner->freezeRotationY = runner->freezeRotationZ = true;
    for (int i = 0; i < kThrown; ++i) {
      engine::GameObject* p = w.CreateObject("Piece");
      p->SetLayer(kLost);
      p->AddComponent<engine::BoxCollider>()->size = {0.6f, 0.5f, 0.6f};
      thrown.push_back(p->AddComponent<engine::Rigidbody>());
      thrown.back()->mass = 0;
    }
    Throw();
  }
  void Throw() {
    runner->SetPosition({0, 1, 0});
    for (int i = 0; i < kThrown; ++i) {
      thrown[i]->SetPosition(ThrowPosition(i));
      thrown[i]->transform()->SetRotation(engine::Quat(1, 0, 0, 0));
      thrown[i]->velocity = {0, 3, 0};
      thrown[i]->angularVelocity = {-10, 0, 0};
    }
  }
  void Step() {
    if (++step % kReset == 0) Throw();
    runner->velocity.x = Steer(step);
    runner->velocity.z = 12;
    engine.physics().Step(kStep, sink);
    Vec3 origin = runner->Position() + Vec3(0, 0.1f, 0);
    for (Vec3 d : kRayDirections) {
      engine::RaycastHit hit;
      benchmark::DoNotOptimize(engine.physics().Raycast(origin, d, 1, 1u << kOwnerless, &hit));
    }
  }
};


#ifdef AR_WITH_BULLET

btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }

// Bullet's twin: still boxes and trigger volumes (objects without contact response,
// whose overlaps are read from the contact manifolds after the step, as a trigger
// system on Bullet does), the capsule and the pieces as rigid bodies.
struct BulletScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<btMotionState>> motions;
  btRigidBody* runner = nullptr;
  std::vector<btRigidBody*> thrown;
  long overlaps = 0;
  int step = 0;

  static int Group(int layer) { return 1 << layer; }
  static int Mask(int layer) {
    int mask = ~0;
    if (layer == kPlayer) mask &= ~(Group(kOwnerless) | Group(kLost));
    if (layer == kOwnerless) mask &= ~Group(kPlayer);
    if (layer == kLost) mask &= ~(Group(kLost) | Group(kPlayer));
    return mask;
  }

  explicit BulletScene(int count) {
    world.setGravity({0, -9.81f, 0});
    world.setForceUpdateAllAabbs(false);
    Layout layout(count);
    auto still = [&](const StillBox& b, bool trigger) {
      shapes.push_back(std::make_unique<btBoxShape>(Bt(b.size * 0.5f)));
      auto o = std::make_unique<btCollisionObject>();
      btTransform t;
      t.setIdentity();
      t.setOrigin(Bt(b.center));
      t.setRotation(btQuaternion(btVector3(0, 1, 0), b.yaw * engine::kDeg2Rad));
      o->setWorldTransform(t);
      o->setCollisionShape(shapes.back().get());
      if (trigger)
        o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      o->setActivationState(ISLAND_SLEEPING);  // still: no box refresh, no island work
      world.addCollisionObject(o.get(), Group(b.layer), Mask(b.layer));
      objects.push_back(std::move(o));
    };
    for (const StillBox& b : layout.still) still(b, false);
    for (const StillBox& b : layout.triggers) still(b, true);
    shapes.push_back(std::make_unique<btCapsuleShape>(0.5f, 1.0f));
    runner = Body(shapes.back().get(), 1, kPlayer);
    runner->setAngularFactor(0);
    runner->setActivationState(DISABLE_DEACTIVATION);
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.3f, 0.25f, 0.3f)));
    for (int i = 0; i < kThrown; ++i) thrown.push_back(Body(shapes.back().get(), 1, kLost));
    Throw();
  }
  btRigidBody* Body(btCollisionShape* shape, float mass, int layer) {
    btVector3 inertia;
    shape->calculateLocalInertia(mass, inertia);
    motions.push_back(std::make_unique<btDefaultMotionState>());
    auto body = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(mass, motions.back().get(), shape, inertia));
    btRigidBody* raw = body.get();
    world.addRigidBody(raw, Group(layer), Mask(layer));
    objects.push_back(std::move(body));
    return raw;
  }
  static void Place(btRigidBody* b, Vec3 p, btVector3 v, btVector3 w) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(Bt(p));
    b->setWorldTransform(t);
    b->getMotionState()->setWorldTransform(t);
    b->setLinearVelocity(v);
    b->setAngularVelocity(w);
    b->activate(true);
  }
  void Throw() {
    Place(runner, {0, 1, 0}, {0, 0, 12}, {0, 0, 0});
    for (int i = 0; i < kThrown; ++i) Place(thrown[i], ThrowPosition(i), {0, 3, 0}, {-10, 0, 0});
  }
  void Step() {
    if (++step % kReset == 0) Throw();
    btVector3 v = runner->getLinearVelocity();
    runner->setLinearVelocity({Steer(step), v.y(), 12});
    world.stepSimulation(kStep, 0, kStep);
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      bool trigger = (m->getBody0()->getCollisionFlags() | m->getBody1()->getCollisionFlags()) &
                     btCollisionObject::CF_NO_CONTACT_RESPONSE;
      if (trigger && m->getNumContacts() > 0) ++overlaps;
    }
    btVector3 origin = runner->getWorldTransform().getOrigin() + btVector3(0, 0.1f, 0);
    for (Vec3 d : kRayDirections) {
      btVector3 to = origin + Bt(glm::normalize(d));
      btCollisionWorld::ClosestRayResultCallback cb(origin, to);
      cb.m_collisionFilterGroup = Group(kPlayer);
      cb.m_collisionFilterMask = Group(kOwnerless);
      world.rayTest(origin, to, cb);
      benchmark::DoNotOptimize(cb.hasHit());
    }
  }
};

#endif

template <class F>
double TimeBatch(F&& step) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kBatch; ++i) step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Both scenes in one run, batch for batch, so that the ratio is taken under the same
// load on a shared machine. The time column is our batch of kBatch steps.
void BM_SceneStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  OurScene ours(count);
  for (int i = 0; i < 10; ++i) ours.Step();
  double oursTime = 0;
#ifdef AR_WITH_BULLET
  BulletScene bullet(count);
  for (int i = 0; i < 10; ++i) bullet.Step();
  double bulletTime = 0;
#endif
  for (auto _ : state) {
    double t = TimeBatch([&] { ours.Step(); });
    oursTime += t;
    state.SetIterationTime(t);
#ifdef AR_WITH_BULLET
    bulletTime += TimeBatch([&] { bullet.Step(); });
#endif
  }
  const double steps = static_cast<double>(state.iterations()) * kBatch;
  state.counters["colliders"] = ours.engine.physics().ColliderCount();
  state.counters["ours_us"] = oursTime / steps * 1e6;
#ifdef AR_WITH_BULLET
  state.counters["bullet_us"] = bulletTime / steps * 1e6;
  state.counters["ratio"] = oursTime / bulletTime;
#endif
}
BENCHMARK(BM_SceneStep)
    ->ArgName("boxes")
    ->Arg(500)
    ->Arg(2000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
