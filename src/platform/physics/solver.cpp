// Sequential-impulse contact solver; see solver.h for the model.
#include "platform/physics/solver.h"

#include <algorithm>
#include <cmath>

namespace engine::phys {
namespace {

Vec3 VelocityAt(const SolverBody& b, Vec3 r) { return b.v + glm::cross(b.w, r); }
Vec3 PseudoAt(const SolverBody& b, Vec3 r) { return b.pv + glm::cross(b.pw, r); }

float EffectiveMass(const SolverBody& a, const SolverBody& b, Vec3 rA, Vec3 rB, Vec3 dir) {
  Vec3 ca = glm::cross(rA, dir), cb = glm::cross(rB, dir);
  float k = a.invMass + b.invMass + glm::dot(ca, a.invInertia * ca) +
            glm::dot(cb, b.invInertia * cb);
  return k > 1e-12f ? 1.0f / k : 0.0f;
}

void Apply(SolverBody& a, SolverBody& b, Vec3 rA, Vec3 rB, Vec3 impulse) {
  a.v -= impulse * a.invMass;
  a.w -= a.invInertia * glm::cross(rA, impulse);
  b.v += impulse * b.invMass;
  b.w += b.invInertia * glm::cross(rB, impulse);
}

void ApplyPseudo(SolverBody& a, SolverBody& b, Vec3 rA, Vec3 rB, Vec3 impulse) {
  a.pv -= impulse * a.invMass;
  a.pw -= a.invInertia * glm::cross(rA, impulse);
  b.pv += impulse * b.invMass;
  b.pw += b.invInertia * glm::cross(rB, impulse);
}

void Prepare(std::vector<SolverBody>& bodies, ContactConstraint& c, float dt,
             const SolverSettings& s) {
  SolverBody& a = bodies[c.a];
  SolverBody& b = bodies[c.b];
  c.tangent[0] = Perpendicular(c.normal);
  c.tangent[1] = glm::cross(c.normal, c.tangent[0]);
  for (int i = 0; i < c.count; ++i) {
    ContactPoint& p = c.points[i];
    p.normalMass = EffectiveMass(a, b, p.rA, p.rB, c.normal);
    for (int k = 0; k < 2; ++k) p.tangentMass[k] = EffectiveMass(a, b, p.rA, p.rB, c.tangent[k]);
    float vn = glm::dot(VelocityAt(b, p.rB) - VelocityAt(a, p.rA), c.normal);
    // Apart: may close the gap but no more. Touching: hold, or bounce a hard hit.
    p.bias = p.separation > 0 ? -p.separation / dt : 0.0f;
    if (p.separation <= s.slop && vn < -s.bounceThreshold)
      p.bias = std::max(p.bias, -c.restitution * vn);
    p.pseudoImpulse = 0;
    for (int k = 0; k < 2; ++k) p.tangentImpulse[k] = glm::dot(p.friction, c.tangent[k]);
    Vec3 impulse = c.normal * p.normalImpulse + c.tangent[0] * p.tangentImpulse[0] +
                   c.tangent[1] * p.tangentImpulse[1];
    Apply(a, b, p.rA, p.rB, impulse);
  }
}

void SolveVelocity(std::vector<SolverBody>& bodies, ContactConstraint& c) {
  SolverBody& a = bodies[c.a];
  SolverBody& b = bodies[c.b];
  for (int i = 0; i < c.count; ++i) {
    ContactPoint& p = c.points[i];
    float limit = c.friction * p.normalImpulse;
    for (int k = 0; k < 2; ++k) {
      Vec3 dv = VelocityAt(b, p.rB) - VelocityAt(a, p.rA);
      float lambda = -p.tangentMass[k] * glm::dot(dv, c.tangent[k]);
      float total = std::clamp(p.tangentImpulse[k] + lambda, -limit, limit);
      lambda = total - p.tangentImpulse[k];
      p.tangentImpulse[k] = total;
      Apply(a, b, p.rA, p.rB, c.tangent[k] * lambda);
    }
  }
  for (int i = 0; i < c.count; ++i) {
    ContactPoint& p = c.points[i];
    Vec3 dv = VelocityAt(b, p.rB) - VelocityAt(a, p.rA);
    float lambda = -p.normalMass * (glm::dot(dv, c.normal) - p.bias);
    float total = std::max(p.normalImpulse + lambda, 0.0f);
    lambda = total - p.normalImpulse;
    p.normalImpulse = total;
    Apply(a, b, p.rA, p.rB, c.normal * lambda);
  }
}

void SolvePosition(std::vector<SolverBody>& bodies, ContactConstraint& c, float dt,
                   const SolverSettings& s) {
  SolverBody& a = bodies[c.a];
  SolverBody& b = bodies[c.b];
  for (int i = 0; i < c.count; ++i) {
    ContactPoint& p = c.points[i];
    float overlap = -p.separation - s.slop;
    if (overlap <= 0) continue;
    float target = s.correction * overlap / dt;
    float pvn = glm::dot(PseudoAt(b, p.rB) - PseudoAt(a, p.rA), c.normal);
    float lambda = p.normalMass * (target - pvn);
    float total = std::max(p.pseudoImpulse + lambda, 0.0f);
    lambda = total - p.pseudoImpulse;
    p.pseudoImpulse = total;
    ApplyPseudo(a, b, p.rA, p.rB, c.normal * lambda);
  }
}

}  // namespace

void SolveContacts(std::vector<SolverBody>& bodies, std::vector<ContactConstraint>& contacts,
                   float dt, const SolverSettings& settings) {
  for (ContactConstraint& c : contacts) Prepare(bodies, c, dt, settings);
  for (int it = 0; it < settings.velocityIterations; ++it)
    for (ContactConstraint& c : contacts) SolveVelocity(bodies, c);
  for (int it = 0; it < settings.positionIterations; ++it)
    for (ContactConstraint& c : contacts) SolvePosition(bodies, c, dt, settings);
  for (ContactConstraint& c : contacts)
    for (int i = 0; i < c.count; ++i) {
      ContactPoint& p = c.points[i];
      p.friction = c.tangent[0] * p.tangentImpulse[0] + c.tangent[1] * p.tangentImpulse[1];
    }
}

}  // namespace engine::phys
