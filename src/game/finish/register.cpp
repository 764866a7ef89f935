// Registers this subsystem's classes and their public fields with the scene loader.
#include "game/game.h"

#include "game/finish/aircraft.h"
#include "game/finish/finish.h"
#include "game/finish/player_finish.h"
#include "platform/data/data.h"

namespace game {

// Adds this subsystem's classes to the shared component registry, chaining onto a class the fields
// it exposes by name; the run-once guard is in RegisterGameComponents, not here.
void RegisterFinishComponents() {
  auto& registry = engine::ComponentRegistry::Get();
  // Only this field is registered with a range, 0 to 10000; the two XScale fields below have none.
  registry.Register<Finish>().Field("totalQuantity", &Finish::totalQuantity, engine::Range{0, 10000});
  registry.Register<XScale>()
      .Field("xScaleCell", &XScale::xScaleCell)
      .Field("x", &XScale::x);
  registry.Register<UI_Scale>();
  registry.Register<Player_Finish>();
  registry.Register<JumpingPlatform>();
  registry.Register<Aircraft>();
  registry.Register<Aircraft_MovementController>();
  registry.Register<Aircraft_RampantController>();
}

}  // namespace game
