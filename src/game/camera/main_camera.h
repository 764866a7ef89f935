// The level's camera: follows the character 12 units behind at a height that eases
// between three bands by the stack's size, frames the ladder at the finish and
// finally widens its view while it keeps turning towards the character.
#pragma once

#include "platform/loop/routine.h"
#include "platform/scene/scene.h"

namespace engine {
class Camera;
}

namespace game {

class Stack;

// On the main camera's object.
class MainCamera : public engine::Behaviour {
  ENGINE_COMPONENT(MainCamera)

  // Picks the height band for the stack's count and eases towards it.
  void RefreshPosition();
  // Leaves the follow and frames the ladder.
  void FinishShift();
  // Stops every camera routine where it is.
  void Freeze();
  // The final widening: wider view, forward and aside, still turning to the character.
  void FieldOfViewChange();

  // The height the follow applies each frame.
  float YPosition() const { return yPosition; }

  void Awake() override;
  void Start() override;

 private:
  void Follow();
  engine::Routine FollowRoutine();
  void Shift(float yNewPosition, float velocity);
  engine::Routine ShiftRoutine(float yNewPosition, float velocity);
  engine::Routine FinishShiftRoutine();
  void LookAtPlayer();
  engine::Routine LookAtPlayerRoutine();
  engine::Routine FieldOfViewChangeRoutine();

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

  engine::Transform* playerTransform = nullptr;

 public:
  // Camera heights (world y) for fewer than 13, 13 to 17, and more than 17 pieces.
  float posY0 = 0;
  float posY1 = 0;
  float posY2 = 0;

 private:
  engine::RoutineHandle follow;
  engine::RoutineHandle shift;
  engine::RoutineHandle finishShift;
  engine::RoutineHandle fieldOfViewChange;
  engine::RoutineHandle lookAtPlayer;
  float yPosition = 0;
  float zPosition = -12;
  float shiftVelocity = 2;
  float finishShiftVelocity = 0.5f;
  float fieldOfViewChangeVelocity = 1;
  int luggagesQuantity0 = 13;
  int luggagesQuantity1 = 17;
  Stack* stack = nullptr;
  // The camera component on this object, whose field of view the final widening moves.
  engine::Camera* camera = nullptr;
};

}  // namespace game
