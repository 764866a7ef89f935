// A small level for the stack, luggage, radar and camera tests: the scene of
// tests/data/luggage/level.json plus pieces of luggage described in code. The pieces'
// pivots sit at their bottom face, so a piece placed at a stack height rests on the
// piece below.
#pragma once

#include "game/camera/main_camera.h"
#include "game/luggage/luggage.h"
#include "game/luggage/stack.h"
#include "support/fixture.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace luggagetest {

struct Piece {
  std::string name;
  std::string size = "Luggage_Medium";  // the size tag
  std::string color = "Red";
  float height = 0.5f;
  float depth = 0.6f;
  engine::Vec3 position{4, 0, 10};
  bool firstOnPlatform = false;
  std::string layer = "Luggage_Ownerless";
};

inline engine::Json PieceJson(const Piece& p) {
  engine::Json o = {
      {"name", p.name},
      {"tag", p.size},
      {"layer", p.layer},
      {"position", {p.position.x, p.position.y, p.position.z}},
      {"components",
       {{{"type", "BoxCollider"},
         {"size", {0.8, p.height, p.depth}},
         {"center", {0, p.height / 2, 0}}},
        {{"type", "MeshRenderer"},
         {"materials", {p.color}},
         {"parts", {{{"shape", "roundedBox"},
                     {"size", {0.8, p.height, p.depth}},
                     {"offset", {0, p.height / 2, 0}}}}}},
        {{"type", "Luggage"}, {"firstOnPlatform", p.firstOnPlatform}}}}};
  return o;
}

// A colour gate of `color` across the track at z.
inline engine::Json GateJson(const std::string& name, const std::string& color, float z) {
  return {{"name", name},
          {"tag", "FramePass"},
          {"position", {0, 0, z}},
          {"components", {{{"type", "FramePass"}}, {{"type", "FramePass_Crossbar"}}}},
          {"children",
           {{{"name", "Bar0"}},
            {{"name", "Bar1"}},
            {{"name", "Sign"},
             {"components", {{{"type", "MeshRenderer"}, {"materials", {"Grey", color}}}}}},
            {{"name", "Check"},
             {"components",
              {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {10, 3, 0.5}}},
               {{"type", "FramePass_CheckToPass"}}}}}}}};
}

// Finds an object by name and edits it in a scene description.
inline engine::Json& ObjectIn(engine::Json& scene, const std::string& name) {
  for (auto& o : scene["objects"])
    if (o.value("name", "") == name) return o;
  throw std::runtime_error("no object " + name);
}

class LevelScene : public testsupport::GameFixture {
 public:
  // Builds the level with `pieces` (and `extra` objects) and steps one frame, so that
  // every first-frame call has run and delta time reads one frame.
  // `edit` may change the level's objects before they are built.
  explicit LevelScene(const std::vector<Piece>& pieces = {},
                      const std::vector<engine::Json>& extra = {},
                      const std::function<void(engine::Json& scene)>& edit = {}) {
    std::ifstream in(std::string(AR_TEST_DATA_DIR) + "/luggage/level.json");
    std::stringstream text;
    text << in.rdbuf();
    engine::Json scene = engine::Json::parse(text.str());
    for (const Piece& p : pieces) scene["objects"].push_back(PieceJson(p));
    for (const engine::Json& o : extra) scene["objects"].push_back(o);
    if (edit) edit(scene);
    Load(scene.dump(), "luggage/level.json");
    Step();
    // The manager asks for its level scene at its first frame; these tests play the
    // scene they built, so the request is withdrawn.
    engine().scenes().LoadScene(-1);
  }

  game::Stack* stack() { return Get<game::Stack>("Stack"); }
  game::MainCamera* camera() { return Get<game::MainCamera>("Main Camera"); }
  game::Luggage* piece(const std::string& name) { return Get<game::Luggage>(name); }
  engine::Transform* tr(const std::string& name) { return Find(name)->transform(); }
  int Layer(const char* name) { return world().LayerFromName(name); }
  std::string LayerOf(const std::string& name) {
    return world().LayerName(Find(name)->Layer());
  }

  // Picks the pieces up one after the other, each through its own pick-up request,
  // and lets each settle on the stack (shrink and grow take 1/4 s) before the next.
  void Pick(const std::vector<std::string>& names, int framesEach = 20) {
    for (const std::string& n : names) {
      piece(n)->AddToStack();
      Step(framesEach);
    }
  }

  // The stack's notes since `from` (an index into the events), each written
  // "<call> [<gate>] <count>" so that a test reads as the sequence it expects.
  std::vector<std::string> StackNotes(size_t from = 0) {
    std::vector<std::string> out;
    const auto& ev = trace().Events();
    for (size_t i = from; i < ev.size(); ++i)
      if (auto* n = ev[i].As<engine::StackEvent>())
        out.push_back(n->call + (n->gate ? " " + *n->gate : "") + " " + std::to_string(n->count));
    return out;
  }
  size_t Mark() { return trace().Events().size(); }
};

}  // namespace luggagetest
