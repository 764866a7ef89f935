// Our physics step against Bullet's on the same colliders and bodies.
//
// A level is played with the bot until the character is halfway to the finish; the
// physics world is then taken as it stands (the track, the pieces lying ahead and in
// the stack, gates and frames, the character's body) and copied into a Bullet world:
// the same world shapes, masses, frozen rotation axes, velocities and layer matrix;
// triggers become objects without contact response. From there both worlds step
// alone, without the game, in batches of kSteps steps that start from that state
// again.
//
// How each side is set up, and why that is fair:
//  - ours: the world as the game leaves it, stepped with the game's fixed step and
//    no trigger sink (the calls would go to behaviours, which Bullet has not);
//  - Bullet: its usual dynamic tree broadphase, sequential impulse solver and default
//    collision configuration, one step per call (no substeps). Still colliders are
//    plain collision objects put to sleep (ISLAND_SLEEPING), which is what Bullet
//    does itself for every static body it is given: their boxes are then not
//    recomputed each step and they sit in the broadphase's fixed set. Pairs and
//    contacts are the same as with them awake, since a sleeping still object still
//    meets every awake body. Bodies never sleep (DISABLE_DEACTIVATION): ours has no
//    sleeping and the character never rests in play. Pairs of two still objects
//    are filtered out, as ours never makes them.
//  - what Bullet does not get: the trigger colliders carried by a body stay where
//    they were copied (ours moves them with the body each step), which, if anything,
//    flatters Bullet.
//
// BM_PhysicsStep/level:L/factor:F runs both on the level's run laid down F times
// (see bench_support.h), which is how the step cost is plotted against the collider
// count. Counters: ours_us and bullet_us per step, ratio = ours / Bullet, stacked =
// the pieces in the stack at the snapshot; the time column is our batch of kSteps
// steps.
#include "bench_support.h"

#include "game/luggage/stack.h"
#include "platform/physics/geometry.h"

#include <benchmark/benchmark.h>

#ifdef AR_WITH_BULLET
#include <btBulletDynamicsCommon.h>
#endif

#include <map>

namespace {

namespace bs = benchsupport;
using engine::Vec3;

constexpr int kSteps = 50;     // per batch; the time shown is a batch's
constexpr int kBatches = 400;
constexpr float kStep = 0.02f;

// A body's motion, to start each batch from the same state.
struct BodyState {
  engine::Rigidbody* rb;
  Vec3 position, velocity, angularVelocity;
  engine::Quat rotation;
};

// A level halfway through a bot run, and its physics as it stands there.
struct Scene {
  std::unique_ptr<engine::Engine> engine;
  std::vector<BodyState> bodies;
  std::vector<engine::Collider*> colliders;  // live and shown
  int stacked = 0;                           // pieces in the stack then

