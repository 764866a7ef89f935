// Trace, analytics, haptics, random numbers and the logger.
#include "platform/services/services.h"

#include <nlohmann/json.hpp>

#include <cstdio>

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

std::string Trace::ToJson(const TraceEvent& e) {
  nlohmann::json j = {{"frame", e.frame}, {"time", e.time}, {"kind", e.kind},
                      {"object", e.object}, {"detail", e.detail}};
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
  if (device) device(milliseconds);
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
