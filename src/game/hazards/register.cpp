// Registers this subsystem's classes and their public fields with the scene loader.
#include "game/game.h"

#include "platform/data/data.h"

namespace game {

void RegisterHazardComponents() {}

}  // namespace game
