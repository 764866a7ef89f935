// Sequential-impulse contact solver; see solver.h for the model. Each row (a
// point's normal, a manifold's tangents and twist) has its angular terms worked out
// once in Prepare, so an iteration is dot products and scaled adds only.
#include "platform/physics/solver.h"

#include <algorithm>
#include <cmath>

namespace engine::phys {
namespace {

// The row helpers are forced inline: passed by value through a call, a Vec3 goes
// through the stack in pieces, and reading it back stalls every row.
#define PHYS_INLINE [[gnu::always_inline]] inline

// Relative velocity (b against a) along `dir`, with r x dir given for each side.
PHYS_INLINE float RowVelocity(const SolverBody& a, const SolverBody& b, Vec3 dir, Vec3 crossA,
                              Vec3 crossB) {
  return glm::dot(b.v - a.v, dir) + glm::dot(b.w, crossB) - glm::dot(a.w, crossA);
}

// The world (body 0) is left alone here and below: with no mass and no inertia,
// every change it would get is a zero, and a +0 velocity less or plus a zero stays
// +0 exactly, so skipping it changes no figure. Most contacts are with the world.
PHYS_INLINE void ApplyRow(SolverBody& a, SolverBody& b, bool moveA, bool moveB, Vec3 dir,
                          Vec3 angularA, Vec3 angularB, float lambda) {
  if (moveA) {
    a.v -= dir * (lambda * a.invMass);
    a.w -= angularA * lambda;
  }
  if (moveB) {
    b.v += dir * (lambda * b.invMass);
    b.w += angularB * lambda;
  }
}

PHYS_INLINE float RowMass(const SolverBody& a, const SolverBody& b, Vec3 crossA, Vec3 crossB,
                          Vec3 angA, Vec3 angB, bool linear) {
  float k = glm::dot(crossA, angA) + glm::dot(crossB, angB);
  if (linear) k += a.invMass + b.invMass;
  return k > 1e-12f ? 1.0f / k : 0.0f;
}

void Prepare(std::vector<SolverBody>& bodies, ContactConstraint& c, float dt,
             const SolverSettings& s) {
  SolverBody& a = bodies[c.a];
  SolverBody& b = bodies[c.b];
  const Vec3 n = c.normal;
  Vec3 centreA(0), centreB(0);
  for (int i = 0; i < c.count; ++i) {
    ContactPoint& p = c.points[i];
    p.crossA = glm::cross(p.rA, n);
    p.crossB = glm::cross(p.rB, n);
    p.angularA = a.invInertia * p.crossA;
    p.angularB = b.invInertia * p.crossB;
    p.mass = RowMass(a, b, p.crossA, p.crossB, p.angularA, p.angularB, true);
    float vn = RowVelocity(a, b, n, p.crossA, p.crossB);
    // Apart: may close the gap but no more. Touching: hold, or bounce a hard hit.
    p.bias = p.separation > 0 ? -p.separation / dt : 0.0f;
    if (p.separation <= s.slop && vn < -s.bounceThreshold)
      p.bias = std::max(p.bias, -c.restitution * vn);
    p.pseudoImpulse = 0;
    centreA += p.rA;
    centreB += p.rB;
    ApplyRow(a, b, c.a != 0, c.b != 0, n, p.angularA, p.angularB, p.normalImpulse);
  }
  centreA /= static_cast<float>(c.count);
  centreB /= static_cast<float>(c.count);
  c.tangent[0] = Perpendicular(n);
  c.tangent[1] = glm::cross(n, c.tangent[0]);
  for (int k = 0; k < 2; ++k) {
    c.crossA[k] = glm::cross(centreA, c.tangent[k]);
    c.crossB[k] = glm::cross(centreB, c.tangent[k]);
    c.angularA[k] = a.invInertia * c.crossA[k];
    c.angularB[k] = b.invInertia * c.crossB[k];
    c.tangentMass[k] = RowMass(a, b, c.crossA[k], c.crossB[k], c.angularA[k], c.angularB[k], true);
    c.tangentImpulse[k] = glm::dot(c.frictionImpulse, c.tangent[k]);
    ApplyRow(a, b, c.a != 0, c.b != 0, c.tangent[k], c.angularA[k], c.angularB[k],
             c.tangentImpulse[k]);
  }
  // The points' spread about their centre (a still side's arms are all zero).
  c.twistArm = 0;
  for (int i = 0; i < c.count; ++i)
    c.twistArm += std::max(glm::length(c.points[i].rA - centreA),
                           glm::length(c.points[i].rB - centreB));
  c.twistArm /= static_cast<float>(c.count);
  c.twistA = a.invInertia * n;
  c.twistB = b.invInertia * n;
  c.twistMass = c.twistArm > 1e-4f ? RowMass(a, b, n, n, c.twistA, c.twistB, false) : 0.0f;
  if (c.twistMass == 0) c.twistImpulse = 0;
  if (c.a != 0) a.w -= c.twistA * c.twistImpulse;
  if (c.b != 0) b.w += c.twistB * c.twistImpulse;
}

void SolveFriction(std::vector<SolverBody>& bodies, ContactConstraint& c) {
  SolverBody& a = bodies[c.a];
  SolverBody& b = bodies[c.b];
  float push = 0;
  for (int i = 0; i < c.count; ++i) push += c.points[i].normalImpulse;
  float limit = c.friction * push;
  for (int k = 0; k < 2; ++k) {
    float lambda = -c.tangentMass[k] * RowVelocity(a, b, c.tangent[k], c.crossA[k], c.crossB[k]);
    float total = std::clamp(c.tangentImpulse[k] + lambda, -limit, limit);
    lambda = total - c.tangentImpulse[k];
    c.tangentImpulse[k] = total;
    ApplyRow(a, b, c.a != 0, c.b != 0, c.tangent[k], c.angularA[k], c.angularB[k], lambda);
  }
  if (c.twistMass == 0) return;
  float twistLimit = limit * c.twistArm;
  float lambda = -c.twistMass * glm::dot(b.w - a.w, c.normal);
  float total = std::clamp(c.twistImpulse + lambda, -twistLimit, twistLimit);
  lambda = total - c.twistImpulse;
  c.twistImpulse = total;
  if (c.a != 0) a.w -= c.twistA * lambda;
  if (c.b != 0) b.w += c.twistB * lambda;
}

void SolveNormal(std::vector<SolverBody>& bodies, ContactConstraint& c) {
  SolverBody& a = bodies[c.a];
  SolverBody& b = bodies[c.b];
  for (int i = 0; i < c.count; ++i) {
    ContactPoint& p = c.points[i];
    float lambda = -p.mass * (RowVelocity(a, b, c.normal, p.crossA, p.crossB) - p.bias);
    float total = std::max(p.normalImpulse + lambda, 0.0f);
    lambda = total - p.normalImpulse;
    p.normalImpulse = total;
    ApplyRow(a, b, c.a != 0, c.b != 0, c.normal, p.angularA, p.angularB, lambda);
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
    float pvn = glm::dot(b.pv - a.pv, c.normal) + glm::dot(b.pw, p.crossB) -
                glm::dot(a.pw, p.crossA);
    float lambda = p.mass * (target - pvn);
    float total = std::max(p.pseudoImpulse + lambda, 0.0f);
    lambda = total - p.pseudoImpulse;
    p.pseudoImpulse = total;
    if (c.a != 0) {
      a.pv -= c.normal * (lambda * a.invMass);
      a.pw -= p.angularA * lambda;
    }
    if (c.b != 0) {
      b.pv += c.normal * (lambda * b.invMass);
      b.pw += p.angularB * lambda;
    }
  }
}

#undef PHYS_INLINE

}  // namespace

void SolveContacts(std::vector<SolverBody>& bodies, std::vector<ContactConstraint>& contacts,
                   float dt, const SolverSettings& settings) {
  for (ContactConstraint& c : contacts) Prepare(bodies, c, dt, settings);
  for (int it = 0; it < settings.velocityIterations; ++it) {
    for (ContactConstraint& c : contacts) SolveFriction(bodies, c);
    for (ContactConstraint& c : contacts) SolveNormal(bodies, c);
  }
  for (int it = 0; it < settings.positionIterations; ++it)
    for (ContactConstraint& c : contacts) SolvePosition(bodies, c, dt, settings);
  for (ContactConstraint& c : contacts)
    c.frictionImpulse = c.tangent[0] * c.tangentImpulse[0] + c.tangent[1] * c.tangentImpulse[1];
  // The world body must stay still whatever was applied to it.
  bodies[0].v = bodies[0].w = bodies[0].pv = bodies[0].pw = Vec3(0);
}

}  // namespace engine::phys
