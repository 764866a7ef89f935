// Pointer input: the primary button went down this frame, is held, and the pointer
// position in pixels (origin bottom left, z always 0). The frame loop samples a
// source once per frame: the window, the browser, or an input script.
//
// Input script (headless runs and tests), either a JSON list of pointer states by
// time, each holding from its time on (the first frame whose time reaches it):
//   [{"t": 1.0, "x": 540, "y": 400, "down": true}, {"t": 1.5, "x": 600, "y": 400, "down": true},
//    {"t": 2.0, "x": 600, "y": 400, "down": false}]
// or text, one command per line, '#' comments:
//   at <frame> down <x> <y>     press at frame <frame> (0 = the first frame)
//   at <frame> move <x> <y>     move while held or not
//   at <frame> up               release
#pragma once

#include "platform/core/core.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Pointer positions beyond this many pixels from the origin are bad input.
inline constexpr float kMaxPointerPixels = 1e6f;

struct PointerState {
  bool held = false;
  Vec2 position{0, 0};
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // State of the pointer for frame `frame`.
  virtual PointerState Sample(uint64_t frame) = 0;
};

class Input {
 public:
  bool PrimaryDown() const { return down_; }
  bool PrimaryHeld() const { return held_; }
  Vec3 PointerPosition() const { return {position_.x, position_.y, 0}; }
  int ScreenWidth() const { return width_; }
  int ScreenHeight() const { return height_; }

  void SetSource(std::shared_ptr<InputSource> source) { source_ = std::move(source); }
  void SetScreenSize(int w, int h) { width_ = w, height_ = h; }
  // Samples the source for this frame (the frame loop's second stage).
  void Sample(uint64_t frame);
  // Direct control for tests and the bot: the next sample uses this state.
  void Set(PointerState state);

  // Buttons over the play (sound, vibration): a press that a claim takes (it returns
  // true for the press's position, and acts on it) belongs to the interface, and the
  // game sees neither its down nor its hold until it is released.
  int AddPressClaim(std::function<bool(Vec2 position)> claim);
  void RemovePressClaim(int id);

 private:
  std::shared_ptr<InputSource> source_;
  bool override_ = false;
  PointerState overrideState_;
  bool down_ = false, held_ = false, wasHeld_ = false, claimed_ = false;
  std::vector<std::pair<int, std::function<bool(Vec2)>>> claims_;
  int nextClaim_ = 0;
  Vec2 position_{0, 0};
  int width_ = 1080, height_ = 1920;
};

// Replays an input script. Parse errors name the line.
class ScriptedInput : public InputSource {
 public:
  // Throws std::runtime_error("<name>:<line>: ...") on a bad line, or
  // "<name>: entry <i>: ..." on a bad JSON entry. `frameTime` places JSON times on
  // frames.
  static std::shared_ptr<ScriptedInput> Parse(const std::string& text,
                                              const std::string& name,
                                              float frameTime = 1.0f / 60.0f);
  PointerState Sample(uint64_t frame) override;

 private:
  struct Command {
    uint64_t frame;
    int kind;  // 0 down (or held, at a position), 1 move, 2 up at a position, 3 up
    Vec2 position;
  };
  std::vector<Command> commands_;
  size_t next_ = 0;
  PointerState state_;
};

}  // namespace engine
