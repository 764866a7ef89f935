// Structure-aware edits of scene JSON (see level_edits.h).
#include "level_edits.h"

#include "platform/data/data.h"

#include <climits>

namespace soak {

namespace {
using Json = nlohmann::json;

// Every value of the tree, found without recursion (the tree may be deep).
std::vector<Json*> AllValues(Json& root) {
  std::vector<Json*> out, todo = {&root};
  while (!todo.empty() && out.size() < 100000) {
    Json* v = todo.back();
    todo.pop_back();
    out.push_back(v);
    if (v->is_object() || v->is_array())
      for (auto& child : *v) todo.push_back(&child);
  }
  return out;
}
}  // namespace

LevelEditor::LevelEditor(const std::filesystem::path& assets, uint64_t seed) : rng_(seed) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(assets / "prefabs", ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".json")
      prefabs_.push_back(std::filesystem::relative(it->path(), assets).generic_string());
  std::sort(prefabs_.begin(), prefabs_.end());  // the same edits for the same seed
  for (auto& [name, type] : engine::ComponentRegistry::Get().Types()) {
    classes_.push_back(name);
    for (auto& [field, read] : type.fields) fields_.emplace_back(name, field);
  }
}

std::vector<std::string> LevelEditor::Words() const {
  std::vector<std::string> words = classes_;
  for (auto& [cls, field] : fields_) words.push_back(field);
  for (auto& p : prefabs_) words.push_back(p);
  return words;
}

Json LevelEditor::Interesting(const Json& old) {
  const double x = old.is_number() ? old.get<double>() : 1;
  switch (Pick(14)) {
    case 0: return 0;
    case 1: return -1;
    case 2: return 1;
    case 3: return x * 2;
    case 4: return -x;
    case 5: return x * 1000;
    case 6: return 1000000000;
    case 7: return 1e30;
    case 8: return -1e30;
    case 9: return INT_MIN;
    case 10: return INT_MAX;
    case 11: return 0.5;
    case 12: return Json::array({x, x, x});
    default: return std::uniform_real_distribution<double>(-100, 100)(rng_);
  }
}

void LevelEditor::Edit(Json& doc) {
  std::vector<Json*> values = AllValues(doc);
  Json& v = *values[Pick(values.size())];
  switch (Pick(8)) {
    case 0:  // a number at or past an edge
    case 1:
      for (int tries = 0; tries < 20 && !v.is_number(); ++tries) {
        Json& w = *values[Pick(values.size())];
        if (w.is_number()) return void(w = Interesting(w));
      }
      v = Interesting(v);
      return;
    case 2: {  // another prefab in place of one
      for (Json* w : values)
        if (w->is_object() && w->contains("prefab") && Pick(3) == 0 && !prefabs_.empty()) {
          (*w)["prefab"] = prefabs_[Pick(prefabs_.size())];
          return;
        }
      return;
    }
    case 3:  // a list entry copied or dropped
      if (v.is_array() && !v.empty()) {
        size_t i = Pick(v.size());
        if (Pick(2) && v.size() < 2000) v.push_back(v[i]);
        else v.erase(i);
      }
      return;
    case 4:
    case 5: {  // a registered field of any class, on an object or a component
      if (fields_.empty()) return;
      auto& [cls, field] = fields_[Pick(fields_.size())];
      for (Json* w : values)
        if (w->is_object() && w->contains("type") && (*w)["type"] == cls) {
          (*w)[field] = Interesting((*w)[field]);
          return;
        }
      for (Json* w : values) {
        if (!w->is_object() || !w->contains("name") || Pick(4) != 0) continue;
        // Any JSON comes here from a fuzzer: a "components" that is not a list stays.
        Json& list = (*w)["components"];
        if (!list.is_null() && !list.is_array()) continue;
        list.push_back(Json{{"type", cls}, {field, Interesting(Json())}});
        return;
      }
      return;
    }
    case 6:  // a flag flipped, a name swapped for a class name
      if (v.is_boolean()) v = !v.get<bool>();
      else if (v.is_string() && !classes_.empty()) v = classes_[Pick(classes_.size())];
      return;
    default: {  // a value nested deep
      Json deep = v;
      for (size_t i = 0, n = 1 + Pick(700); i < n; ++i) deep = Json::array({std::move(deep)});
      v = std::move(deep);
      return;
    }
  }
}

}  // namespace soak
