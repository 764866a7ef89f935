// Registers this subsystem's classes and their public fields with the scene loader.
#include "game/game.h"

#include "game/camera/main_camera.h"
#include "platform/data/data.h"

namespace game {

void RegisterCameraComponents() {
  engine::ComponentRegistry::Get()
      .Register<MainCamera>()
      .Field("posY0", &MainCamera::posY0)
      .Field("posY1", &MainCamera::posY1)
      .Field("posY2", &MainCamera::posY2);
}

}  // namespace game
