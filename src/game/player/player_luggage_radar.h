// The character's pick-up scan: every physics step four short rays from just above
// the radar (straight ahead, diagonally left and right in world axes, and along the
// radar's own heading) look for ownerless luggage; the first ray in that order that
// hits hands its piece to the stack. One piece per step.
#pragma once

#include "platform/scene/scene.h"

namespace game {

class Player_LuggageRadar : public engine::Behaviour {
  ENGINE_COMPONENT(Player_LuggageRadar)

  // Length of each ray in world units (scene data).
  float scanDistance = 1;

  void Awake() override;
  void FixedUpdate() override;

 private:
  engine::Vec3 origin{0, 0, 0};
  engine::Vec3 offset{0, 0, 0};
  engine::Vec3 leftVector{0, 0, 0};
  engine::Vec3 rightVector{0, 0, 0};
  uint32_t ownerlessMask = 0;  // the pieces on the track
};

}  // namespace game
