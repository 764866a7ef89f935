// A game started from the launch scene of a small build (tests/data/level/small_game): the
// real launch scene, then the same little level seven times, so N is 8 and winning
// scene 7 wraps to 6. Preferences are given up front, as a previous run left them.
#pragma once

#include "support/fixture.h"

#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace leveltest {

inline std::shared_ptr<engine::MemoryPrefsStore> StoredPrefs(std::map<std::string, int> values) {
  auto store = std::make_shared<engine::MemoryPrefsStore>();
  store->values = std::move(values);
  return store;
}

class LevelRun : public testsupport::GameFixture {
 public:
  static constexpr int kSceneCount = 8;

  explicit LevelRun(std::map<std::string, int> prefs = {})
      : GameFixture(AR_TEST_DATA_DIR "/level/small_game", 1, StoredPrefs(prefs)) {}

  // Frame 1 opens the launch scene (set-up, then the manager's first frame requests
  // the level); frame 2 puts the level scene in place.
  void Launch() {
    LoadBuild(0);
    Step(2);
  }

  std::vector<engine::AnalyticsEvent> Progression() const {
    return Payloads<engine::AnalyticsEvent>();
  }
  // Scene requests and loads.
  size_t SceneEvents() const {
    return Events<engine::SceneRequestEvent>().size() + Events<engine::SceneLoadEvent>().size();
  }
  float Curtain() { return Get<engine::Image>("Curtain")->color.a; }
  int Pref(const std::string& key) { return engine().prefs().GetInt(key, -999); }
  int ActiveScene() { return engine().scenes().ActiveSceneIndex(); }
  double Now() { return engine().Time(); }
};

}  // namespace leveltest
