// The character's and the dog's procedural clips: each computes the pose of every
// bone of its rig at a time, from a few sine waves and eased blends. Angles are
// degrees; a limb hanging down swings forward with a negative x angle.
//
// One-shot clips settle within their first fraction of a second and then hold; those
// that should keep breathing while they hold (sitting, lying) get a long length.
//
// Bones (a model part follows the bone its MeshPart names; "root" moves the whole
// model before each part's own bone):
//   character: "body", "head", "armL", "armR", "legL", "legR"
//   dog:       "body", "head", "tail", "legFL", "legFR", "legBL", "legBR"
// Limbs hang down (-y) from a joint at their top; the body, the head and the tail turn
// about their lower end. The clips the graphs in assets/animation play:
//   character: "idle", "run", "carry" (arms up holding the stack), "throw", "climb",
//              "runup", "jump", "cheer", "disappointed", "attacked", "stop", "fall",
//              "dead"
//   dog:       "dog_run", "dog_attack", "dog_sit"
#include "game/game.h"

#include "platform/animation/animation.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace game {

namespace {

using engine::BonePose;
using engine::Clamp01;
using engine::kPi;

struct Rig {
  BonePose root, body, head, armL, armR, legL, legR;
  BonePose tail, legFL, legFR, legBL, legBR;
};

using ClipFn = void (*)(Rig& rig, float t);

float Wave(float t, float hz, float phase = 0) {
  return std::sin(2 * kPi * (hz * t + phase));
}
float Ease(float x) {
  x = Clamp01(x);
  return x * x * (3 - 2 * x);
}
float Mix(float a, float b, float t) { return a + (b - a) * t; }

// The upper body moves up and down with the body (the parts have no hierarchy).
void Lift(Rig& r, float y) {
  r.body.offset.y += y;
  r.head.offset.y += y;
  r.armL.offset.y += y;
  r.armR.offset.y += y;
}

void Legs(Rig& r, float hz, float swing, float t) {
  float s = Wave(t, hz);
  r.legL.rotation.x = -swing * s;
  r.legR.rotation.x = swing * s;
}

void ArmsUp(Rig& r, float spread) {
  r.armL.rotation = {-168, 0, spread};
  r.armR.rotation = {-168, 0, -spread};
}

constexpr float kRunHz = 1.7f;

void Idle(Rig& r, float t) {
  Lift(r, 0.012f * Wave(t, 0.4f));
  r.armL.rotation.z = -5;
  r.armR.rotation.z = 5;
  r.head.rotation.y = 8 * Wave(t, 0.2f);
}

void Run(Rig& r, float t) {
  float s = Wave(t, kRunHz);
  Legs(r, kRunHz, 40, t);
  r.armL.rotation = {45 * s, 0, -8};
  r.armR.rotation = {-45 * s, 0, 8};
  r.root.rotation.x = 8;
  r.body.rotation.y = 6 * s;
  r.head.rotation.x = -5;
  Lift(r, 0.05f * std::fabs(s));
}

void Carry(Rig& r, float t) {
  float s = Wave(t, kRunHz);
  Legs(r, kRunHz, 38, t);
  ArmsUp(r, 10);
  r.armL.rotation.x += 3 * s;
  r.armR.rotation.x -= 3 * s;
  r.root.rotation.x = 4;
  Lift(r, 0.03f * std::fabs(s));
}

void Throw(Rig& r, float t) {
  float p = Ease(t / 0.35f);
  r.armL.rotation = {Mix(-168, -80, p), 0, Mix(10, 0, p)};
  r.armR.rotation = {Mix(-168, -80, p), 0, Mix(-10, 0, p)};
  r.root.rotation.x = 12 * std::sin(kPi * Clamp01(t / 0.6f));
  r.legL.rotation.x = -20 * p;
}

void Climb(Rig& r, float t) {
  float s = Wave(t, 1.4f);
  r.legL.rotation.x = -10 - 45 * std::max(0.0f, s);
  r.legR.rotation.x = -10 - 45 * std::max(0.0f, -s);
  r.armL.rotation = {-120 + 25 * s, 0, 6};
  r.armR.rotation = {-120 - 25 * s, 0, -6};
  r.root.rotation.x = 14;
  Lift(r, 0.04f * std::fabs(s));
}

void RunUp(Rig& r, float t) {
  float s = Wave(t, 2.2f);
  Legs(r, 2.2f, 55, t);
  r.armL.rotation = {60 * s, 0, -10};
  r.armR.rotation = {-60 * s, 0, 10};
  r.root.rotation.x = 14;
  Lift(r, 0.07f * std::fabs(s));
}

void Jump(Rig& r, float t) {
  float p = Ease(t / 0.25f);
  r.legL.rotation.x = -70 * p;
  r.legR.rotation.x = -25 * p;
  r.armL.rotation = {Mix(-40, -160, p), 0, -25 * p};
  r.armR.rotation = {Mix(-40, -160, p), 0, 25 * p};
  r.root.rotation.x = -8 * p;
  r.head.rotation.x = -12 * p;
}

void Cheer(Rig& r, float t) {
  float ph = 2 * kPi * 1.6f * t;
  float hop = 0.22f * std::max(0.0f, std::sin(ph));
  r.root.offset.y = hop;
  float wave = 15 * std::sin(2 * ph);
  r.armL.rotation = {-165, 0, -25 + wave};
  r.armR.rotation = {-165, 0, 25 - wave};
  r.legL.rotation.z = -6 * hop / 0.22f;
  r.legR.rotation.z = 6 * hop / 0.22f;
  r.head.rotation.x = -12;
}

void Disappointed(Rig& r, float t) {
  float p = Ease(t / 0.6f);
  r.head.rotation = {28 * p + 3 * Wave(t, 0.3f), 0, 0};
  r.body.rotation = {12 * p, 4 * Wave(t, 0.25f), 0};
  Lift(r, -0.03f * p);
  r.armL.rotation = {-8 * p, 0, 4 * p};
  r.armR.rotation = {-8 * p, 0, -4 * p};
  r.legR.rotation.z = 4 * p;
}

void Attacked(Rig& r, float t) {
  float hit = std::sin(kPi * Clamp01(t / 0.5f));
  Carry(r, t);
  r.body.rotation.x = -18 * hit;
  r.head.rotation.x = -20 * hit;
  r.armL.rotation.z = 10 - 45 * hit;
  r.armR.rotation.z = -10 + 45 * hit;
  Lift(r, 0.1f * hit);
}

void Stop(Rig& r, float t) {
  // Knocked back off the shut gate at once, with a little hop, then it steadies.
  float hit = Ease(t / 0.1f), settle = Ease((t - 0.12f) / 0.4f), p = Ease(t / 0.3f);
  r.root.offset.z = -Mix(0.3f * hit, 0.15f, settle);
  r.root.offset.y = 0.1f * std::sin(kPi * Clamp01(t / 0.28f));
  r.root.rotation.x = Mix(-22 * hit, -10, settle);
  r.armL.rotation = {Mix(-168, -100, p), 0, Mix(10, -25, p)};
  r.armR.rotation = {Mix(-168, -100, p), 0, Mix(-10, 25, p)};
  r.legL.rotation.x = -25 * p;
  r.legR.rotation.x = 15 * p;
  r.head.rotation.x = Mix(-25 * hit, -10, settle);
}

void Fall(Rig& r, float t) {
  float ph = 2 * kPi * t / 0.6f;
  r.armL.rotation = {-90 + 80 * std::sin(ph), 0, -30};
  r.armR.rotation = {-90 - 80 * std::sin(ph), 0, 30};
  r.legL.rotation.x = 30 * std::sin(ph);
  r.legR.rotation.x = -30 * std::sin(ph);
  r.root.rotation.x = -10;
  r.head.rotation.x = -15;
}

void Dead(Rig& r, float t) {
  float p = Ease(t / 0.5f);
  r.root.rotation.x = 88 * p;
  r.root.offset.y = 0.12f * p;
  r.armL.rotation = {-150 * p, 0, -20 * p};
  r.armR.rotation = {-150 * p, 0, 20 * p};
  r.legL.rotation.z = -8 * p;
  r.legR.rotation.z = 8 * p;
  r.head.rotation.y = 25 * p;
}

constexpr float kDogHz = 2.6f;

void DogRun(Rig& r, float t) {
  float s = Wave(t, kDogHz);
  float s2 = Wave(t, kDogHz, 0.12f);
  r.legFL.rotation.x = -40 * s;
  r.legFR.rotation.x = -40 * s2;
  r.legBL.rotation.x = 40 * s;
  r.legBR.rotation.x = 40 * s2;
  r.root.rotation.x = 6 * s;
  r.root.offset.y = 0.06f * std::fabs(s);
  r.head.rotation.x = 5 * s;
  r.tail.rotation = {20, 25 * Wave(t, 2 * kDogHz), 0};
}

// A leap at the runner, a landing on all fours, then growling head shakes.
void DogAttack(Rig& r, float t) {
  float p = Ease(t / 0.25f) * (1 - Ease((t - 0.4f) / 0.3f));
  r.root.rotation.x = -20 * p;
  r.root.offset.y = 0.3f * std::sin(kPi * Clamp01(t / 0.5f));
  r.legFL.rotation.x = -70 * p;
  r.legFR.rotation.x = -65 * p;
  r.legBL.rotation.x = 45 * p;
  r.legBR.rotation.x = 40 * p;
  float growl = t > 0.4f ? 12 * Wave(t, 6) * std::exp(-(t - 0.4f)) : 0;
  r.head.rotation = {-15 * p, growl, 0};
  r.tail.rotation = {35 * p, 0, 0};
}

// Sitting: the rear goes down on folded back legs, the front stays up on straight
// ones, the tail sweeps the floor.
void DogSit(Rig& r, float t) {
  float p = Ease(t / 0.4f);
  r.root.rotation.x = -30 * p;
  r.root.offset.y = -0.14f * p;
  r.legBL.rotation.x = -85 * p;
  r.legBR.rotation.x = -85 * p;
  r.legFL.rotation.x = 30 * p;
  r.legFR.rotation.x = 30 * p;
  r.head.rotation = {20 * p, 0, 10 * Wave(t, 0.3f) * p};
  r.tail.rotation = {-10 * p, 25 * Wave(t, 1.2f), 0};
}

struct Clip {
  const char* name;
  float length;
  ClipFn pose;
};

constexpr Clip kClips[] = {
    {"idle", 5, Idle},
    {"run", 1 / kRunHz, Run},
    {"carry", 1 / kRunHz, Carry},
    {"throw", 0.6f, Throw},
    {"climb", 1 / 1.4f, Climb},
    {"runup", 1 / 2.2f, RunUp},
    {"jump", 0.6f, Jump},
    {"cheer", 1 / 1.6f, Cheer},
    {"disappointed", 60, Disappointed},
    {"attacked", 0.5f, Attacked},
    {"stop", 0.7f, Stop},
    {"fall", 0.6f, Fall},
    {"dead", 60, Dead},
    {"dog_run", 1 / kDogHz, DogRun},
    {"dog_attack", 60, DogAttack},
    {"dog_sit", 60, DogSit},
};

struct Bone {
  const char* name;
  BonePose Rig::*pose;
  engine::BoneJoint joint;
};

constexpr engine::BoneJoint kTop = engine::BoneJoint::Top, kBottom = engine::BoneJoint::Bottom;
const Bone kBones[] = {
    {engine::ClipRegistry::kRoot, &Rig::root, kTop},
    {"body", &Rig::body, kBottom},
    {"head", &Rig::head, kBottom},
    {"armL", &Rig::armL, kTop},
    {"armR", &Rig::armR, kTop},
    {"legL", &Rig::legL, kTop},
    {"legR", &Rig::legR, kTop},
    {"tail", &Rig::tail, kBottom},
    {"legFL", &Rig::legFL, kTop},
    {"legFR", &Rig::legFR, kTop},
    {"legBL", &Rig::legBL, kTop},
    {"legBR", &Rig::legBR, kTop},
};

BonePose Evaluate(ClipFn fn, const std::string& bone, float time) {
  Rig rig;
  fn(rig, time);
  for (const Bone& b : kBones)
    if (bone == b.name) return rig.*b.pose;
  return {};
}

}  // namespace

void RegisterClips() {
  engine::ClipRegistry& registry = engine::ClipRegistry::Get();
  for (const Bone& b : kBones) registry.AddBone(b.name, b.joint);
  for (const Clip& c : kClips) {
    ClipFn fn = c.pose;
    registry.Register(c.name, {c.length, [fn](const std::string& bone, float time) {
                                 return Evaluate(fn, bone, time);
                               }});
  }
}

}  // namespace game
