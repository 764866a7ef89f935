// Pointer sampling and the input-script reader.
#include "platform/input/input.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace engine {

// Turns raw pointer states into what the game sees in a frame: pressed, held and position. Sample
// takes one state per frame, bounds it, offers a new press to the claims and hides a claimed one
// until release. Set overrides the source, and its state is used by every later Sample until Set
// is called again. ScriptedInput is a source that replays commands sorted by frame, parsed from
// JSON or from text lines.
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
  // A pointer lies on the screen; no source may hand the game a position whose
  // differences overflow.
  if (!std::isfinite(s.position.x) || !std::isfinite(s.position.y)) s.position = position_;
  // The finite test above must come first, as clamping does not turn NaN into a usable number.
  s.position = glm::clamp(s.position, Vec2(-kMaxPointerPixels), Vec2(kMaxPointerPixels));
  // Only the change from released to held is a press, so claims are asked once per press and not
  // on each held frame.
  const bool pressed = s.held && !wasHeld_;
  if (!s.held) claimed_ = false;
  // A copy: a claim may add or remove claims.
  if (pressed)
    for (auto [id, claim] : std::vector(claims_))
      if (claim(s.position)) {
        // The first claim to accept wins and the rest are not asked. claimed_ then stays set
        // through the hold, until a sample with the button up clears it.
        claimed_ = true;
        break;
      }
  down_ = pressed && !claimed_;
  held_ = s.held && !claimed_;
  // Keeps the raw state, not held_: a claimed hold would otherwise look like a new press on the
  // next frame.
  wasHeld_ = s.held;
  position_ = s.position;
}

int Input::AddPressClaim(std::function<bool(Vec2 position)> claim) {
  // Ids start at 1 and are not reused, so a stale id cannot remove a newer claim.
  claims_.emplace_back(++nextClaim_, std::move(claim));
  return nextClaim_;
}

void Input::RemovePressClaim(int id) {
  std::erase_if(claims_, [id](const auto& c) { return c.first == id; });
}

namespace {
// The JSON form: a list of {"t", "x", "y", "down"} pointer states.
void ParseJsonScript(const std::string& text, const std::string& name, float frameTime,
                     std::vector<std::pair<uint64_t, PointerState>>* out) {
  nlohmann::json j;
  if (JsonNesting(text) > kMaxJsonNesting)
    throw std::runtime_error(name + ": invalid JSON: nested more than " +
                             std::to_string(kMaxJsonNesting) + " deep");
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(name + ": invalid JSON: " + e.what());
  }
  if (!j.is_array()) throw std::runtime_error(name + ": expected a list of pointer states");
  for (size_t i = 0; i < j.size(); ++i) {
    const auto& e = j[i];
    auto fail = [&](const char* why) {
      throw std::runtime_error(name + ": entry " + std::to_string(i) + ": " + why);
    };
    if (!e.is_object()) fail("expected {\"t\", \"x\", \"y\", \"down\"}");
    for (const char* k : {"t", "x", "y"})
      if (!e.contains(k) || !e[k].is_number()) fail("needs numbers t, x and y");
    if (!e.contains("down") || !e["down"].is_boolean()) fail("needs a boolean down");
    double t = e["t"].get<double>();
    if (!(t >= 0 && t < 1e7)) fail("t must be a time in seconds from 0");
    // Frame f (from 0) ends at (f + 1) * frameTime; the state holds from the first
    // frame whose time reaches t.
    double f = std::ceil(t / frameTime - 1 - 1e-6);
    double x = e["x"].get<double>(), y = e["y"].get<double>();
    if (!(std::fabs(x) <= kMaxPointerPixels && std::fabs(y) <= kMaxPointerPixels))
      fail("x and y must be pixel positions within a million of the origin");
    out->push_back({static_cast<uint64_t>(std::max(0.0, f)),
                    {e["down"].get<bool>(), {static_cast<float>(x), static_cast<float>(y)}}});
  }
}
}  // namespace

std::shared_ptr<ScriptedInput> ScriptedInput::Parse(const std::string& withBom,
                                                    const std::string& name, float frameTime) {
  auto script = std::make_shared<ScriptedInput>();
  // Editors on some systems start a UTF-8 file with a byte-order mark.
  const std::string text = withBom.rfind("\xEF\xBB\xBF", 0) == 0 ? withBom.substr(3) : withBom;
  size_t first = text.find_first_not_of(" \t\r\n");
  // The first character that is not white space picks the form: a '[' means JSON, anything else is
  // read as text commands.
  if (first != std::string::npos && text[first] == '[') {
    std::vector<std::pair<uint64_t, PointerState>> states;
    ParseJsonScript(text, name, frameTime, &states);
    // A stable sort keeps file order within a frame, so the last of several states for one frame
    // is the one that holds.
    std::stable_sort(states.begin(), states.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [frame, st] : states)
      script->commands_.push_back({frame, st.held ? 0 : 2, st.position});
    return script;
  }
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
    // Blank and comment-only lines are skipped but were counted above, so errors name the true
    // line.
    if (!(words >> at)) continue;
    // Read as a signed number so that "-1" is seen as negative and refused.
    long long frame = -1;
    if (at != "at" || !(words >> frame) || frame < 0 || !(words >> verb))
      fail("expected 'at <frame> down|move|up ...'");
    Command c{static_cast<uint64_t>(frame), 0, {0, 0}};
    if (verb == "down" || verb == "move") {
      c.kind = verb == "down" ? 0 : 1;
      if (!(words >> c.position.x >> c.position.y)) fail("expected two coordinates");
      if (!(std::fabs(c.position.x) <= kMaxPointerPixels &&
            std::fabs(c.position.y) <= kMaxPointerPixels))
        fail("coordinates must be pixel positions within a million of the origin");
    } else if (verb == "up") {
      c.kind = 3;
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
  // next_ only moves forward, so frames must be asked for in rising order. Commands of skipped
  // frames are caught up in order, and only their end state is seen. With "at 5 down 10 20" and
  // "at 7 up", frames 5 and 6 are held, and from 7 on the pointer rests released at 10, 20.
  while (next_ < commands_.size() && commands_[next_].frame <= frame) {
    const Command& c = commands_[next_++];
    if (c.kind == 0) state_ = {true, c.position};
    if (c.kind == 1) state_.position = c.position;
    if (c.kind == 2) state_ = {false, c.position};
    if (c.kind == 3) state_.held = false;
  }
  return state_;
}

}  // namespace engine
