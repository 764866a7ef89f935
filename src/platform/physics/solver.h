// Contact solver: sequential impulses with warm starting, Coulomb friction, a
// small bounce and split-impulse position correction.
//
// - Speculative points (still apart) may close at most their gap in the step, so a
//   fast body stops on the surface instead of passing through it.
// - Touching points push apart only as fast as needed; a bounce is added only above
//   a threshold speed, so resting contact settles instead of chattering.
// - Overlap left over is removed by pseudo velocities that move the bodies but are
//   thrown away after the step, so correcting it never launches a body.
// Body 0 of the list is the world: no mass and no motion. Kinematic bodies have no
// mass but may move. Everything runs in the order given, so results repeat.
#pragma once

#include "platform/physics/geometry.h"

#include <vector>

namespace engine::phys {

struct SolverBody {
  Vec3 v{0, 0, 0};  // velocity of the centre of mass
  Vec3 w{0, 0, 0};  // angular velocity, world axes
  Vec3 pv{0, 0, 0}, pw{0, 0, 0};  // position-correction velocities of this step
  float invMass = 0;
  Mat3 invInertia{0.0f};  // world axes, frozen axes zeroed
};

struct ContactPoint {
  Vec3 rA{0, 0, 0}, rB{0, 0, 0};  // from each centre of mass
  float separation = 0;
  float normalImpulse = 0;
  float tangentImpulse[2] = {0, 0};
  // Friction impulse in world axes: last step's on the way in (it is projected onto
  // this step's tangents), this step's on the way out.
  Vec3 friction{0, 0, 0};
  // Filled in by the solver: for the normal and the two tangents, r x dir on each
  // side, the same through each body's inverse inertia, and the effective mass.
  Vec3 crossA[3], crossB[3], angularA[3], angularB[3];
  float mass[3] = {0, 0, 0};
  float bias = 0;  // lowest normal velocity allowed
  float pseudoImpulse = 0;
};

struct ContactConstraint {
  int a = 0, b = 0;  // indices into the body list
  Vec3 normal{0, 1, 0};  // from a towards b
  Vec3 tangent[2];
  float friction = 0.6f;
  float restitution = 0.1f;
  int count = 0;
  ContactPoint points[4];
};

struct SolverSettings {
  int velocityIterations = 6;
  int positionIterations = 2;
  float slop = 0.005f;           // overlap left alone, in units
  float correction = 0.2f;       // share of the remaining overlap removed per step
  float bounceThreshold = 1.0f;  // slower impacts do not bounce
};

// Solves the contacts for one step of `dt`, changing body velocities and pseudo
// velocities, and leaving the accumulated impulses in the points for the next
// step's warm start.
void SolveContacts(std::vector<SolverBody>& bodies, std::vector<ContactConstraint>& contacts,
                   float dt, const SolverSettings& settings);

}  // namespace engine::phys
