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
  float normalImpulse = 0;  // last step's on the way in, this step's on the way out
  // Filled in by the solver: r x n on each side, the same through each body's
  // inverse inertia, the effective mass and the lowest normal velocity allowed.
  Vec3 crossA{0, 0, 0}, crossB{0, 0, 0}, angularA{0, 0, 0}, angularB{0, 0, 0};
  float mass = 0;
  float bias = 0;
  float pseudoImpulse = 0;
};

// One manifold. Friction acts once, at the centre of its points: two tangent rows
// and a twist about the normal, limited by the points' total push. That is nearly
// half the rows of friction at every point, and holds a resting box just as well.
struct ContactConstraint {
  int a = 0, b = 0;  // indices into the body list
  Vec3 normal{0, 1, 0};  // from a towards b
  float friction = 0.6f;
  float restitution = 0.1f;
  int count = 0;
  ContactPoint points[4];
  // Last step's friction on the way in (world axes, projected onto this step's
  // tangents), this step's on the way out.
  Vec3 frictionImpulse{0, 0, 0};
  float twistImpulse = 0;

  // Filled in by the solver.
  Vec3 tangent[2];
  Vec3 crossA[2], crossB[2], angularA[2], angularB[2];
  float tangentMass[2] = {0, 0}, tangentImpulse[2] = {0, 0};
  Vec3 twistA{0, 0, 0}, twistB{0, 0, 0};
  float twistMass = 0, twistArm = 0;
};

struct SolverSettings {
  int velocityIterations = 5;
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
