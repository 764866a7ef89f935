// The dog chase: a dog frame releases a dog 9 units behind the player; the dog runs
// after the player a little faster than the player's nominal speed, bites up to
// three pieces off the stack once it comes within 3.3 units, or gives up when it
// falls 11 units behind. Dog stoppers make any dog that enters them give up.
#pragma once

#include "platform/animation/animation.h"
#include "platform/loop/routine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"

namespace game {

class Player_Enemies;
class Player_MovementController;
class Player_States;
class Stack;

// The dog frame: releases the dog once, turns its light red and vibrates.
class AirportFrameForDog : public engine::Behaviour {
  ENGINE_COMPONENT(AirportFrameForDog)
 public:
  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void Alert();

 private:
  engine::Routine AlertRoutine();

  Player_Enemies* dogEnemy = nullptr;
  engine::Material* lightMaterial = nullptr;  // own third material
  int playerLayer = 0;
  bool called = false;
  engine::RoutineHandle alert;
};

// On the player: makes dogs from the dog template.
class Player_Enemies : public engine::Behaviour {
  ENGINE_COMPONENT(Player_Enemies)
 public:
  engine::GameObject* dogPf = nullptr;  // the dog template, from scene data

  void Awake() override;
  // A copy of the template `dogPositionOffset` behind the player, unrotated.
  void InstantiateDog();

 private:
  friend struct DogChaseTest;
  engine::GameObject* dog = nullptr;  // the dog last made
  float dogPositionOffset = 9.0f;
  Player_MovementController* playerMovement = nullptr;
};

class Dog : public engine::Behaviour {
  ENGINE_COMPONENT(Dog)
 public:
  void Awake() override;
  void Start() override;

  void RegularFollow();
  void StopRegularFollow();
  void HardFollow();
  void StopHardFollow();
  // The attack and give-up tests, once per regular follow step.
  void Attack();
  // The bite lands: the player's attacked animation and up to three pieces lost.
  void Attacked();
  void PaceState();
  void StayState();
  void AttackState();
  // Gives up: stops every routine of the dog and stands.
  void Stop();

 private:
  engine::Routine RegularFollowRoutine();
  engine::Routine HardFollowRoutine();
  float PosX() const;
  float PosZ() const;
  void PosX(float x);
  void PosZ(float z);

  engine::Transform* playerTransform = nullptr;
  Player_MovementController* playerMovement = nullptr;
  Player_States* playerStates = nullptr;
  engine::Animator* animator = nullptr;
  Stack* stack = nullptr;
  float playerSpeed = 12.0f;
  bool attacked = false;
  engine::RoutineHandle regularFollow;
  engine::RoutineHandle hardFollow;
};

// A trigger volume that makes a dog give up.
class DogStopper : public engine::Behaviour {
  ENGINE_COMPONENT(DogStopper)
 public:
  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  int dogLayer = 0;
};

}  // namespace game
