// The settings panel: a gear button beside the sound and vibration buttons opens a
// panel over the play with four switches (sound, vibration, emblems, larger text) and
// a "BACK" button. The game is paused while the panel is open. Emblems and larger
// text are kept in the preferences "emblems" (missing: on) and "largeText" (missing:
// off); sound and vibration go through the buttons' own toggles.
#pragma once

#include "platform/scene/scene.h"

#include <array>

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class UI_SettingsButtons;

// On the settings canvas, beside UI_SettingsButtons, with its child "Settings" (the
// gear). The panel is the object "SettingsPanel" (hidden until opened), holding the
// rows "SoundRow", "VibrationRow", "EmblemsRow", "LargeTextRow", each an Image with a
// "State" Text, and "Back".
class UI_SettingsPanel : public engine::Behaviour {
  ENGINE_COMPONENT(UI_SettingsPanel)

  bool IsOpen() const;
  void Open();
  void Close();
  bool EmblemsOn() const;
  bool LargeTextOn() const;

  void Awake() override;
  void OnDestroy() override;

 private:
  enum Row { kSound, kVibration, kEmblems, kLargeText, kRows };
  struct Switch {
    engine::Image* image = nullptr;
    engine::Text* state = nullptr;
  };
  bool Press(engine::Vec2 position);
  void Toggle(int row);
  void Apply();
  bool On(int row) const;

  UI_SettingsButtons* buttons = nullptr;
  engine::GameObject* gear = nullptr;
  engine::GameObject* panel = nullptr;
  engine::Image* back = nullptr;
  std::array<Switch, kRows> rows{};
  int claim = 0;
};

}  // namespace game
