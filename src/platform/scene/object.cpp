// Objects, components and the behaviour conveniences the game's classes use.
#include "platform/loop/engine_internal.h"
#include "platform/loop/loop.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"

#include <stdexcept>

namespace engine {

// Implements the object side of the scene graph: whether an object counts as shown, how components
// join it, and the calls behaviours make. An object's shown state combines its own flag with those
// of its parents, and the answer is cached against a counter shared by all objects. Showing or
// attaching can run set-up through the world, and hiding stops routines through the engine.
// Behaviour's helpers forward to that same world and engine, and its Need look-ups turn a missing
// result into a SceneError.
GameObject::GameObject(World* world, std::string name)
    : world_(world), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

Engine& GameObject::engine() const { return world_->engine(); }

void GameObject::SetLayer(int layer) {
  // Names are resolved at load (Behaviour::NeedLayer): a number outside 0..31 here is
  // a bug in the caller, and is stopped rather than masked into some other layer.
  if (layer < 0 || layer > 31)
    throw std::logic_error("object '" + Name() + "': layer " + std::to_string(layer) +
                           " is not one of the 32 layers");
  layer_ = layer;
  // Counts a write of the same number too, so a cache comparing LayerWrites() may rebuild
  // needlessly but cannot miss a change. A rejected layer throws before this and leaves both
  // values alone.
  ++layerWrites_;
}

bool GameObject::ActiveInHierarchy() const {
  // Asked of every object many times a frame (each call, each ray's hit), and the
  // answer only changes with a shown state or a parent somewhere.
  if (activeSeen_ == activeEpoch_) return activeCached_;
  // A template starts out false, so the walk up the parents is skipped.
  bool active = !isTemplate_;
  for (const Transform* t = &transform_; active && t; t = t->Parent())
    if (!t->gameObject()->activeSelf_) active = false;
  activeCached_ = active;
  // The epoch starts at 1 and activeSeen_ at 0, so a new object's first call always does the walk.
  activeSeen_ = activeEpoch_;
  return active;
}

namespace {
void StopRoutinesBelow(GameObject* o, Engine& engine) {
  for (auto& c : o->Components())
    if (auto* b = c->AsBehaviour()) engine.StopAllRoutines(b);
  // A child hidden by its own flag is skipped with its whole subtree, since it was not live before
  // this hide either.
  for (Transform* child : o->transform()->Children())
    if (child->gameObject()->ActiveSelf()) StopRoutinesBelow(child->gameObject(), engine);
}
}  // namespace

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  ++Transform::hierarchyCount_;
  // Must be read before the flag changes. Raising the epoch afterwards makes the second
  // ActiveInHierarchy() below work the answer out afresh.
  bool wasLive = ActiveInHierarchy();
  activeSelf_ = active;
  ++activeEpoch_;
  if (isTemplate_ || destroyed_) return;
  if (wasLive && !active) StopRoutinesBelow(this, engine());
  // Showing a child under a hidden parent leaves it not live, so no set-up runs yet. Showing that
  // parent later reaches the child through the parent's own AwakeTree.
  if (!wasLive && ActiveInHierarchy()) world_->AwakeTree(this);
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // Set before registration and set-up, because the component's transform(), engine() and world()
  // all go through owner_.
  raw->owner_ = this;
  components_.push_back(std::move(c));
  world_->RegisterComponent(raw);
  if (raw->AsBehaviour()) world_->AwakeTree(this);
  return raw;
}

// These three dereference owner_, which is null until Attach, so a component's constructor must
// not call them.
Transform* Component::transform() const { return owner_->transform(); }
Engine& Component::engine() const { return owner_->engine(); }
World& Component::world() const { return owner_->world(); }

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  return engine().StartRoutine(this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) { engine().StopRoutine(handle); }

void Behaviour::StopAllRoutines() { engine().StopAllRoutines(this); }

void Behaviour::Restart(RoutineHandle& handle, Routine routine) {
  if (handle) engine().StopRoutine(handle);
  // The new handle is stored before the first step runs, so a step that reads or restarts through
  // the same handle finds its own routine there, not the stopped one.
  handle = LoopAccess::RegisterRoutine(engine(), this, std::move(routine));
  LoopAccess::ResumeNew(engine(), handle);
}

