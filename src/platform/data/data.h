// Scene data: the component registry, the scene and prefab loader, the material
// library, the layer table and the build list, all read from assets/ (JSON).
//
// assets/build.json      {"scenes": ["scenes/launch.json", "scenes/level01.json", ...]}
// assets/layers.json     {"layers": ["Default", ...], "ignore": [["A", "B"], ...]}
// assets/materials.json  {"Red": {"color": [0.9, 0.1, 0.1, 1]}, ...}
// a scene                {"objects": [object, ...]}
// an object              {"name": "Stack", "tag": "Player", "layer": "Player",
//                         "active": true, "position": [x, y, z], "rotation": [x, y, z],
//                         "scale": [x, y, z], "keepAlive": false,
//                         "components": [{"type": "Stack", "field": value, ...}, ...],
//                         "children": [object, ...]}
// a prefab instance      {"prefab": "prefabs/luggage_small.json", "name": ..., transform,
//                         "set": {"Luggage": {"firstOnPlatform": true},
//                                 "MeshRenderer": {"materials": ["Red"]}},
//                         "children": [more objects added to the copy]}
// object references      {"prefab": "prefabs/dog.json"}  a template
//                        {"child": "Cell"}              a child path from the owner
//                        {"path": "Finish/xScale/Cell"} a path from the scene roots
//
// Errors name the file, the object path and the field, and never crash the game.
#pragma once

#include "platform/animation/animation.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

using Json = nlohmann::json;

// Bounds of the data: a scene or prefab file is a few kilobytes, a build list names
// a few dozen scenes.
inline constexpr size_t kMaxDataFileBytes = 16u << 20;
inline constexpr size_t kMaxBuildScenes = 1000;

// Context of one load: where we are, for error messages and deferred references.
class LoadContext {
 public:
  std::string file;
  std::string objectPath;
  std::string field;
  World* world = nullptr;
  class SceneLoader* loader = nullptr;
  GameObject* owner = nullptr;

  [[noreturn]] void Fail(const std::string& problem) const;
  // Runs `resolve` once the whole file is built (for references into the scene).
  void Defer(std::function<void()> resolve);
  std::vector<std::function<void()>> deferred;
};

// Reading of field values from JSON; specialise for new field types.
void ReadField(const Json& j, int& out, LoadContext& ctx);
void ReadField(const Json& j, float& out, LoadContext& ctx);
void ReadField(const Json& j, bool& out, LoadContext& ctx);
void ReadField(const Json& j, std::string& out, LoadContext& ctx);
void ReadField(const Json& j, Vec2& out, LoadContext& ctx);
void ReadField(const Json& j, Vec3& out, LoadContext& ctx);
void ReadField(const Json& j, Color& out, LoadContext& ctx);
void ReadField(const Json& j, GameObject*& out, LoadContext& ctx);
void ReadField(const Json& j, Transform*& out, LoadContext& ctx);
void ReadField(const Json& j, std::vector<Transform*>& out, LoadContext& ctx);
void ReadField(const Json& j, std::vector<Material>& out, LoadContext& ctx);
void ReadField(const Json& j, std::vector<MeshPart>& out, LoadContext& ctx);
void ReadField(const Json& j, std::vector<Color>& out, LoadContext& ctx);

// The range that a number field (each component of a vector or colour) must lie in:
// every count, size and index that data can give has one, so that a bad value is an
// error naming the object and the field, not an allocation without end, an overflow
// or a NaN in the world.
struct Range {
  double lo, hi;
};
void CheckRange(int v, Range r, LoadContext& ctx);
void CheckRange(float v, Range r, LoadContext& ctx);
void CheckRange(Vec2 v, Range r, LoadContext& ctx);
void CheckRange(Vec3 v, Range r, LoadContext& ctx);
void CheckRange(const Color& v, Range r, LoadContext& ctx);
// Ranges of the engine's own fields, shared by the classes that take such values.
inline constexpr Range kPositionRange{-1e5, 1e5};  // metres: far beyond any track
inline constexpr Range kSizeRange{0, 1e4};          // metres, of colliders and shapes
inline constexpr Range kScaleRange{-1e4, 1e4};
inline constexpr Range kAngleRange{-1e5, 1e5};       // degrees
inline constexpr Range kSpeedRange{-1e4, 1e4};       // metres or degrees per second
inline constexpr Range kPixelRange{-1e6, 1e6};       // user-interface units
inline constexpr Range kColorRange{-1e3, 1e3};
// Lists in a field (mesh parts, materials, colours, references).
inline constexpr size_t kMaxListEntries = 1000;

