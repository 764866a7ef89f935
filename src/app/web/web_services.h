// The browser's side of the engine's services: preferences in localStorage,
// analytics to the console and a bounded log in storage, vibration, and the
// pointer from the page's pointer events.
#pragma once

#include "platform/loop/loop.h"

#include <map>
#include <string>

namespace app::web {

// Preferences in one localStorage entry, in the same text format as the desktop's
// file. A store that is missing, blocked (private mode) or full leaves the game
// playing from its defaults with what it has in memory; the player is told once,
// in the console, and later writes stay quiet.
class LocalStoragePrefs : public engine::PrefsStore {
 public:
  explicit LocalStoragePrefs(std::string key) : key_(std::move(key)) {}
  std::map<std::string, int> Load() override;
  bool Save(const std::map<std::string, int>& values) override;
  bool Warned() const { return warned_; }

 private:
  void WarnOnce(const std::string& why);
  std::string key_;
  bool warned_ = false;
};

// The primary pointer (touch, pen or mouse) of the canvas, in drawing-buffer pixels
// with the origin at the bottom left. A press that ends between two frames still
// counts as held for the next one.
class BrowserPointer : public engine::InputSource {
 public:
  engine::PointerState Sample(uint64_t frame) override;
};

// Analytics lines to the console and to a log in storage that keeps the last
// `kAnalyticsLines`; vibration through the browser where it has it.
inline constexpr int kAnalyticsLines = 200;
void ConnectServices(engine::Engine& engine);

}  // namespace app::web
