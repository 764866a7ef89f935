// Services of the game's host: analytics, haptics, random numbers, logging and the
// trace of every service call.
//
// The trace is how tests and tools read behaviour: each event has the frame number,
// the time, a kind, the object it concerns (name, or "") and a detail text:
//   haptics    ""       "init" | "vibrate 20"
//   analytics  ""       "Start Level 1 0"   (status, progression text, score)
//   animation  object   trigger name, e.g. "Empty"
//   particles  object   "play" | "stop"
//   scene      ""       "request 2" | "load 2 scenes/level02.json"
//   prefs      ""       "set level=2" | "delete all"
//   create     object   "" (an Instantiate copy)       destroy  object  ""
//   sound      ""       "pickup 1 1.122"   (cue, volume, pitch)
//   music      ""       "play theme" | "duck theme" | "stop theme"
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct TraceEvent {
  uint64_t frame = 0;
  double time = 0;
  std::string kind;
  std::string object;
  std::string detail;
};

class Trace {
 public:
  void Record(std::string kind, std::string object, std::string detail);
  const std::vector<TraceEvent>& Events() const { return events_; }
  std::vector<TraceEvent> Of(const std::string& kind) const;
  void Clear() { events_.clear(); }
  // Object creation and destruction are many; they are recorded only when enabled.
  bool recordLifecycle = true;
  // When set, each event is also handed here (the headless runner writes JSON lines).
  std::function<void(const TraceEvent&)> sink;
  bool keepEvents = true;
  static std::string ToJson(const TraceEvent& e);

  // Set by the frame loop.
  uint64_t frame = 0;
  double time = 0;

 private:
  std::vector<TraceEvent> events_;
};

enum class ProgressionStatus { Start, Complete, Fail };
const char* ToString(ProgressionStatus s);

class Analytics {
 public:
  explicit Analytics(Trace* trace) : trace_(trace) {}
  void ProgressionEvent(ProgressionStatus status, const std::string& progression,
                        int score);
  // Where events go as JSON lines (desktop: a log file; web: the console).
  std::function<void(const std::string& jsonLine)> sink;

 private:
  Trace* trace_;
};

class Haptics {
 public:
  explicit Haptics(Trace* trace) : trace_(trace) {}
  void Initialize();
  void Vibrate(int milliseconds);
  std::function<void(int milliseconds)> device;  // the platform's motor, if any
  // The player's setting: when off, vibrations are still traced but reach no motor.
  bool enabled = true;

 private:
  Trace* trace_;
};

// A uniform random number in [0, 1]; seedable so that runs repeat.
class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  float Value();  // [0, 1]

 private:
  uint64_t state_ = 0;
};

// One logger with a subsystem prefix: "[scene] ...".
void Log(const char* subsystem, const std::string& message);
void LogError(const char* subsystem, const std::string& message);

}  // namespace engine
