// Colour gates and multi-colour frame sets.
//
// A gate is open while the top piece of the stack has the gate's colour; its two
// crossbars squeeze to nothing along local x when it opens and grow back when it
// shuts. Running into the check volume of a shut gate stops the player for good.
// A multi-colour set is two such frames side by side, each with its own colour;
// the stack refreshes the sets through AirportFrames_V3::RefreshAll, and a frame
// that opens pulses its light once (when it carries AirportFrame_V3_Color).
#pragma once

#include "platform/loop/routine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"

#include <array>
#include <string>

namespace game {

class Player_States;

// The two crossbars of a gate or of a frame: child 0 and child 1 of the object.
// Open squeezes them to (0, 1, 1), Close grows them back to (1, 1, 1), each in
// about a third of a second. The two directions do not stop each other; the one
// started last writes last in every frame and so decides the final scale.
class CrossbarPair : public engine::Behaviour {
 public:
  bool opened = false;  // true after Open, false after Close; scene data sets false

  void Awake() override;
  void Open();
  void Close();

 protected:
  engine::Routine OpenRoutine();
  engine::Routine CloseRoutine();

 private:
  engine::Routine ScaleBarsRoutine(engine::Vec3 target);

  std::array<engine::Transform*, 2> crossbar{};
  engine::RoutineHandle open;
  engine::RoutineHandle close;
};

class FramePass_Crossbar : public CrossbarPair {
  ENGINE_COMPONENT(FramePass_Crossbar)
};

class AirportFrame_V3_Crossbars : public CrossbarPair {
  ENGINE_COMPONENT(AirportFrame_V3_Crossbars)
};

// A single colour gate, tagged "FramePass"; the stack refreshes it with the colour
// name of its top piece every time its content changes.
class FramePass : public engine::Behaviour {
  ENGINE_COMPONENT(FramePass)
 public:
  bool triggered = false;  // set once the gate has stopped the player; never cleared

  void Awake() override;
  // Closes the bars, then opens them again when `color` is the gate's colour.
  void Refresh(const std::string& color);

 private:
  FramePass_Crossbar* crossbar = nullptr;
  std::string colorName;  // second material of child 2
};

// The check volume inside a gate; a direct child of the gate.
class FramePass_CheckToPass : public engine::Behaviour {
  ENGINE_COMPONENT(FramePass_CheckToPass)
 public:
  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  FramePass* framePass = nullptr;
  FramePass_Crossbar* crossbar = nullptr;
  Player_States* playerStates = nullptr;
  int playerLayer = 0;
};

// Two frames side by side (child 0 and child 1), each with its own colour.
class AirportFrames_V3 : public engine::Behaviour {
  ENGINE_COMPONENT(AirportFrames_V3)
 public:
  bool triggered = false;  // shared by both frames; never cleared

  void Awake() override;
  // Per frame: close, then open when `colorName` is that frame's colour.
  void Refresh(const std::string& colorName);

  // Refreshes every shown set of `world` with `colorName`, and pulses each frame
  // that was shut and opens now (if it carries AirportFrame_V3_Color). The stack
  // calls this right after it has refreshed its single gates.
  static void RefreshAll(engine::World& world, const std::string& colorName);

 private:
  std::array<engine::Transform*, 2> frame{};
  std::array<AirportFrame_V3_Crossbars*, 2> frameCrossbar{};
  std::array<engine::CapsuleCollider*, 2> frameCollider{};
  std::array<std::string, 2> frameColorName;
};

// The check volume of one frame of a set; a direct child of the frame.
class AirportFrame_V3_CheckToPass : public engine::Behaviour {
  ENGINE_COMPONENT(AirportFrame_V3_CheckToPass)
 public:
  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  AirportFrames_V3* airportFrames = nullptr;
  AirportFrame_V3_Crossbars* crossbar = nullptr;
  Player_States* playerStates = nullptr;
  int playerLayer = 0;
};

// Fades a frame's light and its crossbars to grey and back, twice.
class AirportFrame_V3_Color : public engine::Behaviour {
  ENGINE_COMPONENT(AirportFrame_V3_Color)
 public:
  void Awake() override;
  void Pulse();

 private:
  engine::Routine PulseRoutine();

  engine::Material* frameColorMaterial = nullptr;
  std::array<engine::Material*, 2> crossbarColorMaterial{};
  engine::RoutineHandle pulse;
  engine::Color frameLightColor;
};

}  // namespace game
