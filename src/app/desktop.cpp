// The desktop window loop: the game at its target frame rate in a portrait window.
//
// The frame time given to the engine is the measured one, capped so that a stall
// (a window drag, a breakpoint) does not turn into a burst of physics steps.
#include "app/runner.h"

#include "app/fatal.h"

#include "platform/audio/audio.h"
#include "platform/render/gl/window.h"
#include "platform/render/render.h"
#include "platform/services/services.h"


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace app {

int RunDesktop(const RunOptions& options) {
  std::string error;
  engine::WindowOptions wo;
  auto window = engine::Window::Open(wo, &error);
  if (!window) {
    std::fprintf(stderr, "airport-runner: no window (%s); try --headless\n", error.c_str());
    return 1;
  }
  try {
    auto e = MakeGameEngine(options);
    // Progression events go to a log beside the preferences.
    auto logPath = (options.prefsFile.empty() ? engine::DefaultDataFolder()
                                              : options.prefsFile.parent_path()) /
                   "analytics.jsonl";
    auto log = std::make_shared<std::ofstream>(logPath, std::ios::app);
    e->analytics().sink = [log](const std::string& line) {
      if (*log) *log << line << '\n' << std::flush;
    };
    e->trace().keepEvents = false;
    e->audio().SetDevice(engine::OpenAudioDevice());
    e->input().SetSource(window->PointerSource());
    auto renderer = engine::MakeGlRenderer();
    double last = window->Time();
    while (!window->ShouldClose()) {
      window->PollEvents();
      window->FeedScreenSize(e->input());
      e->SetRenderer(renderer.get(), window->Width(), window->Height());
      double now = window->Time();
      float dt = static_cast<float>(std::clamp(now - last, 1.0 / 240, 0.1));
      last = now;
      e->Step(dt);
      window->SwapBuffers();
      // Without vsync, hold the target rate ourselves.
      int fps = e->TargetFrameRate() > 0 ? e->TargetFrameRate() : 60;
      double spare = 1.0 / fps - (window->Time() - now);
      if (spare > 0.002) std::this_thread::sleep_for(std::chrono::duration<double>(spare - 0.001));
    }
    return 0;
  } catch (const std::exception& err) {
    return ReportFatal(err);
  }
}

}  // namespace app
