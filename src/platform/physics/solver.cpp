// Sequential-impulse contact solver; see solver.h for the model. Each point's
// three directions (normal, two tangents) have their angular terms worked out once
// in Prepare, so an iteration is dot products and scaled adds only.
#include "platform/physics/solver.h"

#include <algorithm>
#include <cmath>

namespace engine::phys {
namespace {

// Relative velocity along direction `k` of point `p` (b against a).
float RowVelocity(const SolverBody& a, const SolverBody& b, const ContactPoint& p, Vec3 dir,
                  int k) {
  return glm::dot(b.v - a.v, dir) + glm::dot(b.w, p.crossB[k]) - glm::dot(a.w, p.crossA[k]);
}

float RowPseudo(const SolverBody& a, const SolverBody& b, const ContactPoint& p, Vec3 dir) {
  return glm::dot(b.pv - a.pv, dir) + glm::dot(b.pw, p.crossB[0]) - glm::dot(a.pw, p.crossA[0]);
}

void ApplyRow(SolverBody& a, SolverBody& b, const ContactPoint& p, Vec3 dir, int k,
              float lambda) {
  a.v -= dir * (lambda * a.invMass);
  a.w -= p.angularA[k] * lambda;
  b.v += dir * (lambda * b.invMass);
  b.w += p.angularB[k] * lambda;
}

void Prepare(std::vector<SolverBody>& bodies, ContactConstraint& c, float dt,
             const SolverSettings& s) {
  SolverBody& a = bodies[c.a];
  SolverBody& b = bodies[c.b];
  c.tangent[0] = Perpendicular(c.normal);
  c.tangent[1] = glm::cross(c.normal, c.tangent[0]);
  const Vec3 dirs[3] = {c.normal, c.tangent[0], c.tangent[1]};
  for (int i = 0; i < c.count; ++i) {
    ContactPoint& p = c.points[i];
    for (int k = 0; k < 3; ++k) {
      p.crossA[k] = glm::cross(p.rA, dirs[k]);
      p.crossB[k] = glm::cross(p.rB, dirs[k]);
      p.angularA[k] = a.invInertia * p.crossA[k];
      p.angularB[k] = b.invInertia * p.crossB[k];
      float kk = a.invMass + b.invMass + glm::dot(p.crossA[k], p.angularA[k]) +
                 glm::dot(p.crossB[k], p.angularB[k]);
      p.mass[k] = kk > 1e-12f ? 1.0f / kk : 0.0f;
    }
    float vn = RowVelocity(a, b, p, c.normal, 0);
    // Apart: may close the gap but no more. Touching: hold, or bounce a hard hit.
    p.bias = p.separation > 0 ? -p.separation / dt : 0.0f;
    if (p.separation <= s.slop && vn < -s.bounceThreshold)
      p.bias = std::max(p.bias, -c.restitution * vn);
    p.pseudoImpulse = 0;
    for (int k = 0; k < 2; ++k) p.tangentImpulse[k] = glm::dot(p.friction, c.tangent[k]);
    ApplyRow(a, b, p, c.normal, 0, p.normalImpulse);
    for (int k = 0; k < 2; ++k) ApplyRow(a, b, p, c.tangent[k], k + 1, p.tangentImpulse[k]);
  }
}

void SolveVelocity(std::vector<SolverBody>& bodies, ContactConstraint& c) {
  SolverBody& a = bodies[c.a];
  SolverBody& b = bodies[c.b];
  for (int i = 0; i < c.count; ++i) {
    ContactPoint& p = c.points[i];
    float limit = c.friction * p.normalImpulse;
    for (int k = 0; k < 2; ++k) {
      float lambda = -p.mass[k + 1] * RowVelocity(a, b, p, c.tangent[k], k + 1);
      float total = std::clamp(p.tangentImpulse[k] + lambda, -limit, limit);
      lambda = total - p.tangentImpulse[k];
      p.tangentImpulse[k] = total;
      ApplyRow(a, b, p, c.tangent[k], k + 1, lambda);
    }
  }
  for (int i = 0; i < c.count; ++i) {
    ContactPoint& p = c.points[i];
    float lambda = -p.mass[0] * (RowVelocity(a, b, p, c.normal, 0) - p.bias);
    float total = std::max(p.normalImpulse + lambda, 0.0f);
    lambda = total - p.normalImpulse;
    p.normalImpulse = total;
    ApplyRow(a, b, p, c.normal, 0, lambda);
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
    float lambda = p.mass[0] * (target - RowPseudo(a, b, p, c.normal));
    float total = std::max(p.pseudoImpulse + lambda, 0.0f);
    lambda = total - p.pseudoImpulse;
    p.pseudoImpulse = total;
    a.pv -= c.normal * (lambda * a.invMass);
    a.pw -= p.angularA[0] * lambda;
    b.pv += c.normal * (lambda * b.invMass);
    b.pw += p.angularB[0] * lambda;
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
  // The world body must stay still whatever was applied to it.
  bodies[0].v = bodies[0].w = bodies[0].pv = bodies[0].pw = Vec3(0);
}

}  // namespace engine::phys
