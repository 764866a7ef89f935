// The level badge shows the stored level number, which goes on counting after the
// scenes start over.
#include "support/fixture.h"
#include "support/scene_error.h"

#include "platform/ui/ui.h"

#include <gtest/gtest.h>

TEST(LevelBadge, ShowsTheStoredLevelAndNamesAMissingText) {
  testsupport::GameFixture f;
  f.engine().prefs().SetInt("level", 17);
  f.Load(R"({"objects": [{"name": "LevelNumber",
    "components": [{"type": "Text", "text": "LEVEL 1"}, {"type": "UI_LevelNumber"}]}]})");
  f.Step();
  auto* badge = f.world().FindByName("LevelNumber");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->GetComponent<engine::Text>()->text, "LEVEL 17");

  // A first run has no level stored yet: it is level 1, whatever the text said before.
  testsupport::GameFixture first;
  first.Load(R"({"objects": [{"name": "LevelNumber",
    "components": [{"type": "Text", "text": "LEVEL ?"}, {"type": "UI_LevelNumber"}]}]})");
  first.Step();
  EXPECT_EQ(first.Get<engine::Text>("LevelNumber")->text, "LEVEL 1");

  testsupport::GameFixture g;
  g.Load(R"({"objects": [{"name": "Badge", "components": [{"type": "UI_LevelNumber"}]}]})");
  testsupport::ExpectSceneError([&] { g.Step(); }, {"UI_LevelNumber on 'Badge': field 'text'"});
}
