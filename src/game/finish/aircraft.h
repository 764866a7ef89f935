// The aircraft at the finish: Aircraft scripts its three manoeuvres (arrive beside
// the ladder, fly past, fly away) out of single-axis moves that run side by side
// (Aircraft_MovementController); Aircraft_RampantController swings its ramp.
#pragma once

#include "platform/scene/scene.h"

#include <functional>

namespace game {

class Aircraft_MovementController;
class Aircraft_RampantController;

// On the object tagged "Main_Aircraft". Each call returns at once; the placements
// of a manoeuvre's first step take effect inside the call.
class Aircraft : public engine::Behaviour {
  ENGINE_COMPONENT(Aircraft)

  // Flies in from the side at height posY, drifting forward past posZ, and opens
  // the ramp after 1 s.
  void Arrive(float posY, float posZ);
  // Flies past at height posY from initPosZ to destPosZ, then climbs away and is
  // removed 8 s after the call.
  void Pass(float posY, float initPosZ, float destPosZ, float speed);
  // Closes the ramp, shrinks, climbs away and is removed 6 s after the call.
  void FlyAway();

  void Awake() override;

 private:
  engine::Routine ArriveRoutine(float posY, float posZ);
  engine::Routine PassRoutine(float posY, float initPosZ, float destPosZ, float speed);
  engine::Routine FlyAwayRoutine();

  Aircraft_MovementController* movementController = nullptr;
  Aircraft_RampantController* rampantController = nullptr;
  engine::RoutineHandle arrive;
  engine::RoutineHandle flyAway;
  engine::RoutineHandle pass;
};

// One routine per position axis, per rotation axis and for shrinking; restarting
// one axis leaves the others running.
class Aircraft_MovementController : public engine::Behaviour {
  ENGINE_COMPONENT(Aircraft_MovementController)

  // Each moves its axis linearly from init to dest at `speed` (fraction per
  // second), then snaps to dest. Positions are world, rotations local Euler.
  void MoveX(float init, float dest, float speed);
  void MoveY(float init, float dest, float speed);
  void MoveZ(float init, float dest, float speed);
  void RotateX(float init, float dest, float speed);
  void RotateY(float init, float dest, float speed);
  void RotateZ(float init, float dest, float speed);
  // Shrinks the local scale to exactly zero.
  void ShrinkSize(float shrinkVelocity);

  float PosX() const;
  void PosX(float v);
  float PosY() const;
  void PosY(float v);
  float PosZ() const;
  void PosZ(float v);
  float RotX() const;
  void RotX(float v);
  float RotY() const;
  void RotY(float v);
  float RotZ() const;
  void RotZ(float v);

 private:
  engine::Routine MoveRoutine(float init, float dest, float speed,
                              std::function<void(float)> write);
  engine::Routine ShrinkSizeRoutine(float shrinkVelocity);

  engine::RoutineHandle moveX;
  engine::RoutineHandle moveY;
  engine::RoutineHandle moveZ;
  engine::RoutineHandle rotateX;
  engine::RoutineHandle rotateY;
  engine::RoutineHandle rotateZ;
  engine::RoutineHandle shrinkSize;
};

// Swings the child "Rampant" open (local x 360 to 320) and shut again.
class Aircraft_RampantController : public engine::Behaviour {
  ENGINE_COMPONENT(Aircraft_RampantController)

  void Open();
  void Close();

  void Awake() override;

  float RotX() const;
  void RotX(float v);

 private:
  engine::Routine SwingRoutine(float a, float b);

  engine::Transform* rampant = nullptr;
  float moveVelocity = 1;
  engine::RoutineHandle open;
  engine::RoutineHandle close;
};

}  // namespace game
