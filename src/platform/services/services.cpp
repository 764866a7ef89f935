// Trace, analytics, haptics, random numbers and the logger.
#include "platform/services/services.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

namespace engine {

void Trace::Record(std::string kind, std::string object, std::string detail) {
  TraceEvent e{frame, time, std::move(kind), std::move(object), std::move(detail)};
  if (sink) sink(e);
  if (keepEvents) events_.push_back(std::move(e));
}

std::vector<TraceEvent> Trace::Of(const std::string& kind) const {
  std::vector<TraceEvent> out;
  for (auto& e : events_)
    if (e.kind == kind) out.push_back(e);
  return out;
}

namespace {
// Splits "a b c" at its first and last space: ("a", "b", "c").
void SplitEnds(const std::string& s, std::string* first, std::string* middle, std::string* last) {
  size_t a = s.find(' '), b = s.rfind(' ');
  if (a == std::string::npos || a == b) {
    *first = s;
    return;
  }
  *first = s.substr(0, a);
  *middle = s.substr(a + 1, b - a - 1);
  *last = s.substr(b + 1);
}
int ToInt(const std::string& s) { return std::atoi(s.c_str()); }
}  // namespace

// The line format is an interface that tools read: the internal kinds and detail
// texts become named fields here, and only here.
std::string Trace::ToJson(const TraceEvent& e) {
  nlohmann::json j = {{"frame", e.frame}, {"t", e.time}, {"kind", e.kind}};
  if (!e.object.empty()) j["object"] = e.object;
  const std::string& d = e.detail;
  if (e.kind == "haptics") {
    if (d.rfind("vibrate ", 0) == 0)
      j["ms"] = ToInt(d.substr(8));
    else
      j["op"] = d;
  } else if (e.kind == "analytics") {
    std::string status, text, score;
    SplitEnds(d, &status, &text, &score);
    j["status"] = status;
    j["text"] = text;
    j["score"] = ToInt(score);
  } else if (e.kind == "animation") {
    j["kind"] = "trigger";
    j["trigger"] = d;
  } else if (e.kind == "particles") {
    j["kind"] = "particle";
    j["op"] = d;
  } else if (e.kind == "scene") {
    std::string op, path, index;
    size_t sp = d.find(' ');
    op = d.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : d.substr(sp + 1);
    size_t sp2 = rest.find(' ');
    index = rest.substr(0, sp2);
    j["kind"] = op == "load" ? "scene_load" : "scene_request";
    j["index"] = ToInt(index);
    if (sp2 != std::string::npos) j["path"] = rest.substr(sp2 + 1);
  } else if (e.kind == "prefs") {
    if (d == "delete all") {
      j["op"] = "delete_all";
    } else if (d.rfind("set ", 0) == 0) {
      size_t eq = d.find('=');
      j["key"] = d.substr(4, eq - 4);
      j["value"] = ToInt(d.substr(eq + 1));
    }
  } else if (e.kind == "sound") {
    std::string cue, volume, pitch;
    SplitEnds(d, &cue, &volume, &pitch);
    j["cue"] = cue;
    j["volume"] = std::atof(volume.c_str());
    j["pitch"] = std::atof(pitch.c_str());
  } else if (e.kind == "music") {
    size_t sp = d.find(' ');
    j["op"] = d.substr(0, sp);
    j["track"] = sp == std::string::npos ? "" : d.substr(sp + 1);
  } else if (!d.empty()) {
    j["detail"] = d;
  }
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

void Analytics::ProgressionEvent(ProgressionStatus status, const std::string& progression,
                                 int score) {
  trace_->Record("analytics", "",
                 std::string(ToString(status)) + " " + progression + " " + std::to_string(score));
  if (sink) {
    nlohmann::json j = {{"event", "progression"}, {"status", ToString(status)},
                        {"progression", progression}, {"score", score},
                        {"time", trace_->time}};
    sink(j.dump());
  }
}

void Haptics::Initialize() { trace_->Record("haptics", "", "init"); }

void Haptics::Vibrate(int milliseconds) {
  trace_->Record("haptics", "", "vibrate " + std::to_string(milliseconds));
  if (device && enabled) device(milliseconds);
}

void Random::Seed(uint64_t seed) { state_ = seed ? seed : 0x9E3779B97F4A7C15ull; }

float Random::Value() {
  // splitmix64: small, fast and the same on every platform.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) / static_cast<float>((1u << 24) - 1);
}

void Log(const char* subsystem, const std::string& message) {
  std::fprintf(stdout, "[%s] %s\n", subsystem, message.c_str());
  std::fflush(stdout);
}

void LogError(const char* subsystem, const std::string& message) {
  std::fprintf(stderr, "[%s] error: %s\n", subsystem, message.c_str());
}

}  // namespace engine
