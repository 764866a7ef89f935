// The settings panel of the launch scene: the gear opens it over the play and pauses
// the game, its switches are kept in the preferences and outlast a restart, "BACK"
// resumes the run where it stood, and the panel fits small and landscape screens.
#include "game/level/settings_panel.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_layout.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::GameFixture;

// Where `object`'s image is drawn on a 1080 x 1920 screen, or a failure.
engine::Vec2 Centre(GameFixture& f, const std::string& object) {
  auto* image = f.Get<engine::Image>(object);
  for (const auto& e : engine::LayoutUi(f.world(), 1080, 1920))
    if (e.image && e.image == image) return {e.rect.x + e.rect.z / 2, e.rect.y + e.rect.w / 2};
  ADD_FAILURE() << object << " is not drawn";
  return {0, 0};
}

// An object of the settings panel by its path there ("" for the panel), shown or not.
engine::GameObject* Child(GameFixture& f, const char* path) {
  engine::Transform* t = nullptr;
  for (engine::GameObject* o : f.world().Objects())
    if (o->Name() == "SettingsPanel" && !o->IsDestroyed()) t = o->transform();
  std::string rest = path;
  while (t && !rest.empty()) {
    size_t slash = rest.find('/');
    t = t->Find(rest.substr(0, slash));
    rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
  }
  return t ? t->gameObject() : nullptr;
}

std::string State(GameFixture& f, const char* row) {
  return Child(f, (std::string(row) + "/State").c_str())->GetComponent<engine::Text>()->text;
}

void Tap(GameFixture& f, engine::Vec2 p) {
  f.Press(p.x, p.y);
  f.Step();
  f.Release();
  f.Step();
}

// The real game from its launch scene, with the preferences of an earlier run.
std::unique_ptr<GameFixture> Launch(std::shared_ptr<engine::MemoryPrefsStore> prefs) {
  auto f = std::make_unique<GameFixture>(AR_ASSETS_DIR, 1, prefs);
  f->LoadBuild(0);
  f->Step(3);
  return f;
}

engine::Vec2 RowCentre(GameFixture& f, const char* row) {
  auto* image = Child(f, row)->GetComponent<engine::Image>();
  for (const auto& e : engine::LayoutUi(f.world(), 1080, 1920))
    if (e.image == image) return {e.rect.x + e.rect.z / 2, e.rect.y + e.rect.w / 2};
  ADD_FAILURE() << row << " is not drawn";
  return {0, 0};
}

TEST(SettingsPanel, SwitchesAreKeptAndOutlastARestart) {
  auto prefs = std::make_shared<engine::MemoryPrefsStore>();
  {
    auto f = Launch(prefs);
    auto* panel = f->Find("SettingsCanvas")->GetComponent<game::UI_SettingsPanel>();
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_TRUE(engine::CurrentViewSettings().emblems);  // on by default
    EXPECT_FALSE(engine::CurrentViewSettings().largeText);
    Tap(*f, Centre(*f, "Settings"));
    ASSERT_TRUE(panel->IsOpen());
    EXPECT_EQ(State(*f, "EmblemsRow"), "ON");
    EXPECT_EQ(State(*f, "LargeTextRow"), "OFF");
    for (const char* row : {"EmblemsRow", "LargeTextRow", "SoundRow", "VibrationRow"})
      Tap(*f, RowCentre(*f, row));
    EXPECT_EQ(State(*f, "EmblemsRow"), "OFF");
    EXPECT_EQ(State(*f, "SoundRow"), "OFF");
    EXPECT_FALSE(engine::CurrentViewSettings().emblems);
    EXPECT_TRUE(engine::CurrentViewSettings().largeText);
    EXPECT_TRUE(f->engine().audio().Muted());
    // A press beside the switches does nothing and stays the panel's.
    Tap(*f, {540, 1800});
    EXPECT_TRUE(panel->IsOpen());
    Tap(*f, RowCentre(*f, "Back"));
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_FALSE(f->engine().Paused());
  }
  engine::CurrentViewSettings() = {};
  auto f = Launch(prefs);
  EXPECT_EQ(prefs->values["emblems"], 0);
  EXPECT_EQ(prefs->values["largeText"], 1);
  EXPECT_FALSE(engine::CurrentViewSettings().emblems);
  EXPECT_TRUE(engine::CurrentViewSettings().largeText);
  EXPECT_TRUE(f->engine().audio().Muted());
  EXPECT_FALSE(f->engine().haptics().enabled);
  EXPECT_EQ(State(*f, "LargeTextRow"), "ON");
  engine::CurrentViewSettings() = {};
}

