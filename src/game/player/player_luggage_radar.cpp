// Four rays per physics step, all cast every step, against ownerless luggage only:
// straight ahead (+z), diagonally left and right in world axes, and along the
// radar's own heading. The first of them in that order that hits wins; a piece seen
// only by a later ray waits for a later step.
#include "game/player/player_luggage_radar.h"

#include "game/luggage/luggage.h"
#include "platform/loop/loop.h"
#include "platform/physics/physics.h"

#include <array>

namespace game {

void Player_LuggageRadar::Awake() {
  offset = engine::Vec3(0, 0.1f, 0);
  leftVector = engine::Vec3(-1, 0, 1);
  rightVector = engine::Vec3(1, 0, 1);
  ownerlessMask = 1u << NeedLayer("Luggage_Ownerless", "layerMask");
}

void Player_LuggageRadar::FixedUpdate() {
  origin = transform()->Position() + offset;
  const uint32_t mask = ownerlessMask;
  const std::array<engine::Vec3, 4> directions = {
      engine::Vec3(0, 0, 1), leftVector, rightVector, transform()->Forward()};

  std::array<engine::RaycastHit, 4> hits;
  std::array<bool, 4> hit{};
  for (size_t i = 0; i < directions.size(); ++i)
    hit[i] = engine().physics().Raycast(origin, glm::normalize(directions[i]), scanDistance,
                                        mask, &hits[i]);

  for (size_t i = 0; i < hits.size(); ++i) {
    if (!hit[i]) continue;
    Need<Luggage>(hits[i].collider->gameObject(), "luggage")->AddToStack();
    return;
  }
}

}  // namespace game
