// Confetti: each Play throws one burst of pieces into a cone around the effect's +y;
// the pieces fall under gravity, slow in the air, spin and vanish at the end of their
// lifetime. The effect draws from its own random sequence, so particles never
// disturb the game's random numbers and every run repeats.
#include "platform/render/render.h"

#include "platform/loop/loop.h"
#include "platform/services/services.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// xorshift32: small, fast and the same on every platform.
float NextUnit(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
}

Vec3 RandomDirection(uint32_t& state) {
  float z = NextUnit(state) * 2 - 1;
  float a = NextUnit(state) * 2 * kPi;
  float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

// A seed from where the effect sits in its scene (names and sibling places up the
// chain): the same in every run, different for the effects of one confetti set.
uint32_t SeedFor(const GameObject* o) {
  uint32_t h = 2166136261u;
  auto mix = [&h](uint32_t v) { h = (h ^ v) * 16777619u; };
  for (const Transform* t = o->transform(); t; t = t->Parent()) {
    for (char c : t->gameObject()->Name()) mix(static_cast<unsigned char>(c));
    const Transform* parent = t->Parent();
    if (!parent) break;
    const auto& siblings = parent->Children();
    mix(static_cast<uint32_t>(std::find(siblings.begin(), siblings.end(), t) - siblings.begin()));
  }
  return h | 1u;
}

// A piece's angle stays in [0, 360) and one frame turns it by less than a full turn, so
// a single step of 360 brings it back, and gives exactly what Repeat360 gives (x - 360
// is exact for x in [360, 720)); fmod is kept for the rare longer step.
float WrapOnce360(float degrees) {
  if (degrees >= 0.0f && degrees < 360.0f) return degrees;
  if (degrees >= 360.0f && degrees < 720.0f) return degrees - 360.0f;
  return Repeat360(degrees);
}

}  // namespace

void ParticleSystem::Play() {
  if (GameObject* o = gameObject()) engine().trace().Record(o->Name(), ParticleEvent{"play"});
  Emit();
}

void ParticleSystem::Emit() {
  GameObject* o = gameObject();
  if (o && !seeded_) seed_ = SeedFor(o), seeded_ = true;
  playing_ = true;
  float half = Clamp(spread, 0, 180) * kDeg2Rad;
  for (int i = 0; i < burstCount; ++i) {
    Particle p;
    float theta = half * std::sqrt(NextUnit(seed_));
    float phi = NextUnit(seed_) * 2 * kPi;
    Vec3 dir(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    p.position = {0, 0, 0};
    p.velocity = dir * (speed * (0.55f + 0.45f * NextUnit(seed_)));
    p.spinAxis = RandomDirection(seed_);
    p.angle = NextUnit(seed_) * 360;
    p.spinSpeed = spin * (0.3f + 0.7f * NextUnit(seed_));
    p.age = 0;
    p.color = colors.empty() ? Color{1, 1, 1, 1}
                             : colors[static_cast<size_t>(NextUnit(seed_) * colors.size()) %
                                      colors.size()];
    particles_.push_back(p);
  }
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Simulate(float dt) {
  if (particles_.empty()) return;
  Vec3 down(0, -gravity, 0);
  if (GameObject* o = gameObject()) down = glm::inverse(o->transform()->Rotation()) * down;
  float slow = std::exp(-std::max(0.0f, drag) * dt);
  for (Particle& p : particles_) {
    p.velocity = (p.velocity + down * dt) * slow;
    p.position += p.velocity * dt;
    p.angle = WrapOnce360(p.angle + p.spinSpeed * dt);
    p.age += dt;
  }
  // Every piece ages by the same steps and new pieces join at the back, so the ages
  // never rise along the list: the pieces past their lifetime are a run at its front.
  float life = lifetime;
  particles_.erase(particles_.begin(),
                   std::find_if(particles_.begin(), particles_.end(),
                                [life](const Particle& p) { return p.age < life; }));
  // A burst that has died out leaves the effect stopped, as a one-shot effect does.
  if (particles_.empty()) playing_ = false;
}

}  // namespace engine
