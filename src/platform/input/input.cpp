// Pointer sampling and the input-script reader.
#include "platform/input/input.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace engine {

void Input::Set(PointerState state) {
  override_ = true;
  overrideState_ = state;
}

void Input::Sample(uint64_t frame) {
  PointerState s;
  if (override_)
    s = overrideState_;
  else if (source_)
    s = source_->Sample(frame);
  else
    s = {false, position_};
  down_ = s.held && !wasHeld_;
  held_ = s.held;
  wasHeld_ = s.held;
  position_ = s.position;
}

std::shared_ptr<ScriptedInput> ScriptedInput::Parse(const std::string& text,
                                                    const std::string& name) {
  auto script = std::make_shared<ScriptedInput>();
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    throw std::runtime_error(name + ":" + std::to_string(lineNo) + ": " + why);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string at, verb;
    if (!(words >> at)) continue;
    long long frame = -1;
    if (at != "at" || !(words >> frame) || frame < 0 || !(words >> verb))
      fail("expected 'at <frame> down|move|up ...'");
    Command c{static_cast<uint64_t>(frame), 0, {0, 0}};
    if (verb == "down" || verb == "move") {
      c.kind = verb == "down" ? 0 : 1;
      if (!(words >> c.position.x >> c.position.y)) fail("expected two coordinates");
    } else if (verb == "up") {
      c.kind = 2;
    } else {
      fail("unknown command '" + verb + "'");
    }
    std::string extra;
    if (words >> extra) fail("unexpected '" + extra + "'");
    script->commands_.push_back(c);
  }
  std::stable_sort(script->commands_.begin(), script->commands_.end(),
                   [](const Command& a, const Command& b) { return a.frame < b.frame; });
  return script;
}

PointerState ScriptedInput::Sample(uint64_t frame) {
  while (next_ < commands_.size() && commands_[next_].frame <= frame) {
    const Command& c = commands_[next_++];
    if (c.kind == 0) state_ = {true, c.position};
    if (c.kind == 1) state_.position = c.position;
    if (c.kind == 2) state_.held = false;
  }
  return state_;
}

}  // namespace engine
