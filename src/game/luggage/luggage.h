// A piece of luggage through its life: lying on the track ("Luggage_Ownerless"),
// picked up and carried ("Luggage_Taken"), thrown off ("Luggage_Lost", destroyed 5 s
// later). A picked-up piece shrinks where it lay and grows again on top of the stack;
// a carried piece with a gap below it sinks onto the piece underneath; at the finish
// it glides into its ladder step. PlatformLuggages lists a platform's children.
#pragma once

#include "platform/loop/routine.h"
#include "platform/scene/scene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class BoxCollider;
}

namespace game {

class MainCamera;
class Player_MovementController;
class Stack;

class Luggage : public engine::Behaviour {
  ENGINE_COMPONENT(Luggage)

  // Colour name: the name of the first material, read before the first frame.
  std::string color;
  // Picking this piece up switches the sideways steering on; it never sinks.
  bool firstOnPlatform = false;
  // The y size of the own box collider, read at set-up.
  float height = 0;

  // Pick-up request from the radar; only an ownerless piece reacts. On return the
  // piece is "Luggage_Taken" and, if it fits, already in the stack's list.
  void AddToStack();
  // Throws the piece off; removeFromList tells the stack, singleLuggage lets the
  // stack take it out of its list.
  void RemoveFromStack(bool singleLuggage, bool removeFromList);
  void UnableToFall();
  void AbleToFall();
  // Glides the piece `shift` units along world +z.
  void ShiftForLedder(float shift);

  float PosX() const;
  void PosX(float v);
  float PosY() const;
  void PosY(float v);
  float PosZ() const;
  void PosZ(float v);
  float LocalScaleX() const;
  void LocalScaleX(float v);
  float LocalScaleY() const;
  void LocalScaleY(float v);
  float LocalScaleZ() const;
  void LocalScaleZ(float v);

  void Awake() override;
  void Start() override;

 private:
  bool CouldBeInStack() const;
  bool InAir() const;
  // The piece under this one in the stack's list, or nullptr.
  const Luggage* PieceBelow() const;
  // Moves the piece down, but not below the stack's bottom slot.
  void Sink(float distance);
  engine::Routine AddToStackRoutine();
  engine::Routine AbleToFallRoutine();
  engine::Routine ShiftForLedderRoutine(float shift);

  // The life stages' layers, resolved at set-up.
  int ownerlessLayer = 0, takenLayer = 0, lostLayer = 0;

  float shrinkVelocity = 8;
  float growVelocity = 8;
  float shiftForLedderVelocity = 3.5f;
  float fallVelocity = 5;
  engine::RoutineHandle addToStack;
  engine::RoutineHandle shiftForLedder;
  engine::RoutineHandle ableToFall;
  engine::Transform* stackTransform = nullptr;
  Stack* stack = nullptr;
  engine::BoxCollider* boxCollider = nullptr;
  // Where this piece was last found in the stack's list, and the piece below then
  // (known by its object's id, which is never reused).
  mutable size_t stackSlot = 0;
  mutable uint64_t belowObject = 0;
  mutable const Luggage* below = nullptr;
  game::MainCamera* mainCamera = nullptr;
  Player_MovementController* playerMovement = nullptr;
};

// On platform objects: lists the platform's direct children at set-up.
class PlatformLuggages : public engine::Behaviour {
  ENGINE_COMPONENT(PlatformLuggages)

  const std::vector<engine::Transform*>& GetList() const { return luggages; }

  void Awake() override;

 private:
  std::vector<engine::Transform*> luggages;
};

}  // namespace game
