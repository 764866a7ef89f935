// Scene graph: objects, transforms, components and behaviours, and the world that
// holds them.
//
// - A GameObject has a name, a tag, a layer (0..31, named in the world's layer table),
//   a shown/hidden flag, a transform (parent, ordered children) and components.
// - Scene-wide lookups (by name, by tag, main camera) skip hidden and destroyed
//   objects; a transform's own child lookups include hidden ones.
// - Destroying an object or component takes it out of lookups and calls at once; its
//   memory is reclaimed at the end of the frame, so pointers held during the frame
//   stay valid. WeakRef tells whether something still exists.
// - Templates (prefabs) live outside the scene; Instantiate copies them.
//
// `gameObject()` and `transform()` are lower case on purpose: they read like the
// properties every game programmer knows, and `Transform` is also a type name.
#pragma once

#include "platform/core/core.h"
#include "platform/loop/routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class Engine;
class World;
class GameObject;
class Collider;
class Camera;
class Behaviour;
class Trace;

// Bad scene data: a missing object, component or field a class needs. The message
// names the scene file, the object path and the field.
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Root/Child/Object", for messages.
std::string ObjectPath(const GameObject* object);

// Told of every write that moves a watched transform, its own or a parent's, with
// the slot it was watched with. The physics watches its colliders' transforms, so that
// a still collider costs nothing while nothing moves it.
class TransformWatcher {
 public:
  virtual void Moved(int slot) = 0;

 protected:
  ~TransformWatcher() = default;
};

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }

  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p);
  Quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q);
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s);
  Vec3 LocalEulerAngles() const { return EulerFromQuat(localRotation_); }
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

  Vec3 Position() const;
  void SetPosition(Vec3 p);
  Quat Rotation() const;
  void SetRotation(Quat q);
  Vec3 EulerAngles() const { return EulerFromQuat(Rotation()); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }
  // Product of the scales up the parent chain (exact for unrotated parents).
  Vec3 LossyScale() const;

  // Rotates about the object's own axes by Euler angles in degrees, or by `turn`
  // (for a turn made once and applied frame after frame).
  void Rotate(Vec3 degrees);
  void Rotate(const Quat& turn);
  // Turns +z towards `target`, with world up as up.
  void LookAt(Vec3 target, Vec3 up = Vec3(0, 1, 0));
  Vec3 Forward() const { return TransformDirection(Vec3(0, 0, 1)); }
  Vec3 Right() const { return TransformDirection(Vec3(1, 0, 0)); }
  Vec3 Up() const { return TransformDirection(Vec3(0, 1, 0)); }
  Vec3 TransformDirection(Vec3 local) const;  // rotation only
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  // Local-to-world matrix; cached until this transform or a parent moves.
  const Mat4& LocalToWorld() const;
  // Writes to any transform so far in this process (each one moved counts, its
  // children included). A cache of world poses that keeps the count it was made at
  // knows that nothing has moved while the count stays the same.
  static uint64_t WriteCount() { return writeCount_; }
  // Changes of parent or of shown state anywhere so far in this process, the same way:
  // a cache of who sits under whom knows nothing changed while it stays the same.
  static uint64_t HierarchyCount() { return hierarchyCount_; }
  // One watcher per transform (nullptr stops watching).
  void Watch(TransformWatcher* watcher, int slot) {
    watcher_ = watcher;
    watchSlot_ = slot;
  }
  TransformWatcher* Watcher() const { return watcher_; }
  int WatchSlot() const { return watchSlot_; }

  // Told of each write to a transform's local pose or parent, before it takes
  // effect, while one is set: the frame loop sets one during its physics steps to
  // learn what moves in steps (see loop/interpolation.h).
  class WriteObserver {
   public:
    virtual void BeforeWrite(Transform* transform, bool reparent) = 0;

   protected:
    ~WriteObserver() = default;
  };
  static void SetWriteObserver(WriteObserver* observer) { observer_ = observer; }
  // Where the observer keeps this transform in its own list (-1 for nowhere), so that
  // finding it on every write is a read, not a search. The observer checks what it
  // finds there, so a stale slot is harmless.
  int ObserverSlot() const { return observerSlot_; }
  void SetObserverSlot(int slot) { observerSlot_ = slot; }
  // Puts back a local pose exactly as read from this transform before (no
  // normalising), unseen by the observer: the frame loop's interpolation.
  void RestoreLocalPose(Vec3 position, Quat rotation, Vec3 scale);

  Transform* Parent() const { return parent_; }
  // Reparents; keeps the world pose unless `worldPositionStays` is false.
  // nullptr makes the object a root.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;  // nullptr when out of range
  Transform* Find(std::string_view childName) const;  // direct children only
  const std::vector<Transform*>& Children() const { return children_; }
  bool IsChildOf(const Transform* ancestor) const;

 private:
  friend class World;
  friend class GameObject;
  void MarkDirty();
  // This transform's own share of MarkDirty, without its children.
  void MarkSelfDirty() {
    ++writeCount_;
    dirty_ = true;
    if (watcher_) watcher_->Moved(watchSlot_);
  }
  void DetachFromParent();

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  mutable Mat4 world_{1.0f};
  mutable bool dirty_ = true;
  // The local pose as a matrix, made again only when the pose is written: a child
  // whose parent moves (a stacked piece as the character runs) needs one product.
  mutable Mat4 local_{1.0f};
  mutable bool localDirty_ = true;
  TransformWatcher* watcher_ = nullptr;
  int watchSlot_ = -1;
  int observerSlot_ = -1;
  static inline uint64_t writeCount_ = 0;
  static inline WriteObserver* observer_ = nullptr;
  static inline uint64_t hierarchyCount_ = 0;
};

