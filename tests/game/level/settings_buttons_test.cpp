// The sound and vibration buttons of the launch scene: a press toggles its setting,
// keeps it in the preferences and never reaches the game; presses elsewhere do.
#include "game/level/settings_buttons.h"
#include "platform/audio/audio.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_layout.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The buttons (and the settings panel they sit beside) exactly as the launch scene
// holds them.
std::string SettingsCanvas() {
  std::ifstream f(std::string(AR_ASSETS_DIR) + "/scenes/launch.json");
  const engine::Json launch = engine::Json::parse(f);
  engine::Json objects = engine::Json::array();
  for (const auto& o : launch["objects"])
    if (o["name"] == "SettingsCanvas" || o["name"] == "SettingsPanel") objects.push_back(o);
  if (objects.size() != 2) ADD_FAILURE() << "the launch scene lacks its settings";
  return engine::Json{{"objects", objects}}.dump();
}

engine::Vec2 Centre(testsupport::GameFixture& f, const std::string& button) {
  auto* image = f.Get<engine::Image>(button);
  for (const auto& e : engine::LayoutUi(f.world(), 1080, 1920))
    if (e.image == image) return {e.rect.x + e.rect.z / 2, e.rect.y + e.rect.w / 2};
  ADD_FAILURE() << button << " is not drawn";
  return {0, 0};
}

engine::GameObject* OffMark(testsupport::GameFixture& f, const char* button) {
  return f.Find("SettingsCanvas")->transform()->Find(button)->Find("Off")->gameObject();
}

// One frame with the pointer pressed at `p`, then one with it released.
void Tap(testsupport::GameFixture& f, engine::Vec2 p, bool* reachedGame = nullptr) {
  f.Press(p.x, p.y);
  f.Step();
  if (reachedGame) *reachedGame = f.engine().input().PrimaryDown();
  f.Step();  // held
  if (reachedGame) *reachedGame = *reachedGame || f.engine().input().PrimaryHeld();
  f.Release();
  f.Step();
}

TEST(SettingsButtons, APressTogglesItsSettingAndNeverReachesTheGame) {
  testsupport::GameFixture f;
  f.Load(SettingsCanvas());
  f.Step();
  auto& prefs = f.engine().prefs();
  EXPECT_FALSE(prefs.HasKey("sound"));  // missing means on
  EXPECT_FALSE(f.engine().audio().Muted());

  bool reached = true;
  Tap(f, Centre(f, "Sound"), &reached);
  EXPECT_FALSE(reached);
  EXPECT_EQ(prefs.GetInt("sound", -1), 0);
  EXPECT_TRUE(f.engine().audio().Muted());
  EXPECT_TRUE(OffMark(f, "Sound")->ActiveSelf());

  Tap(f, Centre(f, "Sound"), &reached);
  EXPECT_FALSE(reached);
  EXPECT_EQ(prefs.GetInt("sound", -1), 1);
  EXPECT_FALSE(f.engine().audio().Muted());
  EXPECT_EQ(f.Count(engine::SoundEvent{"toggle", 1, 1}), 1);  // heard only once sound is back

  Tap(f, Centre(f, "Vibration"), &reached);
  EXPECT_FALSE(reached);
  EXPECT_EQ(prefs.GetInt("vibration", -1), 0);
  EXPECT_FALSE(f.engine().haptics().enabled);

  // The square's corner outside the round button, and the middle of the screen,
  // belong to the game.
  engine::Vec2 corner = Centre(f, "Sound") + engine::Vec2(50, 50);
  Tap(f, corner, &reached);
  EXPECT_TRUE(reached);
  Tap(f, {540, 600}, &reached);
  EXPECT_TRUE(reached);
  EXPECT_EQ(prefs.GetInt("sound", -1), 1);
  EXPECT_EQ(prefs.GetInt("vibration", -1), 0);
}

TEST(SettingsButtons, StoredSettingsApplyAtSetUp) {
  struct Row {
    int sound, vibration;
  };
  for (Row r : {Row{0, 0}, Row{0, 1}, Row{1, 0}}) {
    testsupport::GameFixture f;
    f.engine().prefs().SetInt("sound", r.sound);
    f.engine().prefs().SetInt("vibration", r.vibration);
    f.Load(SettingsCanvas());
    EXPECT_EQ(f.engine().audio().Muted(), r.sound == 0);
    EXPECT_EQ(f.engine().haptics().enabled, r.vibration == 1);
    EXPECT_EQ(OffMark(f, "Vibration")->ActiveSelf(), r.vibration == 0);
    EXPECT_EQ(OffMark(f, "Sound")->ActiveSelf(), r.sound == 0);
  }
}

}  // namespace
