// A tiny level for the hazard tests: the level furniture of tests/data/hazards/level.json
// (character, stack, camera, finish far ahead) plus the objects a test adds, with
// helpers to start the run, hand pieces of luggage to the stack and read the trace.
//
//   hazardtest::HazardLevel f;
//   f.Load({Gate("Gate", "Red", 10), Piece("P0", "Red", -5)});
//   f.Carry({"P0"});            // picked up, top piece red
//   f.StartRun();               // the first touch
#pragma once

#include "support/fixture.h"

#include "game/luggage/luggage.h"
#include "game/luggage/stack.h"
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace hazardtest {

// The stored progress names no level, so the manager's first-frame load request is a
// no-op and the test scene stays in place (as a level scene does once loaded).
inline std::shared_ptr<engine::MemoryPrefsStore> NoLevelToLoad() {
  auto store = std::make_shared<engine::MemoryPrefsStore>();
  store->values = {{"check", 1}, {"sceneIndex", -1}};
  return store;
}

// A piece of luggage lying on the track (ownerless), 0.5 tall, of one colour.
inline std::string Piece(const std::string& name, const std::string& colour, float z,
                         float x = 3) {
  std::ostringstream s;
  s << R"({"name": ")" << name << R"(", "tag": "Luggage_Medium", "layer": "Luggage_Ownerless",
           "position": [)" << x << ", 0.25, " << z << R"(],
           "components": [{"type": "BoxCollider", "size": [0.6, 0.5, 0.4]},
                          {"type": "MeshRenderer", "materials": [")" << colour << R"("]},
                          {"type": "Luggage"}]})";
  return s.str();
}

class HazardLevel : public testsupport::GameFixture {
 public:
  HazardLevel() : GameFixture(AR_ASSETS_DIR, 1, NoLevelToLoad()) {}

  // The level furniture plus `objects` (each one object's JSON), set up; the first
  // frame follows so that every first-frame step has run (a `firstFrame` of a whole
  // physics step or more makes the physics step before those first-frame calls).
  // `edit`, when given, changes the level before it loads.
  void Load(const std::vector<std::string>& objects, float firstFrame = testsupport::kFrame,
            const std::function<void(engine::Json&)>& edit = nullptr) {
    std::ifstream in(AR_TEST_DATA_DIR "/hazards/level.json");
    engine::Json level = engine::Json::parse(in);
    for (const std::string& o : objects) level["objects"].push_back(engine::Json::parse(o));
    if (edit) edit(level);
    GameFixture::Load(level.dump(), "hazards/level.json");
    Step(1, firstFrame);
  }

  engine::GameObject* Player() { return Find("Player"); }
  game::Stack* Stack() { return Get<game::Stack>("Stack"); }
  engine::Rigidbody* Body() { return Player()->GetComponent<engine::Rigidbody>(); }
  float PlayerZ() { return Player()->transform()->Position().z; }

  // The named pieces are picked up in this order (the last one ends on top); each
  // has grown onto the stack when this returns.
  void Carry(const std::vector<std::string>& pieces) {
    for (const std::string& p : pieces) Get<game::Luggage>(p)->AddToStack();
    Step(20);
  }
  std::vector<std::string> Carried() {
    std::vector<std::string> names;
    for (engine::Transform* t : Stack()->GetList()) names.push_back(t->gameObject()->Name());
    return names;
  }

  // The first touch: the character starts to run forward at its speed.
  void StartRun() {
    Press(540, 300);
    Step(1);
    Release();
    Step(1);
  }
  // Puts the character somewhere else at once (a trigger sees it at the next step).
  void Teleport(engine::Vec3 p) { Body()->SetPosition(p); }

  int Stops() { return CountOf(Triggers("Player"), "Stop"); }

  static int CountOf(const std::vector<std::string>& v, const std::string& x) {
    return static_cast<int>(std::count(v.begin(), v.end(), x));
  }
};

}  // namespace hazardtest
