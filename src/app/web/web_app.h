// The game in the browser: the same engine as the native app (app::MakeGameEngine)
// with the browser's services, a WebGL2 context on the page's canvas, and one
// function that advances and draws one frame, called from the browser's frame
// callback.
//
// With ?test=1 in the address a test hook is on: frames advance by a fixed 1/60 s
// (so runs repeat), and window.airportTest reads the game's state, steps frames
// and lets the bot play. Without it none of that is reachable.
#pragma once

#include "app/bot.h"
#include "app/web/web_services.h"
#include "platform/loop/loop.h"
#include "platform/render/render.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace app::web {

class WebApp {
 public:
  // Builds the engine; on bad data shows the error on the page. False when the
  // game cannot run.
  bool Start();
  // The browser's frame callback.
  void Frame();

  bool TestHook() const { return testHook_; }
  // The state the test hook reports, as JSON.
  std::string StateJson() const;
  // Advances `frames` frames of 1/60 s without drawing them.
  void StepFrames(int frames);
  // Advances `frames` frames of 1/60 s, each drawn and its work timed as in play.
  void StepDrawnFrames(int frames);
  void StartBot(const std::string& aim);
  // The work of every frame drawn since the last call, in ms, as a JSON array.
  std::string TakeFrameWork();
  void ForgetEvents() { events_ = {}; }
  // Paused, the browser's frames neither advance nor draw the game: only
  // StepFrames does, so a test decides exactly which frame sees its input.
  void SetPaused(bool paused) { paused_ = paused; }
  // The page was hidden (a call, the app switcher, a locked screen) or shown again.
  // Hidden, no frame advances and the sound stops; shown, play resumes from the same
  // frame, its first step a plain frame long however long the page was away.
  void SetHidden(bool hidden);

 private:
  bool CreateContext();
  void FitCanvas();
  void Advance(float frameTime);
  void Fail(const std::string& message);

  std::shared_ptr<LocalStoragePrefs> prefs_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::Renderer> renderer_;
  std::unique_ptr<Bot> bot_;
  int width_ = 0, height_ = 0;
  double lastSeconds_ = -1;
  double nextDue_ = 0;
  bool testHook_ = false;
  bool wallClock_ = false;
  bool failed_ = false;
  bool drawn_ = false;
  bool paused_ = false;
  bool hidden_ = false;
  bool resumed_ = false;  // the next frame is the first after a pause
  uint64_t resumedAt_ = 0;  // the last such frame
  std::string error_;
  std::deque<engine::TraceEvent> events_;  // test hook only: the recent service calls
  // Test hook only: the frame time each recent frame advanced by.
  std::deque<std::pair<uint64_t, float>> frameTimes_;
  std::vector<double> frameWork_;
};

}  // namespace app::web
