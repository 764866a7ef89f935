// Registers this subsystem's classes and their public fields with the scene loader.
#include "game/game.h"

#include "game/player/player_movement.h"
#include "game/player/player_states.h"
#include "platform/data/data.h"

namespace game {

void RegisterPlayerComponents() {
  auto& registry = engine::ComponentRegistry::Get();
  registry.Register<Player_MovementController>();
  registry.Register<Player_Rotation>();
  registry.Register<Player_States>();
}

}  // namespace game