void Behaviour::Invoke(std::function<void()> call, float delaySeconds) {
  engine().Invoke(this, std::move(call), delaySeconds);
}

GameObject* Behaviour::Find(std::string_view name) const { return world().FindByName(name); }
GameObject* Behaviour::FindWithTag(std::string_view tag) const {
  return world().FindWithTag(tag);
}
std::vector<GameObject*> Behaviour::FindAllWithTag(std::string_view tag) const {
  return world().FindAllWithTag(tag);
}
Camera* Behaviour::MainCamera() const { return world().MainCamera(); }

float Behaviour::DeltaTime() const { return engine().DeltaTime(); }
float Behaviour::FixedDeltaTime() const { return engine().FixedDeltaTime(); }

void Behaviour::Destroy(GameObject* object, float delaySeconds) {
  world().DestroyAfter(object, delaySeconds);
}
void Behaviour::Destroy(Component* component) { world().Destroy(component); }

GameObject* Behaviour::Instantiate(const GameObject& original, Transform* parent) {
  return world().Instantiate(original, parent);
}
GameObject* Behaviour::Instantiate(const GameObject& original, Vec3 position, Quat rotation) {
  return world().Instantiate(original, position, rotation);
}

// With no object the message reads like "Door on 'Hall/Door': field 'key': needs an object named
// 'Key'"; with one, it names that object's path and what it lacks.
void Behaviour::FailMissing(const GameObject* object, const char* what,
                            const char* field) const {
  std::string msg = std::string(ClassName()) + " on '" + ObjectPath(gameObject()) +
                    "': field '" + field + "': ";
  if (!object)
    msg += std::string("needs ") + what;
  else
    msg += "object '" + ObjectPath(object) + "' has no " + what;
  throw SceneError(msg);
}

GameObject* Behaviour::NeedObject(std::string_view name, const char* field) const {
  GameObject* o = Find(name);
  // The temporary string outlives the call, and FailMissing copies the text before throwing.
  if (!o) FailMissing(nullptr, ("an object named '" + std::string(name) + "'").c_str(), field);
  return o;
}

GameObject* Behaviour::NeedTagged(std::string_view tag, const char* field) const {
  GameObject* o = FindWithTag(tag);
  if (!o) FailMissing(nullptr, ("an object tagged '" + std::string(tag) + "'").c_str(), field);
  return o;
}

int Behaviour::NeedLayer(std::string_view name, const char* field) const {
  const int layer = world().LayerFromName(name);
  // Layer 0 is valid, so only a negative number means unknown.
  if (layer < 0)
    FailMissing(nullptr, ("the layer '" + std::string(name) + "' in layers.json").c_str(), field);
  return layer;
}

GameObject* Behaviour::NeedTemplate(GameObject* original, const char* field) const {
  if (!original) FailMissing(nullptr, "a template", field);
  return original;
}

Transform* Behaviour::NeedChild(const Transform* parent, int index, const char* field) const {
  // A null parent and an index out of range both end in the error below; hidden children count.
  Transform* t = parent ? parent->GetChild(index) : nullptr;
  if (!t)
    FailMissing(parent ? parent->gameObject() : nullptr,
                ("a child " + std::to_string(index)).c_str(), field);
  return t;
}

Transform* Behaviour::NeedChild(const Transform* parent, std::string_view name,
                                const char* field) const {
  // Accepts a path such as "Arm/Hand", as Transform::Find does.
  Transform* t = parent ? parent->Find(name) : nullptr;
  if (!t)
    FailMissing(parent ? parent->gameObject() : nullptr,
                ("a child named '" + std::string(name) + "'").c_str(), field);
  return t;
}

// Takes the first match in creation order. A tagged object without a Camera is passed over and the
// search goes on, so callers get null only when no shown one has it.
Camera* World::MainCamera() const {
  for (GameObject* o : objects_)
    if (!o->IsDestroyed() && o->Tag() == "MainCamera" && o->ActiveInHierarchy())
      if (auto* cam = o->GetComponent<Camera>()) return cam;
  return nullptr;
}

}  // namespace engine
