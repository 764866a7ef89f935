// Preferences, analytics, haptics and the pointer for the web build.
#include "app/web/web_services.h"

#include "app/web/browser.h"
#include "platform/audio/audio.h"
#include "platform/services/services.h"

#include <cstdlib>

namespace app::web {

void LocalStoragePrefs::WarnOnce(const std::string& why) {
  if (warned_) return;
  warned_ = true;
  ar_console(1, ("[prefs] " + why + ": progress is kept only until the page closes").c_str());
  ar_note((why + ": progress is kept until the page closes.").c_str());
}

std::map<std::string, int> LocalStoragePrefs::Load() {
  char* text = nullptr;
  int read = ar_storage_get(key_.c_str(), &text);
  if (read < 0) {
    // What is stored may be good progress we cannot see: leave it as it is.
    writable_ = false;
    WarnOnce(ar_storage_available() ? "This browser's storage cannot be read"
                                    : "This browser's storage is missing or blocked");
    return {};
  }
  if (read == 0) return {};
  std::string stored = text;
  std::free(text);
  std::map<std::string, int> values;
  if (!engine::FilePrefsStore::Parse(stored, &values)) {
    ar_console(1, "[prefs] the saved progress is damaged; starting afresh");
    return {};
  }
  return values;
}

bool LocalStoragePrefs::Save(const std::map<std::string, int>& values) {
  // The game goes on with the values in memory either way, so the engine need not
  // report every later write as well: the player has been told once.
  if (!writable_) return true;
  int written = ar_storage_set(key_.c_str(), engine::FilePrefsStore::Format(values).c_str());
  if (written == 0) WarnOnce("This browser's storage is full");
  if (written < 0) WarnOnce("This browser's storage cannot be written");
  return true;
}

engine::PointerState BrowserPointer::Sample(uint64_t /*frame*/) {
  float p[3] = {0, 0, 0};
  ar_pointer_sample(p);
  return {p[0] != 0, {p[1], p[2]}};
}

void ConnectServices(engine::Engine& engine) {
  engine.analytics().sink = [](const std::string& line) {
    ar_console(0, ("[analytics] " + line).c_str());
    ar_storage_append_line("airport-runner.analytics", line.c_str(), kAnalyticsLines);
  };
  engine.haptics().device = [](int milliseconds) { ar_vibrate(milliseconds); };
  engine.audio().SetDevice(engine::OpenAudioDevice());
}

}  // namespace app::web
