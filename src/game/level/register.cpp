// Registers this subsystem's classes and their public fields with the scene loader.
#include "game/game.h"

#include "game/level/conclusion_screens.h"
#include "game/level/curtain_fade.h"
#include "game/level/level_manager.h"
#include "game/level/level_number.h"
#include "game/level/settings_buttons.h"
#include "game/level/settings_panel.h"
#include "game/level/ui_motion.h"
#include "platform/data/data.h"

namespace game {

// Adds the level and interface classes to the shared component registry, which must be done before
// a scene that uses them is loaded. Only UI_Motion and Confetti list fields, each with the range
// that goes with it.
void RegisterLevelComponents() {
  auto& registry = engine::ComponentRegistry::Get();
  registry.Register<Manager_LevelManager>();
  registry.Register<Manager_DontDestroyOnLoad>();
  registry.Register<Manager_SetFPS>();
  registry.Register<Curtain_Fade>();
  registry.Register<UI_ConclusionBanners>();
  registry.Register<UI_SlideToMove>();
  registry.Register<UI_LevelNumber>();
  registry.Register<UI_SettingsButtons>();
  registry.Register<UI_SettingsPanel>();
  // The lower limits fit UI_Motion's switches: a negative popDelay turns the pop off, and a
  // swingPeriod of 0 turns the swing off.
  registry.Register<UI_Motion>()
      .Field("swingX", &UI_Motion::swingX, engine::kPixelRange)
      .Field("swingPeriod", &UI_Motion::swingPeriod, engine::Range{0, 1e3})
      .Field("popDelay", &UI_Motion::popDelay, engine::Range{-1e3, 1e3})
      .Field("popNear", &UI_Motion::popNear, engine::kPixelRange)
      .Field("popTime", &UI_Motion::popTime, engine::Range{0, 1e3});
  // Confetti sizes its vector from this number, so the range starts at 0.
  registry.Register<Confetti>().Field("confettiQuantity", &Confetti::confettiQuantity,
                                   engine::Range{0, 1000});
}

}  // namespace game
