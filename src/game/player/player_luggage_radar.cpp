#include "game/player/player_luggage_radar.h"

namespace game {

void Player_LuggageRadar::Awake() {}
void Player_LuggageRadar::FixedUpdate() {}

}  // namespace game
