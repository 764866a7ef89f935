// Registers this subsystem's classes and their public fields with the scene loader.
#include "game/game.h"

#include "game/camera/main_camera.h"
#include "platform/data/data.h"

namespace game {

void RegisterCameraComponents() {
  engine::ComponentRegistry::Get()
      .Register<MainCamera>()
      .Field("posY0", &MainCamera::posY0, engine::kPositionRange)
      .Field("posY1", &MainCamera::posY1, engine::kPositionRange)
      .Field("posY2", &MainCamera::posY2, engine::kPositionRange);
}

}  // namespace game
