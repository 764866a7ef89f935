// Prints a libFuzzer dictionary of the words scene data is made of: every registered
// class and field, and every prefab path, so that the dictionary follows the code.
#include "harness.h"
#include "level_edits.h"

#include "game/game.h"

#include <cstdio>
#include <set>

int main() {
  game::RegisterGameComponents();
  soak::LevelEditor editor(fuzz::Assets(), 1);
  std::set<std::string> words;
  for (const std::string& w : editor.Words()) words.insert(w);
  // Class, field and file names hold no quotes or backslashes: each entry is the
  // word as a JSON text.
  for (const std::string& w : words) std::printf("\"\\\"%s\\\"\"\n", w.c_str());
  return 0;
}
