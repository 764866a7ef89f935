// Registers this subsystem's classes and their public fields with the scene loader.
// The radar lives with the player's classes but is registered here with its field.
#include "game/game.h"

#include "game/luggage/luggage.h"
#include "game/luggage/stack.h"
#include "game/player/player_luggage_radar.h"
#include "platform/data/data.h"

namespace game {

void RegisterLuggageComponents() {
  auto& registry = engine::ComponentRegistry::Get();
  registry.Register<Stack>();
  registry.Register<Luggage>()
      .Field("color", &Luggage::color)
      .Field("firstOnPlatform", &Luggage::firstOnPlatform)
      .Field("height", &Luggage::height, engine::kSizeRange);
  registry.Register<PlatformLuggages>();
  registry.Register<Player_LuggageRadar>().Field("scanDistance",
                                                 &Player_LuggageRadar::scanDistance,
                                                 engine::Range{0, 1e4});
}

}  // namespace game
