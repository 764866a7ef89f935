// Registers this subsystem's classes and their public fields with the scene loader.
#include "game/game.h"

#include "game/ambience/background_vehicles.h"
#include "platform/data/data.h"

namespace game {

void RegisterAmbienceComponents() {
  auto& registry = engine::ComponentRegistry::Get();
  registry.Register<Background_Aircraft>();
  registry.Register<Background_BaggageCar>().Field("startAtInitial",
                                                   &Background_BaggageCar::startAtInitial);
}

}  // namespace game
