// The trace's one list of kinds holds: a real run, played by the bot from a first
// launch through a won and a lost level, writes only listed kinds, each line with
// exactly its kind's fields and their types; and the README's table is the list.
#include "app/bot.h"
#include "app/runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// The JSON lines of one level played from a first launch (fresh preferences, so they
// are wiped) with the given aim, up to the scene load that follows its outcome.
std::vector<std::string> PlayedLines(const std::string& aim) {
  app::RunOptions o;
  o.assets = AR_ASSETS_DIR;
  o.memoryPrefs = true;
  auto e = app::MakeGameEngine(o);
  e->trace().keepEvents = false;
  std::vector<std::string> lines;
  bool ended = false, next = false;
  app::Bot bot(*e, aim, 1);
  auto botSink = e->trace().sink;
  e->trace().sink = [&](const engine::TraceEvent& ev) {
    botSink(ev);
    lines.push_back(engine::Trace::ToJson(ev));
    if (auto* a = ev.As<engine::AnalyticsEvent>(); a && a->status != "Start") ended = true;
    if (ended && ev.Is<engine::SceneLoadEvent>()) next = true;
  };
  for (int f = 0; f < 60 * 150 && !next; ++f) {
    bot.BeforeFrame();
    e->Step(1.0f / 60);
  }
  EXPECT_TRUE(next) << aim << ": the level did not end";
  return lines;
}

bool HasType(const json& v, const std::string& type) {
  if (type == "int") return v.is_number_integer();
  if (type == "number") return v.is_number();
  if (type == "text") return v.is_string();
  if (type == "bool") return v.is_boolean();
  return false;
}

TEST(TraceKinds, ARealRunWritesOnlyListedKindsWithTheirFields) {
  std::map<std::string, engine::TraceKindInfo> kinds;
  for (const auto& k : engine::TraceKinds()) {
    EXPECT_TRUE(kinds.emplace(k.kind, k).second) << "kind listed twice: " << k.kind;
  }
  std::set<std::string> seen;
  for (const char* aim : {"success", "fail"}) {
    for (const std::string& line : PlayedLines(aim)) {
      SCOPED_TRACE(line);
      const json j = json::parse(line);
      ASSERT_TRUE(j.at("frame").is_number_unsigned());
      ASSERT_TRUE(j.at("t").is_number());
      auto it = kinds.find(j.at("kind").get<std::string>());
      ASSERT_NE(it, kinds.end()) << "a kind not in the list";
      const engine::TraceKindInfo& k = it->second;
      seen.insert(k.kind);
      EXPECT_EQ(j.contains("object"), k.object);
      std::set<std::string> allowed = {"frame", "t", "kind", "object"};
      for (const auto& f : k.fields) {
        allowed.insert(f.name);
        if (j.contains(f.name))
          EXPECT_TRUE(HasType(j[f.name], f.type)) << f.name << " is not " << f.type;
        else
          EXPECT_TRUE(f.optional) << "missing " << f.name;
      }
      for (const auto& [key, value] : j.items()) EXPECT_TRUE(allowed.count(key)) << "unlisted " << key;
    }
  }
  // A level won and a level lost from a first launch call every service the list names.
  std::set<std::string> listed;
  for (const auto& [name, k] : kinds) listed.insert(name);
  EXPECT_EQ(seen, listed);
}

TEST(TraceKinds, TheReadmeTableIsPrintedFromTheList) {
  std::ifstream in(AR_ASSETS_DIR "/../README.md");
  ASSERT_TRUE(in) << "README.md not found";
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const std::string begin = "<!-- trace-kinds begin -->\n", end = "<!-- trace-kinds end -->";
  const size_t a = readme.find(begin), b = readme.find(end);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_EQ(readme.substr(a + begin.size(), b - a - begin.size()), engine::TraceKindsMarkdown())
      << "run `airport-runner --trace-kinds` and paste its table between the markers";
}

}  // namespace
