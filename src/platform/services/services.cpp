// Trace, analytics, haptics, random numbers and the logger.
#include "platform/services/services.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace engine {

// Records typed events, describes their kinds, and provides random numbers and log lines.
// Analytics and Haptics build a payload and pass it to Record, which stamps it with the trace's
// current frame and time, shows it to the sink and only then moves it into the kept events. Each
// payload's Fields drives both the JSON line and the table of kinds, so a new member appears in
// both once Fields names it. Random and the log functions stand apart and leave the trace alone.
void Trace::Record(std::string object, TraceData data) {
  TraceEvent e{frame, time, std::move(object), std::move(data)};
  if (sink) sink(e);
  if (keepEvents) events_.push_back(std::move(e));
}

const char* TraceEvent::Kind() const {
  return std::visit([](const auto& d) { return std::decay_t<decltype(d)>::kKind; }, data);
}

namespace {
// Left undefined on purpose of the lookup: a field whose type has no specialisation below does not
// compile.
template <class T> struct FieldType;
template <> struct FieldType<int> { static constexpr const char* kName = "int"; };
template <> struct FieldType<double> { static constexpr const char* kName = "number"; };
template <> struct FieldType<float> { static constexpr const char* kName = "number"; };
template <> struct FieldType<bool> { static constexpr const char* kName = "bool"; };
template <> struct FieldType<std::string> { static constexpr const char* kName = "text"; };
// An optional takes the name of what it holds, so std::optional<int> is "int"; kIsOptional carries
// the rest.
template <class T> struct FieldType<std::optional<T>> : FieldType<T> {};
template <class T> constexpr bool kIsOptional = false;
template <class T> constexpr bool kIsOptional<std::optional<T>> = true;

template <class E> TraceKindInfo InfoOf() {
  TraceKindInfo info{E::kKind, E::kObject, E::kAbout, {}};
  // A default-made event is enough, since only names and types are read. Empty optionals are
  // listed too, because Fields passes them on regardless.
  E{}.Fields([&](const char* name, const auto& member, const char* about) {
    using M = std::decay_t<decltype(member)>;
    info.fields.push_back({name, FieldType<M>::kName, kIsOptional<M>, about});
  });
  return info;
}

// The index pack walks the variant's alternatives, which gives one entry per kind in TraceData
// order.
template <size_t... I> std::vector<TraceKindInfo> AllKinds(std::index_sequence<I...>) {
  return {InfoOf<std::variant_alternative_t<I, TraceData>>()...};
}
}  // namespace

std::vector<TraceKindInfo> TraceKinds() {
  return AllKinds(std::make_index_sequence<std::variant_size_v<TraceData>>());
}

// The ms field of haptics, for example, becomes "`ms`? (int): a pulse's length in ms". Texts are
// inserted as they are, so an about text must not contain a | character.
std::string TraceKindsMarkdown() {
  std::string out =
      "Every line has `frame`, `t` (seconds) and `kind`; kinds marked with an object also\n"
      "have `object` (its name). A field marked ? appears only when it applies.\n\n"
      "| kind | object | fields | what |\n|---|---|---|---|\n";
  for (const TraceKindInfo& k : TraceKinds()) {
    std::string fields;
    for (const TraceFieldInfo& f : k.fields) {
      if (!fields.empty()) fields += "; ";
      fields += "`" + f.name + "`" + (f.optional ? "?" : "") + " (" + f.type + "): " + f.about;
    }
    out += "| `" + k.kind + "` | " + (k.object ? "yes" : "") + " | " + fields + " | " + k.about +
           " |\n";
  }
  return out;
}

// The line format is an interface that tools read: keys are sorted (nlohmann's
// object order) and a field left empty is not written.
std::string Trace::ToJson(const TraceEvent& e) {
  nlohmann::json j = {{"frame", e.frame}, {"t", e.time}, {"kind", e.Kind()}};
  if (!e.object.empty()) j["object"] = e.object;
  std::visit(
      [&](const auto& d) {
        d.Fields([&](const char* name, const auto& member, const char*) {
          // Only optionals can be left out; plain members are written even when 0 or empty. A
          // pulse of 30 ms gives "ms":30 and no "op".
          if constexpr (kIsOptional<std::decay_t<decltype(member)>>) {
            if (member) j[name] = *member;
          } else {
            j[name] = member;
          }
        });
      },
      e.data);
  return j.dump();
}

const char* ToString(ProgressionStatus s) {
  switch (s) {
    case ProgressionStatus::Start: return "Start";
    case ProgressionStatus::Complete: return "Complete";
    case ProgressionStatus::Fail: return "Fail";
  }
  return "?";
}

// The trace is written with or without a sink. The two shapes differ: the trace names the
// progression "text", the sink's line names it "progression" and takes its time from the trace.
void Analytics::ProgressionEvent(ProgressionStatus status, const std::string& progression,
                                 int score) {
  trace_->Record("", AnalyticsEvent{ToString(status), progression, score});
  if (sink) {
    nlohmann::json j = {{"event", "progression"}, {"status", ToString(status)},
                        {"progression", progression}, {"score", score},
                        {"time", trace_->time}};
    sink(j.dump());
  }
}

void Haptics::Initialize() { trace_->Record("", HapticsEvent{.op = "init"}); }

// Traced first, whatever the setting or the platform, so runs without a motor leave the same
// events.
void Haptics::Vibrate(int milliseconds) {
  trace_->Record("", HapticsEvent{.ms = milliseconds});
  if (device && enabled) device(milliseconds);
}

// Seed 0 is replaced by a fixed constant, so it still gives a repeatable sequence.
void Random::Seed(uint64_t seed) { state_ = seed ? seed : 0x9E3779B97F4A7C15ull; }

float Random::Value() {
  // splitmix64: small, fast and the same on every platform.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 24 bits fit a float exactly. Dividing by 16777215 makes the largest value exactly 1,
  // so a caller computing an index as Value() * n must handle the result n.
  return static_cast<float>(z >> 40) / static_cast<float>((1u << 24) - 1);
}

// Human lines all go to stderr: stdout may be a trace ("--trace -") that tools read.
void Log(const char* subsystem, const std::string& message) {
  // The message is an argument, not the format, so a % in it prints as it is.
  std::fprintf(stderr, "[%s] %s\n", subsystem, message.c_str());
}

void LogError(const char* subsystem, const std::string& message) {
  std::fprintf(stderr, "[%s] error: %s\n", subsystem, message.c_str());
}

}  // namespace engine
