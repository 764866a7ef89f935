// Registers this subsystem's classes and their public fields with the scene loader.
#include "game/game.h"

#include "game/player/player_luggage_radar.h"
#include "game/player/player_movement.h"
#include "game/player/player_states.h"
#include "platform/data/data.h"

namespace game {

void RegisterPlayerComponents() {
  auto& registry = engine::ComponentRegistry::Get();
  registry.Register<Player_MovementController>();
  registry.Register<Player_Rotation>();
  registry.Register<Player_States>();
  registry.Register<Player_LuggageRadar>().Field("scanDistance",
                                                &Player_LuggageRadar::scanDistance,
                                                engine::Range{0, 1e4});
}

}  // namespace game
