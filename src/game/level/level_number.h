// The level badge: shows the number of the level being played ("LEVEL 7"), which
// keeps counting after the scenes start over from scene 6.
#pragma once

#include "platform/scene/scene.h"

namespace game {

// On an object with a Text; reads the stored level before its first frame.
class UI_LevelNumber : public engine::Behaviour {
  ENGINE_COMPONENT(UI_LevelNumber)
  void Start() override;
};

}  // namespace game
