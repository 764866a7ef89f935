// Registration of every game class with the scene loader, and of the game's clips.
#include "game/game.h"

#include "platform/data/data.h"

namespace game {

void RegisterGameComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::RegisterEngineComponents();
  RegisterLevelComponents();
  RegisterPlayerComponents();
  RegisterLuggageComponents();
  RegisterHazardComponents();
  RegisterFinishComponents();
  RegisterCameraComponents();
  RegisterAmbienceComponents();
  RegisterClips();
}

}  // namespace game
