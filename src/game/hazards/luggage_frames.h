// Security frames that take luggage off the player's stack as the player runs
// through. Each fires once and never stops the player.
//  - AirportFrame (flasher frame): every piece of its colour; the flasher turns opaque.
//  - FrameRemover (glass frame): every piece of its colour; lamps spin, glass turns opaque.
//  - AirportFrames (lamp frame): the first carried piece that touches it; lamps spin.
#pragma once

#include "platform/loop/routine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"

#include <array>
#include <string>

namespace game {

class AirportFrame : public engine::Behaviour {
  ENGINE_COMPONENT(AirportFrame)
 public:
  void Awake() override;
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  // Lets the flasher turn opaque over about one second.
  void Alert();

 private:
  engine::Routine AlertRoutine();

  engine::Material* flasherMaterial = nullptr;  // second material of child 0
  std::string color;
  bool triggered = false;
  engine::RoutineHandle alert;
};

class AirportFrames : public engine::Behaviour {
  ENGINE_COMPONENT(AirportFrames)
 public:
  void Awake() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  std::array<engine::Transform*, 2> lamps{};
  int takenLayer = 0;
  bool triggered = false;
};

class FrameRemover : public engine::Behaviour {
  ENGINE_COMPONENT(FrameRemover)
 public:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  // Lets both glasses turn opaque over about one second.
  void Alert();

 private:
  engine::Routine AlertRoutine();

  std::array<engine::Transform*, 2> lamp{};
  std::array<engine::Material*, 2> glass{};
  bool triggered = false;
  std::string color;
  engine::RoutineHandle alert;
};

}  // namespace game
