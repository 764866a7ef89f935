// The sound and vibration buttons.
#include "game/level/settings_buttons.h"

#include "game/prefs_keys.h"
#include "game/sounds.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/loop/loop.h"
#include "platform/prefs/prefs.h"
#include "platform/services/services.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_layout.h"

namespace game {

namespace {
// Turns presses on two round buttons into stored settings. Awake finds the parts, applies what is
// stored and only then claims presses, so a press never meets a button without its parts. Press
// picks a button, the toggle flips its preference, and Apply carries both preferences to audio,
// haptics and the buttons' looks. The preferences are the only record of on and off; no copy is
// kept here.
const engine::Color kOnColor{1, 1, 1, 0.92f}, kOffColor{0.11f, 0.16f, 0.32f, 0.45f};
const engine::Color kOnIcon{0.12f, 0.19f, 0.36f, 1}, kOffIcon{0.85f, 0.87f, 0.92f, 0.8f};
}  // namespace

// The one name serves both to find the child and to label each required part in the look-ups.
UI_SettingsButtons::Button UI_SettingsButtons::NeedButton(const char* name) {
  engine::GameObject* object = NeedChild(transform(), name, name)->gameObject();
  Button b;
  b.image = Need<engine::Image>(object, name);
  b.icon = Need<engine::Text>(NeedChild(object->transform(), "Icon", name)->gameObject(), name);
  b.off = NeedChild(object->transform(), "Off", name)->gameObject();
  return b;
}

void UI_SettingsButtons::Awake() {
  sound = NeedButton("Sound");
  vibration = NeedButton("Vibration");
  Apply();
  claim = engine().input().AddPressClaim([this](engine::Vec2 p) { return Press(p); });
}

// The claim's lambda holds this object's pointer, so it must not outlive the object.
void UI_SettingsButtons::OnDestroy() { engine().input().RemovePressClaim(claim); }

bool UI_SettingsButtons::SoundOn() const {
  return engine().prefs().GetInt(prefs::kSound, 1) != 0;
}

bool UI_SettingsButtons::VibrationOn() const {
  return engine().prefs().GetInt(prefs::kVibration, 1) != 0;
}

void UI_SettingsButtons::ToggleSound() {
  engine().prefs().SetInt(prefs::kSound, SoundOn() ? 0 : 1);
  // Comes before the click: when sound is switched on, the mute has to be lifted first for the
  // click to be heard.
  Apply();
  // The click says that sound is back.
  engine().audio().Play(sounds::kToggle);
}

void UI_SettingsButtons::ToggleVibration() {
  engine().prefs().SetInt(prefs::kVibration, VibrationOn() ? 0 : 1);
  Apply();
  engine().audio().Play(sounds::kToggle);
}

// Reads both preferences afresh and sets everything, so it serves start-up and either toggle
// alike.
void UI_SettingsButtons::Apply() {
  engine().audio().SetMuted(!SoundOn());
  engine().haptics().enabled = VibrationOn();
  Show(sound, SoundOn());
  Show(vibration, VibrationOn());
}

void UI_SettingsButtons::Show(Button& button, bool on) {
  button.image->color = on ? kOnColor : kOffColor;
  button.icon->color = on ? kOnIcon : kOffIcon;
  button.off->SetActive(!on);
}

// Where the buttons are drawn now, on the screen the input reports.
bool UI_SettingsButtons::Press(engine::Vec2 p) {
  if (!gameObject()->ActiveInHierarchy()) return false;
  const auto& input = engine().input();
  for (const engine::UiElement& e : engine::LayoutUi(world(), input.ScreenWidth(), input.ScreenHeight())) {
    if (e.image != sound.image && e.image != vibration.image) continue;
    // Round buttons: a press in the square's corner misses.
    const engine::Vec2 centre(e.rect.x + e.rect.z / 2, e.rect.y + e.rect.w / 2);
    // Scales the offset so that the button's edge lies at length 1. On a button 80 wide and high,
    // a press 30 right and 30 down gives 0.75 and 0.75; the squares add up to 1.125, a miss. A
    // press 30 right only gives 0.5625, a hit.
    const engine::Vec2 d = (p - centre) / (engine::Vec2(e.rect.z, e.rect.w) / 2.0f);
    if (d.x * d.x + d.y * d.y > 1) continue;
    if (e.image == sound.image)
      ToggleSound();
    else
      ToggleVibration();
    return true;
  }
  return false;
}

}  // namespace game
