// Registers this subsystem's classes and their public fields with the scene loader.
#include "game/game.h"

#include "game/hazards/colour_gates.h"
#include "game/hazards/dog_chase.h"
#include "game/hazards/luggage_frames.h"
#include "game/hazards/moving_walkway.h"
#include "platform/data/data.h"

namespace game {

// Fills the registry that ComponentRegistry::Get() hands out by reference, with one Register call
// per hazard class, so it has to run before a scene that uses these classes is loaded. Where Field
// is chained on, the quoted name is tied to a member; the other classes are registered by type
// alone.
void RegisterHazardComponents() {
  auto& registry = engine::ComponentRegistry::Get();
  registry.Register<FramePass>().Field("triggered", &FramePass::triggered);
  registry.Register<FramePass_CheckToPass>();
  registry.Register<FramePass_Crossbar>().Field<bool>("opened", &FramePass_Crossbar::opened);
  registry.Register<AirportFrames_V3>().Field("triggered", &AirportFrames_V3::triggered);
  registry.Register<AirportFrame_V3_CheckToPass>();
  registry.Register<AirportFrame_V3_Crossbars>().Field<bool>(
      "opened", &AirportFrame_V3_Crossbars::opened);
  registry.Register<AirportFrame_V3_Color>();

  registry.Register<AirportFrame>();
  registry.Register<FrameRemover>();
  registry.Register<AirportFrames>();

  registry.Register<AirportFrameForDog>();
  registry.Register<Player_Enemies>().Field("dogPf", &Player_Enemies::dogPf);
  registry.Register<Dog>();
  registry.Register<DogStopper>();

  // No walkway field is listed, so tuning such as acceleration 8 and targetFieldOfView 75 comes
  // from the initialisers in the header.
  registry.Register<MovablePlatform_Accelerate>();
  registry.Register<MovablePlatform_CameraShift>();
  registry.Register<MovablePlatform_MovingVisualization>();
}

}  // namespace game