// Base of everything attached to a GameObject.
// The engine classes its own loops tell apart every step or frame. A component takes
// the kind of the engine class it derives from, so a subclass of BoxCollider is still
// a box to the physics: the loops switch on this instead of testing types or names.
enum class ComponentKind : uint8_t {
  Other,
  Presenter,  // look-only work each frame (see Presenter)
  BoxCollider,
  SphereCollider,
  CapsuleCollider,
  Rigidbody,
};

class Component {
 public:
  Component() = default;
  // A copy starts unattached: no owner, no id (but it is still the same kind).
  Component(const Component& o) : kind_(o.kind_), behaviour_(o.behaviour_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  virtual const char* ClassName() const = 0;
  ComponentKind Kind() const { return kind_; }
  // A copy with the same field values, not yet attached (used by Instantiate).
  virtual std::unique_ptr<Component> Clone() const = 0;

  GameObject* gameObject() const { return owner_; }
  Transform* transform() const;
  Engine& engine() const;
  World& world() const;
  uint64_t Id() const { return id_; }
  bool IsDestroyed() const { return destroyed_; }
  // This component as a behaviour, or nullptr: what a dynamic_cast would give, without
  // its cost in the loops that ask it of every component.
  Behaviour* AsBehaviour();

 protected:
  // Called once the component sits on its object (engine services register here).
  virtual void OnAttach() {}
  // Called when the component or its object is destroyed, before memory is reclaimed.
  virtual void OnDetach() {}
  // For the engine classes of the list above.
  explicit Component(ComponentKind kind) : kind_(kind) {}

 private:
  friend class World;
  friend class GameObject;
  friend class Behaviour;
  ComponentKind kind_ = ComponentKind::Other;
  bool behaviour_ = false;  // set by Behaviour's constructors
  GameObject* owner_ = nullptr;
  uint64_t id_ = 0;
  bool destroyed_ = false;
  bool retired_ = false;  // destroyed by World::Retire, and so open to World::Revive
};

// Declares the class name and copy of a component; put it first in the class body.
#define ENGINE_COMPONENT(T)                                                  \
 public:                                                                     \
  static constexpr const char* kClassName = #T;                              \
  const char* ClassName() const override { return #T; }                      \
  std::unique_ptr<::engine::Component> Clone() const override {              \
    return std::make_unique<T>(*this);                                       \
  }

// A component with look-only work each frame (an animation clock, particles): the
// frame loop calls Present on every shown one after the frame's updates, before drawing.
class Presenter : public Component {
 public:
  virtual void Present(float frameDelta) = 0;

 protected:
  Presenter() : Component(ComponentKind::Presenter) {}
  Presenter(const Presenter& o) = default;
};

// A game behaviour: gets the frame loop's calls and owns routines.
class Behaviour : public Component {
 public:
  Behaviour() { behaviour_ = true; }
  Behaviour(const Behaviour& o) : Component(o) {}

  // Set-up, once the object is first shown (all of a scene's set-ups run first).
  virtual void Awake() {}
  // Whether the set-up has been called (or is being called now).
  bool Awoken() const { return awoken_; }
  // Before the first frame in which the behaviour is updated.
  virtual void Start() {}
  // The frame loop stops calling these two once the base version has run: a class
  // without its own never does anything there. (An override need not call the base;
  // one that does is taken for having none.)
  virtual void Update() { noUpdate_ = true; }
  // Every physics step.
  virtual void FixedUpdate() { noFixedUpdate_ = true; }
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnDestroy() {}

  // Routines. Starting runs the first step at once, inside this call.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  // The handle pattern: stop the routine held, store the new one, start it.
  void Restart(RoutineHandle& handle, Routine routine);

  // A delayed call of one of the behaviour's own methods. Stopping routines does not
  // cancel it; destroying the object does.
  void Invoke(std::function<void()> call, float delaySeconds);

  // Scene look-ups (skip hidden objects).
  GameObject* Find(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  Camera* MainCamera() const;
  template <class T>
  T* GetComponent() const;

  float DeltaTime() const;
  float FixedDeltaTime() const;

  // Look-ups that a class cannot do without: they throw SceneError naming this
  // class, its object and `field` when the scene lacks what is asked for.
  GameObject* NeedObject(std::string_view name, const char* field) const;
  GameObject* NeedTagged(std::string_view tag, const char* field) const;
  Transform* NeedChild(const Transform* parent, int index, const char* field) const;
  Transform* NeedChild(const Transform* parent, std::string_view name,
                       const char* field) const;
  // The number of the layer named `name`: a class resolves each layer it uses here,
  // at set-up, so that a name missing from layers.json is reported at load.
  int NeedLayer(std::string_view name, const char* field) const;
  // `original` itself, when the scene gave the template a class copies later.
  GameObject* NeedTemplate(GameObject* original, const char* field) const;
  template <class T>
  T* Need(const GameObject* object, const char* field) const;
  template <class T>
  T* NeedOwn(const char* field) const {
    return Need<T>(gameObject(), field);
  }
  [[noreturn]] void FailMissing(const GameObject* object, const char* what,
                                const char* field) const;

  void Destroy(GameObject* object, float delaySeconds = 0);
  void Destroy(Component* component);
  GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation);

 private:
  friend class World;
  friend class Engine;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool noUpdate_ = false, noFixedUpdate_ = false;
};

// `c` as a T, or null. A class nothing derives from (final) is told by its type alone,
// a compare where dynamic_cast walks the class tree: the draw list asks each object for
// its renderer, particles and animator every frame.
template <class T>
T* As(Component* c) {
  if constexpr (std::is_final_v<T>) {
    return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

class GameObject {
 public:
  GameObject(World* world, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& Name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  int Layer() const { return layer_; }
  void SetLayer(int layer);
  // Layer changes so far in this process: a cache of layers knows nothing changed
  // while it stays the same (as Transform::WriteCount does for poses).
  static uint64_t LayerWrites() { return layerWrites_; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  // Hiding stops the routines of its behaviours and disables its colliders;
  // showing an object for the first time runs its set-up.
  void SetActive(bool active);

  Transform* transform() { return &transform_; }
  const Transform* transform() const { return &transform_; }
  World& world() const { return *world_; }
  Engine& engine() const;
  uint64_t Id() const { return id_; }
  bool IsDestroyed() const { return destroyed_; }
  bool IsTemplate() const { return isTemplate_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  // Attaches a component made elsewhere (the scene loader); runs its set-up when
  // the object is live and shown.
  Component* Attach(std::unique_ptr<Component> c);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (T* t = As<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (T* t = As<T>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then up the parent chain.
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->Parent())
      if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }
  // This object first, then its subtree depth first.
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* c = GetComponent<T>()) return c;
    for (Transform* child : transform_.Children())
      if (auto* c = child->gameObject()->template GetComponentInChildren<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

 private:
  friend class World;
  friend class Transform;
  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  static inline uint64_t layerWrites_ = 0;
  bool activeSelf_ = true;
  bool destroyed_ = false;
  bool isTemplate_ = false;
  // ActiveInHierarchy as last worked out, good while no object's shown state, parent
  // or template mark has changed since (activeEpoch_ counts those changes).
  mutable bool activeCached_ = false;
  mutable uint64_t activeSeen_ = 0;
  static inline uint64_t activeEpoch_ = 1;
  bool keepAlive_ = false;
  bool retired_ = false;  // see World::Retire
  uint64_t id_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

// A reference that knows whether its target still exists.
template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(T* target) : target_(target), id_(target ? target->Id() : 0) {}  // NOLINT
  T* Get() const;
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }

 private:
  T* target_ = nullptr;
  uint64_t id_ = 0;
};

// The objects of the running game: the scene, the objects kept across loads, and
// the templates.
class World {
 public:
  explicit World(Engine* engine);
  ~World();
  Engine& engine() const { return *engine_; }

  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  // A template lives outside the scene: no look-ups, no calls, not drawn.
  GameObject* CreateTemplate(std::string name, Transform* parent = nullptr);
  // Copies an object tree (scene object or template) into the scene; set-up of the
  // copy runs inside this call.
  GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation);

  void Destroy(GameObject* object);
  void Destroy(Component* component);
  void DestroyAfter(GameObject* object, float delaySeconds);
  // For a class that throws the same objects away and makes them again, frame after
  // frame (the multiplier scale's cells), when it knows a copy would come out the same.
  // Retire is Destroy to everything else: the trace line, dead ids, out of look-ups
  // and of its parent's children, the subtree with it. Only the memory stays until the
  // end of the frame, for Revive, which brings one retired object back as a fresh copy
  // of it would come: new ids after every id so far (the object's, then its
  // components'), at the end of the creation order and of `parent`'s children, seen by
  // the transform observer as a new object, with the trace line, and with its pose and
  // its components' values as they stand. Its retired children stay retired until each
  // is revived in turn. Reviving is for the frame of the retirement only.
  // Only objects whose components are plain (no behaviours, no colliders, bodies or
  // presenters) can be retired: anything else is a bug in the caller (logic_error).
  void Retire(GameObject* object);
  void Revive(GameObject* object, Transform* parent);
  void KeepAlive(GameObject* object);  // the root of `object` survives scene loads

  GameObject* FindByName(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  Camera* MainCamera() const;
  // Every live scene object (not templates), in creation order.
  const std::vector<GameObject*>& Objects() const { return objects_; }
  // Every component whose class is exactly T (its ClassName, so not a subclass) on a
  // scene object, hidden ones included, destroyed ones left out, in the order a walk
  // over Objects() and each object's components meets them. The first call for a
  // class walks the scene; from then on the world keeps that class's list as
  // components come and go, so a call costs the length of the list.
  template <class T>
  std::vector<T*> ComponentsOfClass();

  // Layers: 32 named slots; names come from the layer table of the assets.
  int LayerFromName(std::string_view name) const;  // -1 when unknown
  const std::string& LayerName(int layer) const;
  void SetLayerNames(std::vector<std::string> names);

  // Behaviours the frame loop calls, in creation order.
  const std::vector<Behaviour*>& Behaviours() const { return behaviours_; }
  // Presenters the frame loop advances besides behaviours (animators, particle
  // systems), in attach order; destroyed ones leave at the end of the frame.
  const std::vector<Presenter*>& Presenters() const { return presenters_; }

 private:
  friend class GameObject;
  // The loop's own calls (loop/engine_internal.h), which game code cannot make.
  friend class LoopAccess;
  void ClearScene();
  void ReclaimDestroyed();
  // Set-up of the behaviours of `object`'s subtree that are shown and not yet set up.
  void AwakeTree(GameObject* object);
  void AwakeScene(const std::vector<GameObject*>& roots);
  // Set-up of every behaviour of these objects (in this order), then all are queued
  // for their first frame.
  void AwakeObjects(const std::vector<GameObject*>& objects);
  void BeginBatch() { ++batch_; }
  void EndBatch() { --batch_; }
  void RunStarts();
  void Register(GameObject* object);
  void RegisterComponent(Component* c);
  void MarkDestroyed(GameObject* object);
  void MarkRetired(GameObject* object);
  void Compact();
  GameObject* CloneTree(const GameObject& src, Transform* parent, bool asTemplate);
  // The kept list of one class's components (see ComponentsOfClass), made on first use.
  const std::vector<Component*>& ClassMembers(std::string_view className);
  void AddToClassLists(Component* c);

  Trace& trace() const;

  Engine* engine_;
  int batch_ = 0;
  std::vector<std::string>* errorSink_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> owned_;
  std::vector<GameObject*> objects_;
  std::vector<Behaviour*> behaviours_;
  // The behaviours as the frame loop walks them for per-frame and per-step calls: the
  // same order, less those known to have no such call (the loop drops them).
  std::vector<Behaviour*> updaters_, fixedUpdaters_;
  std::vector<Presenter*> presenters_;
  std::vector<Behaviour*> startQueue_;
  std::vector<std::string> layerNames_;
  // Few classes are asked for, so a short list searched by name does.
  struct ClassList {
    std::string className;
    std::vector<Component*> members;  // destroyed ones leave at the end of the frame
  };
  std::vector<ClassList> classLists_;
  bool needsCompact_ = false;
};

// Whether an object or component with this id exists (ids are never reused).
bool IsAlive(uint64_t id);
// The id the next object or component made will get: everything made from now on
// has this id or a higher one.
uint64_t NextId();

template <class T>
T* WeakRef<T>::Get() const {
  return (id_ != 0 && IsAlive(id_)) ? target_ : nullptr;
}

inline Behaviour* Component::AsBehaviour() {
  return behaviour_ ? static_cast<Behaviour*>(this) : nullptr;
}

template <class T>
std::vector<T*> World::ComponentsOfClass() {
  std::vector<T*> out;
  for (Component* c : ClassMembers(T::kClassName))
    if (!c->IsDestroyed())
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  return out;
}

template <class T>
T* Behaviour::GetComponent() const {
  return gameObject()->GetComponent<T>();
}

template <class T>
T* Behaviour::Need(const GameObject* object, const char* field) const {
  T* c = object ? object->GetComponent<T>() : nullptr;
  if (!c) FailMissing(object, T::kClassName, field);
  return c;
}

}  // namespace engine
