// The browser's entry point: starts the web app and hands its frame function to the
// browser's frame callback (requestAnimationFrame); the exported functions serve the
// test hook, which answers only when the page was opened with ?test=1.
#include "app/web/web_app.h"

#include <emscripten.h>

#include <string>

namespace {
app::web::WebApp& App() {
  static app::web::WebApp app;
  return app;
}
void Frame() { App().Frame(); }
}  // namespace

extern "C" {

// The page's visibility, from web_library.js (visibilitychange, pagehide, pageshow).
EMSCRIPTEN_KEEPALIVE void ar_page_visibility(int visible) { App().SetHidden(visible == 0); }

EMSCRIPTEN_KEEPALIVE const char* ar_test_state() {
  static std::string text;
  text = App().TestHook() ? App().StateJson() : "{}";
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* ar_test_frame_work() {
  static std::string text;
  text = App().TestHook() ? App().TakeFrameWork() : "[]";
  return text.c_str();
}

// Drops the recent trace events the hook keeps, so that a heap figure holds the game's
// own allocations and not the hook's log.
EMSCRIPTEN_KEEPALIVE void ar_test_forget_events() {
  if (App().TestHook()) App().ForgetEvents();
}

EMSCRIPTEN_KEEPALIVE void ar_test_step_drawn(int frames) {
  if (App().TestHook() && frames > 0) App().StepDrawnFrames(frames);
}

EMSCRIPTEN_KEEPALIVE void ar_test_step(int frames) {
  if (App().TestHook() && frames > 0) App().StepFrames(frames);
}

EMSCRIPTEN_KEEPALIVE void ar_test_pause(int paused) {
  if (App().TestHook()) App().SetPaused(paused != 0);
}

EMSCRIPTEN_KEEPALIVE void ar_test_bot(const char* aim) {
  if (App().TestHook() && aim) App().StartBot(aim);
}

}  // extern "C"

int main() {
  if (!App().Start()) return 0;
  emscripten_set_main_loop(Frame, 0, 0);
  return 0;
}
