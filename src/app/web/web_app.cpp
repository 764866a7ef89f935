// The web app's frame loop, error page and test hook state.
#include "app/web/web_app.h"

#include "app/fatal.h"
#include "app/runner.h"
#include "app/web/browser.h"
#include "app/web/packed_assets.h"
#include "game/prefs_keys.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/services/services.h"
#include "platform/ui/ui_layout.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <GLES3/gl3.h>
#include <nlohmann/json.hpp>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>

namespace app::web {

namespace {
constexpr float kFixedFrame = 1.0f / 60.0f;
// A frame longer than this is a stall (a page frozen without a word, a debugger):
// it is taken as a pause, and play resumes with a plain frame, never with a burst
// of catch-up steps.
constexpr double kStall = 0.25;
// A late frame below that advances by at most this (a few physics steps).
constexpr double kLongestFrame = 0.1;
constexpr size_t kKeptFrameTimes = 240;
constexpr size_t kKeptFrameWork = 100000;
constexpr size_t kKeptEvents = 4000;
constexpr const char* kPrefsKey = "airport-runner.prefs";
}  // namespace

bool WebApp::Start() {
  testHook_ = ar_url_flag("test") != 0;
  // A test of the frame clock itself runs the hook on the browser's real time.
  wallClock_ = testHook_ && ar_url_flag("wallclock") != 0;
  // The interface font is packed with the assets (a subset of the glyphs we show).
  setenv("AR_FONT", "/font/interface.ttf", 0);
  if (!CreateContext()) return false;
#ifdef AR_PACKED_ASSETS
  if (std::string error; !UnpackAssets(AR_PACKED_ASSETS, "/assets", &error)) {
    Fail("The game's data could not be unpacked: " + error);
    return false;
  }
#endif
  ar_pointer_install();
  ar_page_watch();
  ar_storage_persist();
  prefs_ = std::make_shared<LocalStoragePrefs>(kPrefsKey);
  RunOptions options;
  options.assets = "/assets";
  options.prefsStore = prefs_;
  options.seed = static_cast<uint64_t>(emscripten_get_now());
  if (testHook_) options.seed = 1;
  try {
    engine_ = MakeGameEngine(options);
  } catch (const std::exception& e) {
    Fail(FatalLine(e));
    return false;
  }
  ConnectServices(*engine_);
  engine_->input().SetSource(std::make_shared<BrowserPointer>());
  if (testHook_) {
    engine_->trace().keepEvents = false;
    engine_->trace().recordLifecycle = false;
    auto previous = engine_->trace().sink;
    engine_->trace().sink = [this, previous](const engine::TraceEvent& e) {
      if (previous) previous(e);
      events_.push_back(e);
      if (events_.size() > kKeptEvents) events_.pop_front();
    };
    ar_test_install();
  } else {
    // Nobody reads the trace in play: keep no events.
    engine_->trace().keepEvents = false;
    engine_->trace().recordLifecycle = false;
  }
  renderer_ = engine::MakeGlRenderer();
  return true;
}

bool WebApp::CreateContext() {
  EmscriptenWebGLContextAttributes a;
  emscripten_webgl_init_context_attributes(&a);
  a.majorVersion = 2;
  a.minorVersion = 0;
  a.alpha = false;
  a.depth = true;
  a.stencil = false;
  a.antialias = true;
  a.premultipliedAlpha = true;
  a.preserveDrawingBuffer = false;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context("#canvas", &a);
  if (ctx <= 0) {
    Fail("This browser cannot show the game: WebGL2 is not available.");
    return false;
  }
  emscripten_webgl_make_context_current(ctx);
  ar_context_watch();
  return true;
}

void WebApp::Fail(const std::string& message) {
  failed_ = true;
  error_ = message;
  ar_show_error(message.c_str());
}

void WebApp::FitCanvas() {
  int size[6] = {0, 0, 0, 0, 0, 0};
  ar_canvas_fit(size);
  width_ = size[0];
  height_ = size[1];
  engine::SetScreenSafeInsets(engine::Vec4(size[2], size[3], size[4], size[5]));
  engine_->SetRenderer(renderer_.get(), width_, height_);
}

void WebApp::Advance(float frameTime) {
  try {
    if (bot_) bot_->BeforeFrame();
    engine_->Step(frameTime);
  } catch (const std::exception& e) {
    Fail(FatalLine(e));
  }
}

void WebApp::Frame() {
  if (failed_ || !engine_) {
    emscripten_cancel_main_loop();
    return;
  }
  if (paused_ || hidden_) return;
  double now = emscripten_get_now() / 1000.0;
  float frameTime = kFixedFrame;
  if (resumed_ || (lastSeconds_ >= 0 && now - lastSeconds_ > kStall)) {
    // Back from a pause: the clock starts afresh here.
    resumed_ = false;
    lastSeconds_ = -1;
    resumedAt_ = engine_->FrameCount() + 1;
  }
  if (!testHook_ || wallClock_) {
    // Frames at the game's target rate at most, even on a 90 or 120 Hz display: a
    // frame is due every 1/fps s; a late one moves the schedule rather than racing.
    int fps = engine_->TargetFrameRate() > 0 ? engine_->TargetFrameRate() : 60;
    double interval = 1.0 / fps;
    if (lastSeconds_ >= 0) {
      if (now < nextDue_ - 0.002) return;
      frameTime = static_cast<float>(std::min(now - lastSeconds_, kLongestFrame));
    }
    nextDue_ = (lastSeconds_ < 0 || now - nextDue_ > interval) ? now + interval
                                                               : nextDue_ + interval;
    lastSeconds_ = now;
  }
  double start = emscripten_get_now();
  FitCanvas();
  Advance(frameTime);
  if (testHook_) {
    frameTimes_.emplace_back(engine_->FrameCount(), frameTime);
    if (frameTimes_.size() > kKeptFrameTimes) frameTimes_.pop_front();
    // The game's own work in this frame (simulation, drawing lists, GL calls),
    // for the frame-time benchmark.
    if (frameWork_.size() < kKeptFrameWork) frameWork_.push_back(emscripten_get_now() - start);
  }
  if (!failed_ && !drawn_) {
    drawn_ = true;
    ar_first_frame();
  }
}

std::string WebApp::TakeFrameWork() {
  nlohmann::json j = frameWork_;
  frameWork_.clear();
  return j.dump();
}

void WebApp::SetHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  if (!hidden) resumed_ = true;
  if (engine_) {
    if (hidden) engine_->audio().Pause();
    else engine_->audio().Resume();
  }
}

