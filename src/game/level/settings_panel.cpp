// The settings panel.
#include "game/level/settings_panel.h"

#include "game/level/settings_buttons.h"
#include "game/prefs_keys.h"
#include "game/sounds.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/loop/loop.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_layout.h"

namespace game {

namespace {
// Runs a panel that holds the game paused while it is open. Press is the entry: it leads to Open
// from the gear, or to Close or Toggle from the panel. Toggle changes a stored setting and ends in
// Apply, which brings the view settings and the rows' looks into line with the preferences.
// Whether the panel is open is read from its object's active flag, so Open and Close must switch
// that flag and the pause together.
constexpr const char* kRowNames[] = {"SoundRow", "VibrationRow", "EmblemsRow", "LargeTextRow"};
const engine::Color kOnRow{0.2f, 0.62f, 0.38f, 1}, kOffRow{0.42f, 0.45f, 0.52f, 1};

// The edges count as inside: a rect at 10, 20 of size 100 by 40 takes x from 10 to 110 and y from
// 20 to 60.
bool Inside(engine::Vec2 p, engine::Vec4 rect) {
  return p.x >= rect.x && p.x <= rect.x + rect.z && p.y >= rect.y && p.y <= rect.y + rect.w;
}
}  // namespace

void UI_SettingsPanel::Awake() {
  buttons = NeedOwn<UI_SettingsButtons>("buttons");
  gear = NeedChild(transform(), "Settings", "gear")->gameObject();
  // The result is dropped; the call makes sure that the gear has an Image, which Press later
  // fetches and compares without a null check.
  Need<engine::Image>(gear, "gear");
  panel = NeedObject("SettingsPanel", "panel");
  // kRowNames follows the order of enum Row, so index i means the same switch here, in On and in
  // Toggle. A new row needs its place in both.
  for (int i = 0; i < kRows; ++i) {
    engine::GameObject* row = NeedChild(panel->transform(), kRowNames[i], kRowNames[i])->gameObject();
    rows[i].image = Need<engine::Image>(row, kRowNames[i]);
    rows[i].state =
        Need<engine::Text>(NeedChild(row->transform(), "State", kRowNames[i])->gameObject(),
                           kRowNames[i]);
  }
  back = Need<engine::Image>(NeedChild(panel->transform(), "Back", "back")->gameObject(), "back");
  panel->SetActive(false);
  // Works whichever Awake runs first, as SoundOn and VibrationOn read only the preferences and
  // none of the buttons' own parts.
  Apply();
  claim = engine().input().AddPressClaim([this](engine::Vec2 p) { return Press(p); });
}

void UI_SettingsPanel::OnDestroy() {
  engine().input().RemovePressClaim(claim);
  // Without this, a panel destroyed while open would leave the game paused.
  if (IsOpen()) engine().SetPaused(false);
}

bool UI_SettingsPanel::IsOpen() const { return panel && panel->ActiveSelf(); }

void UI_SettingsPanel::Open() {
  if (IsOpen()) return;
  panel->SetActive(true);
  // The corner buttons hide behind the panel, so that a press there is the panel's.
  for (const char* name : {"Settings", "Sound", "Vibration"})
    if (engine::Transform* t = transform()->Find(name)) t->gameObject()->SetActive(false);
  // The corner buttons can change sound and vibration while the panel is closed without updating
  // its rows, so the rows are refreshed on opening.
  Apply();
  // Silent, like closing: a paused stretch leaves no mark on the trace.
  engine().SetPaused(true);
}

void UI_SettingsPanel::Close() {
  if (!IsOpen()) return;
  panel->SetActive(false);
  for (const char* name : {"Settings", "Sound", "Vibration"})
    if (engine::Transform* t = transform()->Find(name)) t->gameObject()->SetActive(true);
  engine().SetPaused(false);
}

bool UI_SettingsPanel::EmblemsOn() const {
  return engine().prefs().GetInt(prefs::kEmblems, 1) != 0;
}

bool UI_SettingsPanel::LargeTextOn() const {
  return engine().prefs().GetInt(prefs::kLargeText, 0) != 0;
}

bool UI_SettingsPanel::On(int row) const {
  switch (row) {
    case kSound: return buttons->SoundOn();
    case kVibration: return buttons->VibrationOn();
    case kEmblems: return EmblemsOn();
    // Stands for kLargeText, the one row left; callers pass 0 to kRows - 1.
    default: return LargeTextOn();
  }
}

void UI_SettingsPanel::Toggle(int row) {
  switch (row) {
    case kSound: buttons->ToggleSound(); break;
    case kVibration: buttons->ToggleVibration(); break;
    case kEmblems: engine().prefs().SetInt(prefs::kEmblems, EmblemsOn() ? 0 : 1); break;
    default: engine().prefs().SetInt(prefs::kLargeText, LargeTextOn() ? 0 : 1); break;
  }
  // The sound and vibration toggles play the click themselves, so playing it for those rows too
  // would double it.
  if (row == kEmblems || row == kLargeText) engine().audio().Play(sounds::kToggle);
  Apply();
}

void UI_SettingsPanel::Apply() {
  engine::CurrentViewSettings().emblems = EmblemsOn();
  engine::CurrentViewSettings().largeText = LargeTextOn();
  for (int i = 0; i < kRows; ++i) {
    rows[i].image->color = On(i) ? kOnRow : kOffRow;
    rows[i].state->text = On(i) ? "ON" : "OFF";
  }
}

// While open, the panel takes every press: a switch toggles, "BACK" closes, a press
// elsewhere does nothing. While closed, only the gear is the panel's.
bool UI_SettingsPanel::Press(engine::Vec2 p) {
  if (!gameObject()->ActiveInHierarchy()) return false;
  const auto& input = engine().input();
  // Taken once per press. Every branch that opens, closes or toggles returns at once, so the list
  // is not used after the interface has changed.
  const auto layout = engine::LayoutUi(world(), input.ScreenWidth(), input.ScreenHeight());
  if (!IsOpen()) {
    auto* image = gear->GetComponent<engine::Image>();
    for (const engine::UiElement& e : layout) {
      if (e.image != image) continue;
      const engine::Vec2 centre(e.rect.x + e.rect.z / 2, e.rect.y + e.rect.w / 2);
      // The gear is round too: at 60 wide and high, a press 24 right and 24 down gives 0.64 + 0.64
      // = 1.28 and is left to others, while one 30 right gives exactly 1 and opens the panel.
      const engine::Vec2 d = (p - centre) / (engine::Vec2(e.rect.z, e.rect.w) / 2.0f);
      if (d.x * d.x + d.y * d.y > 1) return false;
      Open();
      return true;
    }
    return false;
  }
  for (const engine::UiElement& e : layout) {
    // An image under the press that is neither "Back" nor a row does not end the search, so a
    // backdrop listed earlier cannot hide a switch.
    if (!e.image || !Inside(p, e.rect)) continue;
    if (e.image == back) {
      Close();
      return true;
    }
    for (int i = 0; i < kRows; ++i)
      if (e.image == rows[i].image) {
        Toggle(i);
        return true;
      }
  }
  return true;
}

}  // namespace game
