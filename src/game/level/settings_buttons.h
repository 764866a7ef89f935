// The sound and vibration buttons: two round buttons in a corner of the play screen,
// on a canvas kept for the whole run. Their settings live in the preferences "sound"
// and "vibration" (1 on, 0 off, missing on), so they outlast a restart.
#pragma once

#include "platform/scene/scene.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

// Children "Sound" and "Vibration", each an Image with an "Icon" Text and an "Off"
// mark shown while off. A press on a button toggles it and never reaches the game.
class UI_SettingsButtons : public engine::Behaviour {
  ENGINE_COMPONENT(UI_SettingsButtons)

  bool SoundOn() const;
  bool VibrationOn() const;
  void ToggleSound();
  void ToggleVibration();

  void Awake() override;
  void OnDestroy() override;

 private:
  struct Button {
    engine::Image* image = nullptr;
    engine::Text* icon = nullptr;
    engine::GameObject* off = nullptr;
  };
  Button NeedButton(const char* name);
  void Apply();
  static void Show(Button& button, bool on);
  bool Press(engine::Vec2 position);

  Button sound;
  Button vibration;
  int claim = 0;
};

}  // namespace game