  void Restore() {
    for (auto& b : bodies) {
      b.rb->transform()->SetPosition(b.position);
      b.rb->transform()->SetRotation(b.rotation);
      b.rb->velocity = b.velocity;
      b.rb->angularVelocity = b.angularVelocity;
    }
  }
};

Scene MakeScene(const bs::fs::path& assets, int scene, float stopZ) {
  Scene s;
  s.engine = bs::MakeLevelEngine(assets, scene);
  app::Bot bot(*s.engine, "success", 1);
  for (int f = 0; f < 60 * 300; ++f) {
    bot.BeforeFrame();
    s.engine->Step(bs::kFrame);
    auto* player = s.engine->world().FindWithTag("Player");
    if (player && player->transform()->Position().z >= stopZ) break;
  }
  if (auto* stack = s.engine->world().FindByName("Stack"))
    if (auto* st = stack->GetComponent<game::Stack>()) s.stacked = st->Count();
  for (engine::GameObject* o : s.engine->world().Objects()) {
    if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
    for (auto& c : o->Components()) {
      if (c->IsDestroyed()) continue;
      if (auto* col = dynamic_cast<engine::Collider*>(c.get())) s.colliders.push_back(col);
      if (auto* rb = dynamic_cast<engine::Rigidbody*>(c.get()))
        s.bodies.push_back({rb, rb->transform()->Position(), rb->velocity, rb->angularVelocity,
                            rb->transform()->Rotation()});
    }
  }
  return s;
}

// Halfway to the finish of build scene `scene` of the real assets.
float HalfwayZ(int scene) {
  auto build = bs::ReadJsonFile(bs::Assets() / "build.json");
  auto level = bs::ReadJsonFile(bs::Assets() / build["scenes"][scene].get<std::string>());
  for (const auto& o : level["objects"])
    if (o.value("prefab", std::string()).find("finish.json") != std::string::npos)
      return o["position"][2].get<float>() * 0.5f;
  return 50;
}

#ifdef AR_WITH_BULLET

// The world shape of a live collider; false when it is scaled to zero or unknown.
bool WorldShape(const engine::Collider& c, engine::phys::Shape* s) {
  const auto& m = c.transform()->LocalToWorld();
  if (auto* b = dynamic_cast<const engine::BoxCollider*>(&c))
    return engine::phys::MakeBox(m, c.center, b->size, s);
  if (auto* p = dynamic_cast<const engine::SphereCollider*>(&c))
    return engine::phys::MakeSphere(m, c.center, p->radius, s);
  if (auto* k = dynamic_cast<const engine::CapsuleCollider*>(&c))
    return engine::phys::MakeCapsule(m, c.center, k->radius, k->height, k->direction, s);
  return false;
}

btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion Bt(engine::Quat q) { return {q.x, q.y, q.z, q.w}; }

// Bullet's twin of one of our world shapes, placed by `pose` (world frame).
std::unique_ptr<btCollisionShape> MakeBulletShape(const engine::phys::Shape& s, btTransform* pose) {
  using engine::phys::ShapeKind;
  pose->setIdentity();
  pose->setOrigin(Bt(s.center));
  if (s.kind == ShapeKind::Sphere) return std::make_unique<btSphereShape>(s.radius);
  if (s.kind == ShapeKind::Box) {
    const auto& a = s.axes;
    pose->setBasis(btMatrix3x3(a[0].x, a[1].x, a[2].x, a[0].y, a[1].y, a[2].y, a[0].z, a[1].z,
                               a[2].z));
    return std::make_unique<btBoxShape>(Bt(s.half));
  }
  Vec3 axis = s.p1 - s.p0;
  float len = glm::length(axis);
  if (len < 1e-6f) return std::make_unique<btSphereShape>(s.radius);
  Vec3 y = axis / len, x = engine::phys::Perpendicular(y), z = glm::cross(x, y);
  pose->setBasis(btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z));
  return std::make_unique<btCapsuleShape>(s.radius, len);
}

// Pairs as our layer matrix has them, and never two still objects.
struct LayerFilter : btOverlapFilterCallback {
  const engine::LayerMatrix* layers = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    auto* oa = static_cast<btCollisionObject*>(a->m_clientObject);
    auto* ob = static_cast<btCollisionObject*>(b->m_clientObject);
    if (oa->isStaticObject() && ob->isStaticObject()) return false;
    return layers->Collides(oa->getUserIndex(), ob->getUserIndex());
  }
};

