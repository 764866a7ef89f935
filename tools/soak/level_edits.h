// Random edits of scene and prefab descriptions that keep them JSON: numbers set to
// values at and past their edges, prefab instances swapped, objects and list entries
// copied or dropped, components of any registered class added with any of its
// fields, values nested deep. The fuzzers mutate with it and the edited-level soak
// plays what it makes; its words (class and field names) come from the registry, so
// a new class or field is edited without a word here.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace soak {

class LevelEditor {
 public:
  // `assets`: where the prefabs to swap in are found. The game's classes must be
  // registered first.
  LevelEditor(const std::filesystem::path& assets, uint64_t seed);
  // One random edit of `doc`, in place.
  void Edit(nlohmann::json& doc);
  // The words the edits use, for a fuzzer's dictionary file.
  std::vector<std::string> Words() const;

 private:
  nlohmann::json Interesting(const nlohmann::json& old);
  size_t Pick(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng_) : 0; }

  std::mt19937_64 rng_;
  std::vector<std::string> prefabs_;
  std::vector<std::string> classes_;
  std::vector<std::pair<std::string, std::string>> fields_;  // class, field
};

}  // namespace soak
