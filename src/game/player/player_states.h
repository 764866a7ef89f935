// The one place where the character's animation is switched: each operation fires a
// trigger. Cheer wins the level; Stop, Dead and Dissapoint lose it (vibration,
// banner, then the level manager moves on or restarts).
#pragma once

#include "platform/scene/scene.h"

namespace engine {
class Animator;
}

namespace game {

class Stack;
class Manager_LevelManager;
class Confetti;
class UI_ConclusionBanners;

class Player_States : public engine::Behaviour {
  ENGINE_COMPONENT(Player_States)

  void RunEmpty();
  void Refresh();
  void ThrowOff();
  void RunUp();
  void Jump();
  void Cheer();
  void Dissapoint();
  void Attacked();
  void Stop();
  void Fall();
  void Dead();

  void Awake() override;

 private:
  void RunKeeping();
  void Trigger(const char* name);

  engine::Animator* animator = nullptr;
  Stack* stack = nullptr;
  Manager_LevelManager* levelManager = nullptr;
  Confetti* confetti = nullptr;
  UI_ConclusionBanners* conclusionBanners = nullptr;
};

}  // namespace game