class BulletWorld {
 public:
  explicit BulletWorld(const Scene& s) {
    dispatcher_ = std::make_unique<btCollisionDispatcher>(&config_);
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), &broadphase_,
                                                       &solver_, &config_);
    filter_.layers = &s.engine->physics().Layers();
    world_->getPairCache()->setOverlapFilterCallback(&filter_);
    world_->setGravity(Bt(s.engine->physics().gravity));
    world_->setForceUpdateAllAabbs(false);
    // Each body gets a compound of the colliders it carries (nearest body up).
    std::map<const engine::Rigidbody*, std::vector<const engine::Collider*>> carried;
    for (const engine::Collider* c : s.colliders) {
      engine::Rigidbody* rb = c->AttachedRigidbody();
      bool shown = rb && !rb->IsDestroyed() && rb->gameObject()->ActiveInHierarchy();
      if (shown && !c->isTrigger)
        carried[rb].push_back(c);
      else
        AddStill(*c, shown);
    }
    for (const BodyState& b : s.bodies) AddBody(b, carried[b.rb]);
  }

  void Restore() {
    for (auto& [body, state] : start_) {
      body->setWorldTransform(state.pose);
      body->setLinearVelocity(state.v);
      body->setAngularVelocity(state.w);
      body->clearForces();
    }
  }
  void Step() { world_->stepSimulation(kStep, 0, kStep); }
  int ObjectCount() const { return world_->getNumCollisionObjects(); }

 private:
  struct Start {
    btTransform pose;
    btVector3 v, w;
  };

  btCollisionShape* Keep(std::unique_ptr<btCollisionShape> shape) {
    shapes_.push_back(std::move(shape));
    return shapes_.back().get();
  }

  // A still collider, or a trigger (of a body or not): no contact response.
  void AddStill(const engine::Collider& c, bool onBody) {
    engine::phys::Shape shape;
    if (!WorldShape(c, &shape)) return;
    btTransform pose;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(Keep(MakeBulletShape(shape, &pose)));
    obj->setWorldTransform(pose);
    obj->setUserIndex(c.gameObject()->Layer());
    int flags = obj->getCollisionFlags();
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (onBody) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    obj->setCollisionFlags(flags);
    // A still object sleeps, as Bullet puts every static body it is given to sleep;
    // a body's trigger stays awake.
    obj->setActivationState(onBody ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    world_->addCollisionObject(obj.get());
    objects_.push_back(std::move(obj));
  }

  void AddBody(const BodyState& b, const std::vector<const engine::Collider*>& parts) {
    btTransform bodyPose(Bt(b.rotation), Bt(b.position));
    auto compound = std::make_unique<btCompoundShape>();
    for (const engine::Collider* c : parts) {
      engine::phys::Shape shape;
      if (!WorldShape(*c, &shape)) continue;
      btTransform pose;
      btCollisionShape* child = Keep(MakeBulletShape(shape, &pose));
      compound->addChildShape(bodyPose.inverse() * pose, child);
    }
    if (compound->getNumChildShapes() == 0) return;
    const bool kinematic = b.rb->isKinematic;
    const float mass = kinematic ? 0.0f : b.rb->EffectiveMass();
    btVector3 inertia(0, 0, 0);
    if (!kinematic) compound->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, Keep(std::move(compound)),
                                                  inertia);
    info.m_startWorldTransform = bodyPose;
    info.m_friction = 0.6f;
    info.m_restitution = 0.1f;
    auto body = std::make_unique<btRigidBody>(info);
    body->setUserIndex(b.rb->gameObject()->Layer());
    if (kinematic)
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setAngularFactor(btVector3(b.rb->freezeRotationX ? 0 : 1, b.rb->freezeRotationY ? 0 : 1,
                                     b.rb->freezeRotationZ ? 0 : 1));
    if (!b.rb->useGravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setActivationState(DISABLE_DEACTIVATION);
    body->setLinearVelocity(Bt(b.velocity));
    body->setAngularVelocity(Bt(b.angularVelocity));
    world_->addRigidBody(body.get());
    if (!b.rb->useGravity) body->setGravity(btVector3(0, 0, 0));
    start_.emplace_back(body.get(), Start{bodyPose, Bt(b.velocity), Bt(b.angularVelocity)});
    objects_.push_back(std::move(body));
  }

  btDefaultCollisionConfiguration config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  LayerFilter filter_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
  std::vector<std::pair<btRigidBody*, Start>> start_;

 public:
  ~BulletWorld() {
    for (auto& o : objects_) world_->removeCollisionObject(o.get());
  }
};

#endif  // AR_WITH_BULLET

template <class F>
double TimeBatch(F&& step) {
  auto t0 = bs::Clock::now();
  for (int i = 0; i < kSteps; ++i) step();
  return bs::Seconds(bs::Clock::now() - t0);
}

void BM_PhysicsStep(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const int factor = static_cast<int>(state.range(1));
  Scene scene;
  try {
    scene = MakeScene(bs::ScaledAssets(bs::Assets(), level, factor), 1, HalfwayZ(level));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  engine::PhysicsWorld& physics = scene.engine->physics();
  const engine::TriggerSink none;
#ifdef AR_WITH_BULLET
  BulletWorld bullet(scene);
  double bulletTime = 0;
#endif
  double ours = 0;
  for (auto _ : state) {
    scene.Restore();
    double t = TimeBatch([&] { physics.Step(kStep, none); });
    ours += t;
    state.SetIterationTime(t);
#ifdef AR_WITH_BULLET
    bullet.Restore();
    bulletTime += TimeBatch([&] { bullet.Step(); });
#endif
  }
  const double steps = static_cast<double>(state.iterations()) * kSteps;
  state.counters["colliders"] = physics.ColliderCount();
  state.counters["bodies"] = physics.BodyCount();
  state.counters["stacked"] = scene.stacked;
  state.counters["ours_us"] = ours / steps * 1e6;
#ifdef AR_WITH_BULLET
  state.counters["bullet_us"] = bulletTime / steps * 1e6;
  state.counters["bullet_objects"] = bullet.ObjectCount();
  state.counters["ratio"] = ours / bulletTime;
#endif
}

void Register() {
  const int levels = bs::LevelCount(bs::Assets());
  auto* b = benchmark::RegisterBenchmark("BM_PhysicsStep", BM_PhysicsStep);
  b->ArgNames({"level", "factor"})->UseManualTime()->Iterations(kBatches);
  b->Unit(benchmark::kMicrosecond);
  for (int level = 1; level <= levels; ++level) b->Args({level, 1});
  for (int factor : {2, 4, 8, 16, 32}) b->Args({levels, factor});
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  benchsupport::RemoveScaledAssets();
  return 0;
}