// A level run started by a touch, with the panel open for `pausedFrames` frames from
// frame 90 on (none: never opened); the trace of what the game did.
std::vector<std::string> PlayLevel(int pausedFrames) {
  auto f = Launch(std::make_shared<engine::MemoryPrefsStore>());
  f->Step(20);
  Tap(*f, {540, 700});  // the first touch starts the run
  f->Step(60);
  auto* panel = f->Find("SettingsCanvas")->GetComponent<game::UI_SettingsPanel>();
  if (pausedFrames > 0) {
    engine::Vec2 gear = Centre(*f, "Settings");
    const uint64_t frame = f->engine().FrameCount();
    const double time = f->engine().Time();
    Tap(*f, gear);  // the press frame itself still runs
    EXPECT_TRUE(panel->IsOpen());
    EXPECT_TRUE(f->engine().Paused());
    f->Step(pausedFrames);
    EXPECT_EQ(f->engine().FrameCount(), frame + 1);
    EXPECT_DOUBLE_EQ(f->engine().Time(), time + testsupport::kFrame);
    engine::Vec2 back = RowCentre(*f, "Back");
    f->Press(back.x, back.y);
    f->Step();
    f->Release();
    EXPECT_FALSE(panel->IsOpen());
  } else {
    f->Step(1);
  }
  f->Step(240);
  std::vector<std::string> lines;
  for (const auto& e : f->engine().trace().Events()) lines.push_back(engine::Trace::ToJson(e));
  return lines;
}

TEST(SettingsPanel, ThePanelPausesTheRunWhichGoesOnAsIfNeverStopped) {
  auto plain = PlayLevel(0);
  auto paused = PlayLevel(120);
  ASSERT_GT(plain.size(), 20u);
  EXPECT_EQ(paused, plain);
}

TEST(SettingsPanel, FitsSmallPhonesAndLandscape) {
  auto f = Launch(std::make_shared<engine::MemoryPrefsStore>());
  Tap(*f, Centre(*f, "Settings"));
  engine::GameObject* panel = Child(*f, "");
  ASSERT_TRUE(panel->ActiveSelf());
  struct Size {
    int w, h;
  };
  for (Size s : {Size{320, 568}, Size{568, 320}, Size{1920, 1080}, Size{1080, 2400}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    int shown = 0;
    for (const auto& e : engine::LayoutUi(f->world(), s.w, s.h)) {
      if (e.camera) continue;  // an inset picture (the win's cheer), not the panel's
      const engine::Component* c = e.image ? static_cast<const engine::Component*>(e.image)
                                           : static_cast<const engine::Component*>(e.text);
      bool inPanel = false;
      for (auto* t = c->gameObject()->transform(); t; t = t->Parent())
        inPanel = inPanel || t->gameObject() == panel;
      if (!inPanel) continue;
      ++shown;
      EXPECT_GE(e.rect.x, -0.5f);
      EXPECT_GE(e.rect.y, -0.5f);
      EXPECT_LE(e.rect.x + e.rect.z, s.w + 0.5f);
      EXPECT_LE(e.rect.y + e.rect.w, s.h + 0.5f);
      // Text no smaller than 12 pixels: a phone's smallest comfortable size.
      if (e.text) {
        EXPECT_GE(e.text->fontSize * e.scale, 12.0f) << e.text->text;
      }
    }
    EXPECT_GT(shown, 10);
  }
}

}  // namespace