// Field values as JSON again, for snapshots of a running game.
Json WriteField(int v);
Json WriteField(float v);
Json WriteField(bool v);
Json WriteField(const std::string& v);
Json WriteField(Vec2 v);
Json WriteField(Vec3 v);
Json WriteField(const Color& v);
Json WriteField(const GameObject* v);
Json WriteField(const Transform* v);
Json WriteField(const std::vector<Transform*>& v);
Json WriteField(const std::vector<Material>& v);
Json WriteField(const std::vector<MeshPart>& v);
Json WriteField(const std::vector<Color>& v);

// A class that scene files can name, with its public fields.
struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> make;
  std::map<std::string, std::function<void(Component&, const Json&, LoadContext&)>> fields;
  std::map<std::string, std::function<Json(const Component&)>> writers;
};

template <class T>
class ComponentTypeBuilder {
 public:
  explicit ComponentTypeBuilder(ComponentType* type) : type_(type) {}
  template <class F, class C>
  ComponentTypeBuilder& Field(const char* name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    type_->fields[name] = [member](Component& c, const Json& j, LoadContext& ctx) {
      ReadField(j, static_cast<T&>(c).*member, ctx);
    };
    type_->writers[name] = [member](const Component& c) {
      return WriteField(static_cast<const T&>(c).*member);
    };
    return *this;
  }
  // The same, with the value checked against a stated range.
  template <class F, class C>
  ComponentTypeBuilder& Field(const char* name, F C::*member, Range range) {
    static_assert(std::is_base_of_v<C, T>);
    Field(name, member);
    type_->fields[name] = [member, range](Component& c, const Json& j, LoadContext& ctx) {
      F value{};
      ReadField(j, value, ctx);
      CheckRange(value, range, ctx);
      static_cast<T&>(c).*member = value;
    };
    return *this;
  }
  // A field read by hand (for fields behind setters).
  ComponentTypeBuilder& Custom(const char* name,
                               std::function<void(T&, const Json&, LoadContext&)> read) {
    type_->fields[name] = [read](Component& c, const Json& j, LoadContext& ctx) {
      read(static_cast<T&>(c), j, ctx);
    };
    return *this;
  }
  // The same, with its value for snapshots.
  ComponentTypeBuilder& Custom(const char* name,
                               std::function<void(T&, const Json&, LoadContext&)> read,
                               std::function<Json(const T&)> write) {
    Custom(name, std::move(read));
    type_->writers[name] = [write](const Component& c) {
      return write(static_cast<const T&>(c));
    };
    return *this;
  }

 private:
  ComponentType* type_;
};

class ComponentRegistry {
 public:
  // The process-wide registry (the engine's and the game's classes register here).
  static ComponentRegistry& Get();

  template <class T>
  ComponentTypeBuilder<T> Register() {
    ComponentType& t = types_[T::kClassName];
    t.name = T::kClassName;
    t.make = [] { return std::make_unique<T>(); };
    t.fields.clear();
    t.writers.clear();
    return ComponentTypeBuilder<T>(&t);
  }
  const ComponentType* Find(const std::string& name) const;
  // Every class registered, by name (tools list them: the fuzzers' dictionary).
  const std::map<std::string, ComponentType>& Types() const { return types_; }

 private:
  std::map<std::string, ComponentType> types_;
};

// Every live scene object as JSON: path, name, tag, layer, shown, world position
// and Euler angles, local scale, each component's class and public fields, and a
// body's velocity and angular velocity.
Json SnapshotWorld(World& world);

