// The edits the fuzzers and the edited soak make take any JSON at all: a fuzzer hands
// the editor whatever it has, so odd shapes must be edited or left, never thrown on.
#include "game/game.h"
#include "level_edits.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(LevelEdits, AnyShapeOfJsonIsEditedWithoutThrowing) {
  game::RegisterGameComponents();
  soak::LevelEditor editor(AR_ASSETS_DIR, 7);
  const char* docs[] = {
      R"({"name": "a", "components": 5})",
      R"({"objects": [{"name": "p", "components": {"type": "Luggage"}}]})",
      R"({"name": "a", "components": "Luggage", "children": [{"name": "b"}]})",
      R"([1, "two", null, true, {"prefab": 3}])",
      R"(7)",
      R"(null)",
  };
  for (const char* text : docs) {
    SCOPED_TRACE(text);
    for (int round = 0; round < 300; ++round) {
      nlohmann::json doc = nlohmann::json::parse(text);
      for (int k = 0; k < 3; ++k) ASSERT_NO_THROW(editor.Edit(doc));
    }
  }
}

}  // namespace
