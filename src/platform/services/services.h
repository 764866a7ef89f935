// Services of the game's host: analytics, haptics, random numbers, logging and the
// trace of every service call.
//
// The trace is how tests and tools read behaviour. Each event has the frame number,
// the time, the object it concerns (name, or "") and one typed payload: a struct
// from the list below, whose members are the kind's fields, set where the event is
// made. Callers read those members, never a text. The list is the only place kinds
// and fields are named: the JSON lines of the runner, the README's table
// (`airport-runner --trace-kinds`) and the kinds test are all made from it.
//
// To add a kind: write its struct (kKind, kObject, kAbout, its members and a Fields
// that names each member once) and add it to TraceData.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// Fields(v) calls v(name, member, about) for each member in line order; a member that
// is std::nullopt is left out of the line.
struct HapticsEvent {
  static constexpr const char* kKind = "haptics";
  static constexpr bool kObject = false;
  static constexpr const char* kAbout = "the haptics facility was set up, or a pulse";
  std::optional<std::string> op;  // "init"
  std::optional<int> ms;          // a pulse's length
  template <class V> void Fields(V&& v) const {
    v("op", op, "\"init\" (set-up)");
    v("ms", ms, "a pulse's length in ms");
  }
  bool operator==(const HapticsEvent&) const = default;
};

struct AnalyticsEvent {
  static constexpr const char* kKind = "analytics";
  static constexpr bool kObject = false;
  static constexpr const char* kAbout = "a progression event";
  std::string status;  // "Start" | "Complete" | "Fail"
  std::string text;    // "Level 1"
  int score = 0;
  template <class V> void Fields(V&& v) const {
    v("status", status, "\"Start\", \"Complete\" or \"Fail\"");
    v("text", text, "the progression, \"Level 1\"");
    v("score", score, "the score");
  }
  bool operator==(const AnalyticsEvent&) const = default;
};

struct AnimationEvent {
  static constexpr const char* kKind = "trigger";
  static constexpr bool kObject = true;
  static constexpr const char* kAbout = "an animation trigger was set on the object";
  std::string trigger;
  template <class V> void Fields(V&& v) const { v("trigger", trigger, "the trigger's name"); }
  bool operator==(const AnimationEvent&) const = default;
};

struct ParticleEvent {
  static constexpr const char* kKind = "particle";
  static constexpr bool kObject = true;
  static constexpr const char* kAbout = "the object's particle system played";
  std::string op;  // "play"
  template <class V> void Fields(V&& v) const { v("op", op, "\"play\""); }
  bool operator==(const ParticleEvent&) const = default;
};

struct SceneRequestEvent {
  static constexpr const char* kKind = "scene_request";
  static constexpr bool kObject = false;
  static constexpr const char* kAbout = "a scene load was asked for (it happens next frame)";
  int index = 0;
  template <class V> void Fields(V&& v) const { v("index", index, "the build index"); }
  bool operator==(const SceneRequestEvent&) const = default;
};

struct SceneLoadEvent {
  static constexpr const char* kKind = "scene_load";
  static constexpr bool kObject = false;
  static constexpr const char* kAbout = "a scene was built from its file";
  int index = 0;
  std::string path;
  template <class V> void Fields(V&& v) const {
    v("index", index, "the build index");
    v("path", path, "the scene file, relative to the assets");
  }
  bool operator==(const SceneLoadEvent&) const = default;
};

struct PrefsEvent {
  static constexpr const char* kKind = "prefs";
  static constexpr bool kObject = false;
  static constexpr const char* kAbout = "a preference was written, or all were deleted";
  std::optional<std::string> key;
  std::optional<int> value;
  std::optional<std::string> op;  // "delete_all"
  template <class V> void Fields(V&& v) const {
    v("key", key, "the key written");
    v("value", value, "the value written");
    v("op", op, "\"delete_all\"");
  }
  bool operator==(const PrefsEvent&) const = default;
};

struct CreateEvent {
  static constexpr const char* kKind = "create";
  static constexpr bool kObject = true;
  static constexpr const char* kAbout = "a template copy was made (when lifecycle is traced)";
  template <class V> void Fields(V&&) const {}
  bool operator==(const CreateEvent&) const = default;
};

