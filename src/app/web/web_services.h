// The browser's side of the engine's services: preferences in localStorage,
// analytics to the console and a bounded log in storage, vibration, and the
// pointer from the page's pointer events.
#pragma once

#include "platform/input/input.h"
#include "platform/loop/loop.h"
#include "platform/prefs/prefs.h"

#include <map>
#include <string>

namespace app::web {

// Preferences in one localStorage entry, in the same text format as the desktop's
// file. Reading and writing are separate questions: stored progress that can be
// read is used even when nothing more can be written (a full store). A store that
// is missing, or whose read throws, leaves the game playing on in memory, and then
// nothing is written either, so progress we could not read is never overwritten. A
// failed write keeps the last good value (setItem either replaces it or leaves it).
// The player is told once, with one line on the page and in the console.
class LocalStoragePrefs : public engine::PrefsStore {
 public:
  explicit LocalStoragePrefs(std::string key) : key_(std::move(key)) {}
  std::map<std::string, int> Load() override;
  bool Save(const std::map<std::string, int>& values) override;
  bool Warned() const { return warned_; }

 private:
  void WarnOnce(const std::string& why);
  std::string key_;
  bool writable_ = true;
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