// Registers the engine's own components (colliders, bodies, renderers, UI, ...).
void RegisterEngineComponents();

// Reads scenes and prefabs into a world.
class SceneLoader {
 public:
  SceneLoader(std::filesystem::path assets, World* world);

  const std::filesystem::path& Assets() const { return assets_; }
  // Reads layers.json into the world and the physics layer matrix.
  void LoadLayers(PhysicsWorld* physics);
  // Builds a scene's objects; set-up is the caller's. Throws SceneError.
  std::vector<GameObject*> LoadScene(const std::string& relativePath);
  // The same from a scene description in memory; `name` stands for the file.
  std::vector<GameObject*> BuildScene(const Json& scene, const std::string& name);
  // A template from a prefab file, read once and cached.
  GameObject* Prefab(const std::string& relativePath);
  // Drops the cached prefabs that no object still standing can reach: kept are those
  // the objects of a scene build asked for (as templates or as copies built from the
  // file) while any of those objects is alive (the scene just loaded, the objects kept
  // from the launch scene), the prefabs those ask for in turn, and any asked for
  // outside a scene build. The rest are destroyed with their files' descriptions, so
  // that a campaign holds one level's prefabs, not every one it has met. The scene
  // manager calls it after each load.
  void ForgetUnusedPrefabs();
  size_t CachedPrefabs() const { return prefabs_.size(); }
  size_t CachedPrefabFiles() const { return prefabJson_.size(); }
  const Material* FindMaterial(const std::string& name);
  std::shared_ptr<const AnimationGraph> Graph(const std::string& name);

  GameObject* BuildObject(const Json& j, Transform* parent, LoadContext& ctx,
                          bool asTemplate);
  // A data file of the assets folder as JSON (audio.json, say). Throws SceneError.
  Json ReadJson(const std::string& relativePath);

 private:
  // A prefab file's description, read and parsed once: a level builds many
  // instances of the same few files.
  const Json& PrefabJson(const std::string& relativePath);
  void ApplyComponent(GameObject* o, const Json& j, LoadContext& ctx);
  void ApplyFields(Component* c, const ComponentType& type, const Json& j,
                   LoadContext& ctx);

  std::filesystem::path assets_;
  World* world_;
  std::map<std::string, GameObject*> prefabs_;
  std::map<std::string, Json> prefabJson_;
  // Who asks for which prefab (see ForgetUnusedPrefabs): what the template of each
  // cached prefab asked for when it was built; for each scene build, the ids of the
  // objects it made and every prefab it asked for; prefabs asked for outside any build.
  std::map<std::string, std::vector<std::string>> prefabNeeds_;
  struct Build {
    std::vector<uint64_t> objects;
    std::set<std::string> prefabs;
  };
  std::vector<Build> builds_;
  std::set<std::string> pinned_;
  std::set<std::string>* asking_ = nullptr;  // the prefabs the build under way asks for
  std::map<std::string, Material> materials_;
  bool materialsLoaded_ = false;
  std::map<std::string, std::shared_ptr<const AnimationGraph>> graphs_;
  int depth_ = 0;  // objects being built, one inside the other
};

// Scene loading by build index: requests take effect at the next frame.
class SceneManager {
 public:
  SceneManager(Engine* engine, std::filesystem::path assets);
  // Reads build.json. Throws SceneError.
  void LoadBuildList();
  int SceneCount() const { return static_cast<int>(scenes_.size()); }
  const std::string& ScenePath(int index) const { return scenes_.at(index); }
  // Requests the load of scene `index` (the last request of a frame wins).
  void LoadScene(int index);
  int ActiveSceneIndex() const { return active_; }
  int PendingScene() const { return pending_; }
  // The frame loop's first stage: replaces the scene when a load is pending.
  void ApplyPendingLoad();
  SceneLoader& Loader() { return loader_; }

 private:
  Engine* engine_;
  SceneLoader loader_;
  std::vector<std::string> scenes_;
  int active_ = -1;
  int pending_ = -1;
};

}  // namespace engine
