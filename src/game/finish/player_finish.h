// The finish sequence on the character (Player_Finish): the camera's finish view,
// the aircraft sent in or past, the climb up the ladder, then a disappointed stay
// or a run-up and a jump that lands or falls short. JumpingPlatform is the deck the
// character jumps from; it follows the stack's height and comes forward while the
// stack is large enough for a try.
#pragma once

#include "platform/scene/scene.h"

#include <vector>

namespace game {

class Aircraft;
class Confetti;
class Finish;
class MainCamera;
class Player_States;
class Stack;

// On the object tagged "Player".
class Player_Finish : public engine::Behaviour {
  ENGINE_COMPONENT(Player_Finish)

  // Outcome flags, class-wide; written only by Finish::RefreshOutcome and kept
  // across scene loads.
  static inline bool success = false;
  static inline bool tryToSuccess = false;
  static inline bool fail = false;

  // Restarts the climb; the stack calls it once its ladder has been started.
  void MoveUp();
  void RunUp();
  void SucceedJump();
  void FailedJump();
  // Disappointed at the top: the level is lost.
  void Stay();

  // Whether a try with the random draw r makes the jump (r = 0.5 does).
  static bool TryLands(float r) { return !(r > 0.5f); }

  void Awake() override;

 private:
  engine::Routine MoveUpRoutine();
  engine::Routine RunUpRoutine();
  engine::Routine SucceedJumpRoutine();
  engine::Routine FailedJumpRoutine();
  void SendAircraft();

  float PosX() const;
  void PosX(float v);
  float PosY() const;
  void PosY(float v);
  float PosZ() const;
  void PosZ(float v);

  // The stack's own list, walked live during the climb.
  const std::vector<engine::Transform*>* luggages = nullptr;
  engine::RoutineHandle moveUp;
  engine::RoutineHandle runUp;
  engine::RoutineHandle succeedJump;
  engine::RoutineHandle failedJump;
  float moveUpstairsSpeed = 5.5f;
  float jumpSpeed = 1.5f;
  float runUpSpeed = 1;
  float fallSpeed = 0.45f;
  Player_States* playerStates = nullptr;
  engine::Transform* targetTransform = nullptr;
  engine::Transform* groundTransform = nullptr;
  // Weak: the aircraft removes itself a few seconds after its last manoeuvre.
  engine::WeakRef<Aircraft> aircraft;
  game::MainCamera* mainCamera = nullptr;
  Stack* stack = nullptr;
  Confetti* confetti = nullptr;
};

// On the object named "JumpingPlatform": the deck (child "JumpingPlatform") rides at
// the stack's ground height on its rods (child "JumpingPlatformRods").
class JumpingPlatform : public engine::Behaviour {
  ENGINE_COMPONENT(JumpingPlatform)

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  // The deck's world y; writing it also stretches the rods to the same value.
  float Height() const;
  void Height(float v);

 private:
  float PosZ() const;
  void PosZ(float v);

  engine::Transform* platform = nullptr;
  engine::Transform* rods = nullptr;
  engine::Transform* finishTransform = nullptr;
  float initialPosZ = 0;
  Stack* stack = nullptr;
  Finish* finish = nullptr;
};

}  // namespace game
