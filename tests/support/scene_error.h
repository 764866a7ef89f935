// Bad scene data in tests: what a load, a step or a parse refused, read from the
// SceneError it threw. Failures are reported at the caller's line.
//
//   testsupport::ExpectSceneError([&] { f.Load(json, "bad.json"); },
//                                 {"bad.json", "Holder", "field 'count'"});
//   EXPECT_EQ(testsupport::SceneErrorOf([&] { f.Load(good); }), "");  // loads
#pragma once

#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The message of the SceneError `run` throws, or "" when it throws none (for tables
// that mix rows that load with rows that must not). Other exceptions fail the test.
template <class F>
std::string SceneErrorOf(F&& run) {
  try {
    run();
  } catch (const engine::SceneError& e) {
    return e.what();
  }
  return "";
}

namespace detail {
inline void ExpectMentions(const std::string& text, const std::vector<std::string_view>& mentions,
                           const std::source_location& at) {
  for (std::string_view m : mentions)
    if (text.find(m) == std::string::npos)
      ADD_FAILURE_AT(at.file_name(), at.line()) << "\"" << m << "\" is not in: " << text;
}

template <class F>
std::string ExpectSceneError(F&& run, const std::vector<std::string_view>& mentions,
                             const std::source_location& at) {
  try {
    run();
  } catch (const engine::SceneError& e) {
    const std::string what = e.what();
    ExpectMentions(what, mentions, at);
    return what;
  }
  ADD_FAILURE_AT(at.file_name(), at.line()) << "no scene error";
  return "";
}
}  // namespace detail

// Each of `mentions` in `text` (a scene error, or --check-scenes' report).
inline void ExpectMentions(const std::string& text,
                           std::initializer_list<std::string_view> mentions,
                           std::source_location at = std::source_location::current()) {
  detail::ExpectMentions(text, mentions, at);
}
template <class Strings>
void ExpectMentions(const std::string& text, const Strings& mentions,
                    std::source_location at = std::source_location::current()) {
  detail::ExpectMentions(text, {std::begin(mentions), std::end(mentions)}, at);
}

// `run` must throw a SceneError whose message holds each of `mentions`; returns the
// message ("" when there was none).
template <class F>
std::string ExpectSceneError(F&& run, std::initializer_list<std::string_view> mentions,
                             std::source_location at = std::source_location::current()) {
  return detail::ExpectSceneError(run, mentions, at);
}
template <class F, class Strings>
std::string ExpectSceneError(F&& run, const Strings& mentions,
                             std::source_location at = std::source_location::current()) {
  return detail::ExpectSceneError(run, {std::begin(mentions), std::end(mentions)}, at);
}

}  // namespace testsupport
