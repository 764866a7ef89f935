// The character's run: it stands until the first touch, then runs forward along +z;
// once steering is switched on its x velocity follows the finger's recent motion and
// it stays on the track. Player_Rotation leans the heading into the drag.
#pragma once

#include "platform/scene/scene.h"

namespace engine {
class Rigidbody;
}

namespace game {

class Player_Rotation;
class Player_States;
class UI_SlideToMove;

class Player_MovementController : public engine::Behaviour {
  ENGINE_COMPONENT(Player_MovementController)

  // Restarts the forward run (the first touch calls it).
  void MoveForward();
  // Switches sideways steering on, with a fresh pointer reference.
  void MoveAside();
  float MoveSpeed() const;
  // Applied from the next physics step.
  void MoveSpeed(float speed);
  // Stops the character for good: x and z velocity 0 on return, the yaw eased back
  // to straight ahead, the heading no longer follows the drag.
  void Deactivate();

  void Awake() override;
  void Update() override;

 private:
  void StartMovement();
  void ResetAngles();
  void Clear();
  engine::Routine MoveForwardRoutine();
  engine::Routine MoveAsideRoutine();
  engine::Routine ResetAnglesRoutine();
  engine::Vec2 Pointer() const;

  float PosX() const;
  void PosX(float x);
  float RotY() const;
  void RotY(float y);
  float VelocityX() const;
  void VelocityX(float x);
  float VelocityZ() const;
  void VelocityZ(float z);

  Player_Rotation* playerRotation = nullptr;
  Player_States* playerStates = nullptr;
  float posSensitivity = 0.1f;
  float velocityXMultiplier = 15;
  float moveSpeed = 12;
  float border = 0;
  engine::Vec2 initialMousePositionForPos{0, 0};
  engine::Vec2 actualMousePositionForPos{0, 0};
  engine::Vec2 mouseDisplacementForPos{0, 0};
  // The pointer as the latest step of the sideways routine saw it; Clear moves the
  // reference here, not to the pointer of its own frame (see Clear).
  engine::Vec2 stepPointer{0, 0};
  // A press made in a frame without a step, for the next step to take as a press
  // (see Update); and the frame of the sideways routine's latest step.
  bool pressWaiting = false;
  uint64_t stepFrame = 0;
  engine::Rigidbody* rb = nullptr;
  engine::RoutineHandle moveForward;
  engine::RoutineHandle moveAside;
  engine::RoutineHandle resetAngels;
  UI_SlideToMove* slideToMove = nullptr;
  bool run = false;
  // Set by Deactivate: nothing restarts the run or the steering afterwards.
  bool stopped = false;
};

// Turns the character every frame to face a point 4 units ahead, offset sideways by
// the current drag, so the heading leans into the drag and straightens when it stops.
class Player_Rotation : public engine::Behaviour {
  ENGINE_COMPONENT(Player_Rotation)

  void Activate();
  void Deactivate();

  void Update() override;

 private:
  engine::Vec3 initialMousePos{0, 0, 0};
  engine::Vec3 currentMousePos{0, 0, 0};
  engine::Vec3 deltaMousePosition{0, 0, 0};
  bool active = true;
};

}  // namespace game
