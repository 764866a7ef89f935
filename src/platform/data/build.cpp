// Building one object (and its subtree) from its JSON description.
#include "platform/data/data.h"

#include <set>

namespace engine {

namespace {
// ApplyTransformAndFlags walks all the keys of a description and fails on one that is not listed
// here, so a misspelt "postion" is an error and not silently dropped. Keys that BuildObject
// handles itself ("components", "children", "set") are listed too, or they would be refused.
const std::set<std::string> kObjectKeys = {"name",     "tag",       "layer",      "active",
                                           "position", "rotation",  "scale",      "keepAlive",
                                           "components", "children", "prefab",    "set",
                                           "comment"};

// The path shown in messages while building `name` under the current path.
struct PathScope {
  // Building "Cell" while the path is "Stack" gives "Stack/Cell". The destructor puts the old path
  // back, also when an error unwinds the stack.
  PathScope(LoadContext& c, const std::string& name) : ctx(c), saved(c.objectPath) {
    ctx.objectPath = saved.empty() ? name : saved + "/" + name;
  }
  ~PathScope() { ctx.objectPath = saved; }
  LoadContext& ctx;
  std::string saved;
};

// Objects nest this deep at most, counting prefab instances and prefabs named by
// fields: a deeper tree, or a prefab that contains itself, is bad data and would
// otherwise exhaust the stack.
constexpr int kMaxDepth = 100;

// Holds a reference to the loader's own counter, so the count carries on through the separate
// LoadContext of each nested prefab.
struct DepthScope {
  explicit DepthScope(int& d) : depth(++d) {}
  ~DepthScope() { --depth; }
  int& depth;
};

struct FieldScope {
  FieldScope(LoadContext& c, const std::string& f) : ctx(c), saved(c.field) { ctx.field = f; }
  ~FieldScope() { ctx.field = saved; }
  LoadContext& ctx;
  std::string saved;
};
}  // namespace

// Each key is looked up in the type's table, and the reader found there writes the value into the
// component. A key without a reader is an error.
void SceneLoader::ApplyFields(Component* c, const ComponentType& type, const Json& j,
                              LoadContext& ctx) {
  GameObject* savedOwner = ctx.owner;
  // A {"child": ...} reference is looked up from this object. For a "set" aimed at a child, that
  // is the child and not the root of the instance.
  ctx.owner = c->gameObject();
  for (auto& [key, value] : j.items()) {
    if (key == "type" || key == "comment") continue;
    FieldScope f(ctx, type.name + "." + key);
    auto it = type.fields.find(key);
    if (it == type.fields.end()) ctx.Fail("not a field that scene data may set");
    it->second(*c, value, ctx);
  }
  ctx.owner = savedOwner;
}

void SceneLoader::ApplyComponent(GameObject* o, const Json& j, LoadContext& ctx) {
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
    ctx.Fail("a component needs {\"type\": \"ClassName\", ...}");
  std::string name = j["type"].get<std::string>();
  const ComponentType* type = ComponentRegistry::Get().Find(name);
  if (!type) ctx.Fail("unknown component class '" + name + "'");
  std::unique_ptr<Component> c = type->make();
  // Attached before its fields are read, because ApplyFields takes the owner from the component's
  // game object.
  Component* raw = o->Attach(std::move(c));
  ApplyFields(raw, *type, j, ctx);
}

namespace {
// Touches only what the description mentions. For a prefab instance it runs first with the
// prefab's description, then with the instance's, so keys left out keep the prefab's values.
void ApplyTransformAndFlags(GameObject* o, const Json& j, LoadContext& ctx, World* world) {
  for (auto& [key, value] : j.items()) {
    FieldScope f(ctx, key);
    if (!kObjectKeys.count(key)) ctx.Fail("unknown object property");
    if (key == "tag") {
      std::string tag;
      ReadField(value, tag, ctx);
      o->SetTag(tag);
    } else if (key == "layer") {
      std::string layer;
      ReadField(value, layer, ctx);
      int n = world->LayerFromName(layer);
      if (n < 0) ctx.Fail("unknown layer '" + layer + "' (see layers.json)");
      o->SetLayer(n);
    } else if (key == "active") {
      bool a = true;
      ReadField(value, a, ctx);
      o->SetActive(a);
    } else if (key == "position") {
      Vec3 v;
      ReadField(value, v, ctx);
      CheckRange(v, kPositionRange, ctx);
      o->transform()->SetLocalPosition(v);
    } else if (key == "rotation") {
      Vec3 v;
      ReadField(value, v, ctx);
      CheckRange(v, kAngleRange, ctx);
      o->transform()->SetLocalEulerAngles(v);
    } else if (key == "scale") {
      Vec3 v;
      ReadField(value, v, ctx);
      CheckRange(v, kScaleRange, ctx);
      o->transform()->SetLocalScale(v);
    } else if (key == "keepAlive") {
      bool k = false;
      ReadField(value, k, ctx);
      // False does nothing: it does not undo a true in the prefab's own description.
      if (k) world->KeepAlive(o);
    }
  }
}
}  // namespace

GameObject* SceneLoader::BuildObject(const Json& j, Transform* parent, LoadContext& ctx,
                                     bool asTemplate) {
  if (!j.is_object()) ctx.Fail("an object must be a JSON object");
  // Counted before the check, so the 100th level passes and the 101st fails. A prefab instance
  // takes two levels, one for itself and one for the prefab's description.
  DepthScope depth(depth_);
  if (depth_ > kMaxDepth)
    ctx.Fail("objects nest more than " + std::to_string(kMaxDepth) +
             " deep (does a prefab contain itself?)");
  std::string name;
  if (j.contains("name")) {
    if (!j["name"].is_string()) ctx.Fail("\"name\" must be a text");
    name = j["name"].get<std::string>();
  }
  GameObject* o = nullptr;
  if (j.contains("prefab")) {
    if (!j["prefab"].is_string()) ctx.Fail("\"prefab\" must be a path");
    std::string rel = j["prefab"].get<std::string>();
    const Json& base = PrefabJson(rel);
    if (!base.is_object()) ctx.Fail("prefab " + rel + " is not an object");
    // A prefab instance is built from the prefab's own description, so that
    // references inside it point into the new copy.
    LoadContext inner;
    inner.file = rel;
    inner.world = world_;
    inner.loader = this;
    // The prefab's description may name another prefab in turn. The chain ends at one without
    // "prefab", which must have a name and creates the object.
    o = BuildObject(base, parent, inner, asTemplate);
    // `inner` ends with this block, so its unresolved references move to the caller's list to run
    // once the whole file is built.
    for (auto& d : inner.deferred) ctx.Defer(std::move(d));
  } else {
    if (name.empty()) ctx.Fail("an object needs a \"name\"");
    o = asTemplate ? world_->CreateTemplate(name, parent) : world_->CreateObject(name, parent);
  }
  if (!name.empty()) o->SetName(name);
  // Takes the object's name, not `name`, which is empty for an instance that keeps its prefab's
  // name.
  PathScope path(ctx, o->Name());
  try {
    ApplyTransformAndFlags(o, j, ctx, world_);
    if (j.contains("components")) {
      if (!j["components"].is_array()) ctx.Fail("\"components\" must be an array");
      for (auto& c : j["components"]) ApplyComponent(o, c, ctx);
    }
    // Comes after "components", so it can reach those added just above, and before "children", so
    // its paths find the prefab's children but not the ones this description adds.
    if (j.contains("set")) {
      // {"Class": {...}} or {"Child/Path/Class": {...}}: fields of a prefab's component.
      if (!j["set"].is_object()) ctx.Fail("\"set\" must be an object");
      for (auto& [key, fields] : j["set"].items()) {
        // "Child/Path/Class" splits at the last slash into the path "Child/Path" and the class
        // "Class". A key without a slash means a component of the object itself.
        size_t slash = key.rfind('/');
        std::string cls = slash == std::string::npos ? key : key.substr(slash + 1);
        GameObject* target = o;
        if (slash != std::string::npos) {
          Transform* t = o->transform()->Find(key.substr(0, slash));
          if (!t) ctx.Fail("\"set\": no child '" + key.substr(0, slash) + "'");
          target = t->gameObject();
        }
        const ComponentType* type = ComponentRegistry::Get().Find(cls);
        Component* c = nullptr;
        // There is no break, so of several components of the class the last one is set.
        for (auto& comp : target->Components())
          if (!comp->IsDestroyed() && cls == comp->ClassName()) c = comp.get();
        if (!type || !c) ctx.Fail("\"set\": the object has no " + cls);
        if (!fields.is_object()) ctx.Fail("\"set\": fields must be an object");
        ApplyFields(c, *type, fields, ctx);
      }
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) ctx.Fail("\"children\" must be an array");
      for (auto& c : j["children"]) BuildObject(c, o->transform(), ctx, asTemplate);
    }
  } catch (...) {
    // No half-built object stays in the world: as the error passes up through the nested calls,
    // each destroys the object it was building.
    world_->Destroy(o);
    throw;
  }
  return o;
}

}  // namespace engine
