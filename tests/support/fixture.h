// Test fixture: an engine with the game's classes registered, in-memory
// preferences, and helpers to build a tiny scene, step frames at 1/60 s and read
// the trace.
//
//   testsupport::GameFixture f;                   // the real assets' layers and materials
//   f.Load(R"({"objects": [{"name": "Box", "components": [{"type": "BoxCollider"}]}]})");
//   f.Step(10);                                   // ten frames of 1/60 s
//   EXPECT_EQ(f.Count(engine::HapticsEvent{.ms = 20}), 1);
#pragma once

#include "game/game.h"
#include "platform/data/data.h"
#include "platform/input/input.h"
#include "platform/loop/engine_internal.h"
#include "platform/loop/loop.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/prefs.h"
#include "platform/services/services.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

inline constexpr float kFrame = 1.0f / 60.0f;

class GameFixture {
 public:
  // `assets` gives layers.json, materials.json, prefabs and (for LoadBuild) build.json.
  explicit GameFixture(std::filesystem::path assets = AR_ASSETS_DIR, uint64_t seed = 1,
                       std::shared_ptr<engine::PrefsStore> prefs = nullptr) {
    game::RegisterGameComponents();
    engine::EngineOptions o;
    o.assets = std::move(assets);
    o.seed = seed;
    o.prefs = prefs ? prefs : (memoryPrefs = std::make_shared<engine::MemoryPrefsStore>());
    engine_ = std::make_unique<engine::Engine>(o);
    engine_->scenes().Loader().LoadLayers(&engine_->physics());
  }

  engine::Engine& engine() { return *engine_; }
  engine::World& world() { return engine_->world(); }
  engine::Trace& trace() { return engine_->trace(); }

  // Builds the objects of a scene description and runs their set-up, as a scene load
  // does; their first-frame calls come with the next Step.
  std::vector<engine::GameObject*> Load(const std::string& sceneJson,
                                        const std::string& name = "test scene") {
    auto roots = engine_->scenes().Loader().BuildScene(engine::Json::parse(sceneJson), name);
    engine::LoopAccess::AwakeScene(world(), roots);
    return roots;
  }
  // Reads build.json and requests scene `index`; it loads at the next Step.
  void LoadBuild(int index = 0) {
    engine_->scenes().LoadBuildList();
    engine_->scenes().LoadScene(index);
  }

  void Step(int frames = 1, float dt = kFrame) {
    for (int i = 0; i < frames; ++i) engine_->Step(dt);
  }
  void StepSeconds(double seconds, float dt = kFrame) {
    Step(static_cast<int>(seconds / dt + 0.5), dt);
  }
  // Steps until `done` holds (checked after each frame); false if it never did.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 6000) {
    for (int i = 0; i < maxFrames; ++i) {
      engine_->Step(kFrame);
      if (done()) return true;
    }
    return false;
  }

  // The pointer for the following frames (pixels, origin bottom left).
  void Press(float x, float y) { engine_->input().Set({true, {x, y}}); }
  void Move(float x, float y) { engine_->input().Set({true, {x, y}}); }
  void Release() {
    auto p = engine_->input().PointerPosition();
    engine_->input().Set({false, {p.x, p.y}});
  }

  engine::GameObject* Find(const std::string& name) { return world().FindByName(name); }
  template <class T>
  T* Get(const std::string& objectName) {
    auto* o = Find(objectName);
    return o ? o->GetComponent<T>() : nullptr;
  }

  template <class E> std::vector<engine::TraceEvent> Events() const {
    return engine_->trace().Of<E>();
  }
  // The payloads of kind E in order, or only those on `object`.
  template <class E> std::vector<E> Payloads(const std::string& object = "") const {
    std::vector<E> out;
    for (const engine::TraceEvent& e : engine_->trace().Events())
      if (const E* d = e.As<E>(); d && (object.empty() || e.object == object)) out.push_back(*d);
    return out;
  }
  // Animation triggers fired (on `object`, or anywhere), in order.
  std::vector<std::string> Triggers(const std::string& object = "") const {
    std::vector<std::string> out;
    for (const auto& t : Payloads<engine::AnimationEvent>(object)) out.push_back(t.trigger);
    return out;
  }
  // Time of the first event equal to `event` on `object` (any object when empty), or -1.
  template <class E> double TimeOf(const E& event, const std::string& object = "") const {
    for (const engine::TraceEvent& e : engine_->trace().Events())
      if (const E* d = e.As<E>(); d && *d == event && (object.empty() || e.object == object))
        return e.time;
    return -1;
  }
  // Events whose payload equals `event` (any object): Count(engine::HapticsEvent{.ms = 20}).
  template <class E> int Count(const E& event) const {
    const auto& ev = engine_->trace().Events();
    return static_cast<int>(std::count_if(ev.begin(), ev.end(), [&](const engine::TraceEvent& e) {
      const E* d = e.As<E>();
      return d && *d == event;
    }));
  }

  std::shared_ptr<engine::MemoryPrefsStore> memoryPrefs;

 private:
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testsupport

namespace engine {
// Failed expectations print a trace payload as its JSON line.
template <class E>
  requires requires { E::kKind; }
void PrintTo(const E& e, std::ostream* os) {
  *os << Trace::ToJson(TraceEvent{0, 0, "", e});
}
}  // namespace engine
