// The level badge.
#include "game/level/level_number.h"
#include "game/prefs_keys.h"

#include "platform/loop/loop.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"

namespace game {

void UI_LevelNumber::Start() {
  // The manager stores the new level number before it asks for the scene.
  NeedOwn<engine::Text>("text")->text =
      "LEVEL " + std::to_string(engine().prefs().GetInt(prefs::kLevel, prefs::kFirstLevel));
}

}  // namespace game