struct DestroyEvent {
  static constexpr const char* kKind = "destroy";
  static constexpr bool kObject = true;
  static constexpr const char* kAbout = "an object was destroyed (when lifecycle is traced)";
  template <class V> void Fields(V&&) const {}
  bool operator==(const DestroyEvent&) const = default;
};

// The game's stack notes each notification it sends, with the count at the call.
struct StackEvent {
  static constexpr const char* kKind = "stack";
  static constexpr bool kObject = true;
  static constexpr const char* kAbout = "the stack told a collaborator of a change";
  std::string call;                 // "Finish.RefreshOutcome"
  int count = 0;                    // pieces listed at the call
  std::optional<std::string> gate;  // the gate refreshed
  template <class V> void Fields(V&& v) const {
    v("call", call, "the call made, \"Finish.RefreshOutcome\"");
    v("count", count, "pieces in the stack at the call");
    v("gate", gate, "the colour gate refreshed");
  }
  bool operator==(const StackEvent&) const = default;
};

// A cue of the audio service was played (a muted one is not traced).
struct SoundEvent {
  static constexpr const char* kKind = "sound";
  static constexpr bool kObject = false;
  static constexpr const char* kAbout = "a sound cue was played";
  std::string cue;
  double volume = 0;  // to 4 significant digits, so runs compare across platforms
  double pitch = 0;
  template <class V> void Fields(V&& v) const {
    v("cue", cue, "the cue's name in audio.json");
    v("volume", volume, "its volume, 4 significant digits");
    v("pitch", pitch, "its pitch factor, 4 significant digits");
  }
  bool operator==(const SoundEvent&) const = default;
};

struct MusicEvent {
  static constexpr const char* kKind = "music";
  static constexpr bool kObject = false;
  static constexpr const char* kAbout = "the looped music changed";
  std::string op;  // "play" | "duck" | "stop"
  std::string track;
  template <class V> void Fields(V&& v) const {
    v("op", op, "\"play\", \"duck\" or \"stop\"");
    v("track", track, "the track's name in audio.json");
  }
  bool operator==(const MusicEvent&) const = default;
};

// The one list of kinds.
using TraceData = std::variant<HapticsEvent, AnalyticsEvent, AnimationEvent, ParticleEvent,
                               SceneRequestEvent, SceneLoadEvent, PrefsEvent, CreateEvent,
                               DestroyEvent, StackEvent, SoundEvent, MusicEvent>;

struct TraceEvent {
  uint64_t frame = 0;
  double time = 0;
  std::string object;
  TraceData data;

  const char* Kind() const;
  // The payload when the event is of kind E, else nullptr.
  template <class E> const E* As() const { return std::get_if<E>(&data); }
  template <class E> bool Is() const { return std::holds_alternative<E>(data); }
};

// One field of a kind, as the README and the kinds test see it.
struct TraceFieldInfo {
  std::string name;
  std::string type;  // "int", "number" or "text"
  bool optional = false;
  std::string about;
};
struct TraceKindInfo {
  std::string kind;
  bool object = false;
  std::string about;
  std::vector<TraceFieldInfo> fields;
};
// Every kind of TraceData, in list order.
std::vector<TraceKindInfo> TraceKinds();
// The README's table of kinds.
std::string TraceKindsMarkdown();

class Trace {
 public:
  void Record(std::string object, TraceData data);
  const std::vector<TraceEvent>& Events() const { return events_; }
  template <class E> std::vector<TraceEvent> Of() const {
    std::vector<TraceEvent> out;
    for (const TraceEvent& e : events_)
      if (e.Is<E>()) out.push_back(e);
    return out;
  }
  void Clear() { events_.clear(); }
  // Object creation and destruction are many; they are recorded only when enabled.
  bool recordLifecycle = true;
  // When set, each event is also handed here (the headless runner writes JSON lines).
  std::function<void(const TraceEvent&)> sink;
  bool keepEvents = true;
  // One JSON line: "frame", "t", "kind", "object" (when not empty) and the kind's
  // fields, keys sorted.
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