void WebApp::StepDrawnFrames(int frames) {
  if (failed_ || !engine_) return;
  for (int i = 0; i < frames && !failed_; ++i) {
    double start = emscripten_get_now();
    FitCanvas();
    Advance(kFixedFrame);
    if (frameWork_.size() < kKeptFrameWork) frameWork_.push_back(emscripten_get_now() - start);
    // Untimed: wait here until the GPU process has drawn the frame, so that the next
    // frame's GL calls do not wait on a full command queue (a software GPU is
    // slower than any phone's) and its time is the game's own work.
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  }
}

void WebApp::StepFrames(int frames) {
  if (failed_ || !engine_) return;
  engine_->SetRenderer(nullptr, width_, height_);
  for (int i = 0; i < frames && !failed_; ++i) Advance(kFixedFrame);
  engine_->SetRenderer(renderer_.get(), width_, height_);
}

void WebApp::StartBot(const std::string& aim) {
  if (!engine_ || failed_) return;
  if (aim.empty() || aim == "off") {
    bot_.reset();
    return;
  }
  bot_ = std::make_unique<Bot>(*engine_, aim, 1);
}

std::string WebApp::StateJson() const {
  nlohmann::json j;
  j["error"] = error_;
  if (!engine_) return j.dump();
  auto& e = *engine_;
  j["frame"] = e.FrameCount();
  j["time"] = e.Time();
  j["level"] = e.prefs().GetInt(game::prefs::kLevel, game::prefs::kFirstLevel);
  j["savedLevel"] = e.prefs().HasKey(game::prefs::kLevel);
  j["sceneIndex"] = e.scenes().ActiveSceneIndex();
  j["sceneCount"] = e.scenes().SceneCount();
  j["canvas"] = {width_, height_};
  engine::Vec4 in = engine::ScreenSafeInsets();
  j["safeInsets"] = {in.x, in.y, in.z, in.w};
  // The interface as drawn: each element's object and rectangle in pixels.
  auto& ui = j["ui"] = nlohmann::json::array();
  for (const engine::UiElement& el : engine::LayoutUi(e.world(), width_, height_)) {
    const engine::Component* c = el.image ? static_cast<const engine::Component*>(el.image) : el.text;
    ui.push_back({{"name", c->gameObject()->Name()},
                  {"rect", {el.rect.x, el.rect.y, el.rect.z, el.rect.w}}});
  }
  j["pointer"] = {{"down", e.input().PrimaryDown()},
                  {"held", e.input().PrimaryHeld()},
                  {"x", e.input().PointerPosition().x},
                  {"y", e.input().PointerPosition().y}};
  j["prefsWarned"] = prefs_ && prefs_->Warned();
  j["heapBytes"] = mallinfo().uordblks;  // in use by the game's allocations
  j["hidden"] = hidden_;
  j["resumedAt"] = resumedAt_;
  auto& times = j["frameTimes"] = nlohmann::json::array();
  for (const auto& [frame, dt] : frameTimes_) times.push_back({frame, dt});
  j["prefs"] = e.prefs().Values();
  j["player"] = nullptr;
  if (auto* player = e.world().FindWithTag("Player")) {
    auto p = player->transform()->Position();
    j["player"] = {{"x", p.x}, {"y", p.y}, {"z", p.z}};
  }
  j["bot"] = bot_ ? nlohmann::json{{"wins", bot_->Wins()}, {"losses", bot_->Losses()}}
                  : nlohmann::json(nullptr);
  auto& events = j["events"] = nlohmann::json::array();
  for (const auto& ev : events_)
    events.push_back(nlohmann::json::parse(engine::Trace::ToJson(ev)));
  return j.dump();
}

}  // namespace app::web
