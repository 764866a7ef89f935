// A tiny scene builder for the physics tests: an engine, objects with colliders and
// bodies made in code, a behaviour that logs trigger calls, and frame stepping.
#pragma once

#include "platform/loop/loop.h"
#include "platform/physics/physics.h"

#include <string>
#include <vector>

namespace physics_test {

using engine::Vec3;

// Builds small physics scenes in code and steps them by a fixed frame time, so tests repeat the
// same sequence of steps. Scene owns the engine and a text log; its helpers create objects, attach
// colliders and bodies, and return them for further changes. Trigger callbacks on listening
// objects append to that log during stepping, and the test then takes the entries out.
inline constexpr float kFrame = 1.0f / 60.0f;

// Logs "self enter other" / "self exit other".
class TriggerLog : public engine::Behaviour {
  ENGINE_COMPONENT(TriggerLog)
  std::vector<std::string>* log = nullptr;
  void OnTriggerEnter(engine::Collider& other) override { Add("enter", other); }
  void OnTriggerExit(engine::Collider& other) override { Add("exit", other); }

 private:
  void Add(const char* what, engine::Collider& other) {
    // Entries read like "Player enter Zone". Nothing is recorded until Scene::Listen has set the
    // pointer.
    if (log) log->push_back(gameObject()->Name() + " " + what + " " + other.gameObject()->Name());
  }
};

// Sets a body's x and z velocity every physics step, as the character's movement does.
class Drive : public engine::Behaviour {
  ENGINE_COMPONENT(Drive)
  engine::Rigidbody* body = nullptr;
  float vx = 0, vz = 0;
  // Leaves velocity.y alone, so falling goes on undisturbed. The body must be set before the first
  // step, as it is used unchecked.
  void FixedUpdate() override {
    body->velocity.x = vx;
    body->velocity.z = vz;
  }
};

class Scene {
 public:
  engine::Engine engine;
  std::vector<std::string> log;

  engine::World& world() { return engine.world(); }
  engine::PhysicsWorld& physics() { return engine.physics(); }

  // Position, angles and scale are local, so with a parent they are relative to it.
  engine::GameObject* Object(const std::string& name, Vec3 pos, Vec3 euler = Vec3(0),
                             Vec3 scale = Vec3(1), engine::GameObject* parent = nullptr) {
    engine::GameObject* o = world().CreateObject(name, parent ? parent->transform() : nullptr);
    o->transform()->SetLocalPosition(pos);
    o->transform()->SetLocalEulerAngles(euler);
    o->transform()->SetLocalScale(scale);
    return o;
  }
  engine::BoxCollider* Box(engine::GameObject* o, Vec3 size, bool trigger = false) {
    auto* c = o->AddComponent<engine::BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return c;
  }
  engine::SphereCollider* Sphere(engine::GameObject* o, float radius, bool trigger = false) {
    auto* c = o->AddComponent<engine::SphereCollider>();
    c->radius = radius;
    c->isTrigger = trigger;
    return c;
  }
  engine::CapsuleCollider* Capsule(engine::GameObject* o, float radius, float height,
                                   int direction = 1, bool trigger = false) {
    auto* c = o->AddComponent<engine::CapsuleCollider>();
    c->radius = radius;
    c->height = height;
    c->direction = direction;
    c->isTrigger = trigger;
    return c;
  }
  engine::Rigidbody* Body(engine::GameObject* o, bool gravity = true, bool kinematic = false) {
    auto* b = o->AddComponent<engine::Rigidbody>();
    b->useGravity = gravity;
    b->isKinematic = kinematic;
    return b;
  }
  TriggerLog* Listen(engine::GameObject* o) {
    auto* l = o->AddComponent<TriggerLog>();
    // Points into this scene, so the Scene must stay in place while its listeners can still be
    // called.
    l->log = &log;
    return l;
  }
  // A flat floor whose top is at y = 0.
  engine::GameObject* Floor(float size = 40) {
    // One unit thick and centred at -0.5, which puts the top at 0.
    engine::GameObject* f = Object("Floor", Vec3(0, -0.5f, 0));
    Box(f, Vec3(size, 1, size));
    return f;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kFrame);
  }
  // Adding 0.5 rounds to the nearest frame, so a quotient just under 30 for half a second still
  // gives 30 steps rather than 29.
  void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }
  std::vector<std::string> TakeLog() {
    std::vector<std::string> out;
    // Swapping empties the log but keeps the same vector object, so the listeners' pointers stay
    // valid and the next call returns only newer entries.
    out.swap(log);
    return out;
  }
};

}  // namespace physics_test
