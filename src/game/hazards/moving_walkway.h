// Moving walkways: while the player is on one, its forward speed is raised and the
// main camera's view widens; the belt's surface scrolls all the time.
#pragma once

#include "platform/loop/routine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"

namespace game {

class Player_MovementController;
class MovablePlatform_CameraShift;

// The walkway's trigger volume, a child of the walkway object.
class MovablePlatform_Accelerate : public engine::Behaviour {
  ENGINE_COMPONENT(MovablePlatform_Accelerate)
 public:
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  float acceleration = 8.0f;
  float normalSpeed = 0.0f;  // the player's speed off the walkway, read before the first frame
  Player_MovementController* playerMovement = nullptr;
  MovablePlatform_CameraShift* cameraShift = nullptr;
};

// On the walkway object: widens the main camera's view and brings it back.
class MovablePlatform_CameraShift : public engine::Behaviour {
  ENGINE_COMPONENT(MovablePlatform_CameraShift)
 public:
  void Awake() override;
  void MoveAway();
  void BringCloser();

 private:
  engine::Routine MoveAwayCor();
  engine::Routine BringCloserCor();
  engine::Routine ShiftRoutine(float a, float b);

  float initialFieldOfView = 0.0f;
  float targetFieldOfView = 75.0f;
  float shiftVelocity = 5.0f;
  engine::RoutineHandle moveAway;
  engine::RoutineHandle bringCloser;
};

// Scrolls the belt's surface (second material of the child "MovablePlatform").
class MovablePlatform_MovingVisualization : public engine::Behaviour {
  ENGINE_COMPONENT(MovablePlatform_MovingVisualization)
 public:
  void Awake() override;
  void Update() override;

 private:
  engine::Material* platformMaterial = nullptr;
  float yOffset = 0.0f;
};

}  // namespace game
