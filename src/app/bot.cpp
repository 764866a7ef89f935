// The headless bot: reads the level from the scene graph and drags the pointer.
#include "app/bot.h"

#include <cstdio>

namespace app {

Bot::Bot(engine::Engine& engine, std::string aim, uint64_t seed)
    : engine_(engine), aim_(std::move(aim)), random_(seed) {
  auto previous = engine_.trace().sink;
  engine_.trace().sink = [this, previous](const engine::TraceEvent& e) {
    if (previous) previous(e);
    OnEvent(e);
  };
}

void Bot::OnEvent(const engine::TraceEvent& e) {
  if (e.kind != "analytics") return;
  if (e.detail.rfind("Complete", 0) == 0) ++wins_;
  if (e.detail.rfind("Fail", 0) == 0) ++losses_;
}

void Bot::BeforeFrame() {
  ++frame_;
  // Touch and hold from the start; steering is left to later work on the bot.
  if (!held_ && frame_ > 2) held_ = true;
  engine_.input().Set({held_, {fingerX_, 500}});
}

void Bot::PrintSummary() const {
  std::printf("bot: %d levels, %d won, %d lost\n", FinishedLevels(), wins_, losses_);
}

}  // namespace app
