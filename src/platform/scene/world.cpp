// The world: object creation, copies of templates, destruction with deferred
// reclaim, scene-wide look-ups, and the set-up / first-frame bookkeeping.
//
// Destroyed objects leave every list at once but stay in memory until
// ReclaimDestroyed at the end of the frame, so pointers held during the frame stay
// valid. Ids are process-wide and never reused, which is what WeakRef relies on.
#include "platform/loop/loop.h"
#include "platform/scene/scene.h"
#include "platform/services/services.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

namespace {
// Creates, copies, finds and destroys the objects of a world. owned_ holds the objects, while
// objects_, behaviours_, presenters_ and the class lists keep plain pointers to them or their
// components. A copy is built whole under batch_, then AwakeTree gathers its behaviours, runs
// Awake on them and queues them, and RunStarts later calls Start. Destruction sets flags and runs
// callbacks; flagged entries stay in the lists until ReclaimDestroyed, so the look-ups test
// destroyed_ themselves. The id counter and the alive bits are shared by all worlds of the
// process.
uint64_t gNextId = 1;
// Ids are handed out one after another from 1, so whether each is alive fits in one
// bit at its own index (0, never handed out, stays false): a look-up is a read.
std::vector<bool>& AliveBits() {
  static std::vector<bool> bits(1, false);
  return bits;
}
uint64_t NewId() {
  uint64_t id = gNextId++;
  AliveBits().push_back(true);  // index id: every id before it has its bit already
  return id;
}
// The bit is cleared, not erased: erasing it would shift the bits of all later ids.
void Forget(uint64_t id) { AliveBits()[id] = false; }
// Parents are listed before their children, so Awake runs from the root downwards.
void CollectTree(GameObject* o, std::vector<GameObject*>* out) {
  out->push_back(o);
  for (Transform* c : o->transform()->Children()) CollectTree(c->gameObject(), out);
}
// Whether any behaviour in the subtree still waits for its set-up: most copies made
// while playing (the scale's cells) have none, and then there is nothing to gather.
bool AnyWaitingSetUp(GameObject* o) {
  // Activity is not tested here, so true only means that gathering may be worthwhile; AwakeObjects
  // does the exact filtering.
  for (auto& c : o->Components())
    if (Behaviour* b = c->AsBehaviour(); b && !b->IsDestroyed() && !b->Awoken()) return true;
  for (Transform* child : o->transform()->Children())
    if (AnyWaitingSetUp(child->gameObject())) return true;
  return false;
}
}  // namespace

// An id that has not been handed out yet lies past the end of the bits and reads as dead, as does
// 0.
bool IsAlive(uint64_t id) {
  const auto& bits = AliveBits();
  return id < bits.size() && bits[id];
}
// Shows the next id without using it up: ids handed out so far are smaller, later ones are equal
// or larger.
uint64_t NextId() { return gNextId; }

// Walks up the parents and puts each name in front: C under B under A gives "A/B/C".
std::string ObjectPath(const GameObject* object) {
  if (!object) return "<none>";
  std::string path = object->Name();
  for (const Transform* t = object->transform()->Parent(); t; t = t->Parent())
    path = t->gameObject()->Name() + "/" + path;
  return path;
}

World::World(Engine* engine) : engine_(engine) {
  // The size stays 32 for good: LayerFromName's loop and LayerName's mask rely on it, and
  // SetLayerNames restores it.
  layerNames_.assign(32, "");
  layerNames_[0] = "Default";
}

World::~World() {
  // Components unregister from services that may already be gone: drop them quietly.
  for (auto& o : owned_) {
    // The alive bits outlast the world, so ids still held elsewhere have to be marked dead here.
    for (auto& c : o->components_) Forget(c->id_);
    Forget(o->id_);
  }
}

// isTemplate_ must be set before this call: a template gets an id but stays out of objects_, and
// with that out of the Find calls, ClassMembers and ClearScene.
void World::Register(GameObject* object) {
  object->id_ = NewId();
  if (!object->isTemplate_) objects_.push_back(object);
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
  owned_.push_back(std::make_unique<GameObject>(this, std::move(name)));
  GameObject* o = owned_.back().get();
  Register(o);
  if (parent) o->transform_.SetParent(parent, false);
  return o;
}

GameObject* World::CreateTemplate(std::string name, Transform* parent) {
  owned_.push_back(std::make_unique<GameObject>(this, std::move(name)));
  GameObject* o = owned_.back().get();
  o->isTemplate_ = true;
  // Both places here that write isTemplate_ or activeSelf_ directly, this one and CloneTree, step
  // the epoch afterwards; keep the two together.
  ++GameObject::activeEpoch_;
  Register(o);
  if (parent) o->transform_.SetParent(parent, false);
  return o;
}

void World::RegisterComponent(Component* c) {
  c->id_ = NewId();
  if (auto* b = c->AsBehaviour()) {
    behaviours_.push_back(b);
    updaters_.push_back(b);
    fixedUpdaters_.push_back(b);
  } else if (!c->owner_->isTemplate_ && c->Kind() == ComponentKind::Presenter)
    presenters_.push_back(static_cast<Presenter*>(c));
  if (!c->owner_->isTemplate_) {
    if (!classLists_.empty()) AddToClassLists(c);
    c->OnAttach();
  }
}

// Ids grow with creation, objects' and components' alike, and every object is made
// before its components: ordered by (object id, component id), a list reads as a walk
// over the objects in creation order and each one's components in attach order does.
void World::AddToClassLists(Component* c) {
  const char* name = c->ClassName();
  for (ClassList& list : classLists_) {
    if (list.className != name) continue;
    // With component 6 on object 5 and component 9 on object 8, a new component 40 on object 5
    // goes between them: (5,6), (5,40), (8,9). Sorting by component id alone would put it last.
    auto before = [](const Component* a, const Component* b) {
      const uint64_t oa = a->owner_->id_, ob = b->owner_->id_;
      return oa != ob ? oa < ob : a->id_ < b->id_;
    };
    auto& m = list.members;
    m.insert(std::upper_bound(m.begin(), m.end(), c, before), c);
  }
}

// The first request for a class scans all objects and keeps the result, even an empty one; from
// then on RegisterComponent adds to it. A list built earlier can still hold members destroyed
// since the last ReclaimDestroyed.
const std::vector<Component*>& World::ClassMembers(std::string_view className) {
  for (const ClassList& list : classLists_)
    if (list.className == className) return list.members;
  ClassList& list = classLists_.emplace_back();
  list.className = className;
  for (GameObject* o : objects_) {
    if (o->destroyed_) continue;
    for (auto& c : o->components_)
      if (!c->destroyed_ && className == c->ClassName()) list.members.push_back(c.get());
  }
  return list.members;
}

// Copies the object's own state and pose, then its living components, then its children
// recursively. The local pose is copied as it stands, so under a new parent the copy keeps the
// same offset, not the same world place.
GameObject* World::CloneTree(const GameObject& src, Transform* parent, bool asTemplate) {
  GameObject* o = asTemplate ? CreateTemplate(src.name_) : CreateObject(src.name_);
  o->tag_ = src.tag_;
  o->layer_ = src.layer_;
  o->activeSelf_ = src.activeSelf_;
  ++GameObject::activeEpoch_;
  if (parent) o->transform_.SetParent(parent, false);
  o->transform_.SetLocalPosition(src.transform_.LocalPosition());
  o->transform_.SetLocalRotation(src.transform_.LocalRotation());
  o->transform_.SetLocalScale(src.transform_.LocalScale());
  for (auto& c : src.components_)
    if (!c->destroyed_) o->Attach(c->Clone());
  for (Transform* child : src.transform_.Children())
    CloneTree(*child->gameObject(), &o->transform_, asTemplate);
  return o;
}

GameObject* World::Instantiate(const GameObject& original, Transform* parent) {
  // While batch_ is above 0 AwakeTree returns at once, so no behaviour is set up on a half-built
  // copy. The count must drop again before the AwakeTree call below, or that call would do
  // nothing.
  ++batch_;
  GameObject* copy = CloneTree(original, parent, false);
  // The copied local pose was relative to a parent the copy lacks. With the parent at x = 10 and a
  // local x of 1 (no turn or scale), the copy would sit at 1; this moves it to 11. Scale stays the
  // local one.
  if (!parent && original.transform()->Parent()) {
    copy->transform_.SetPosition(original.transform()->Position());
    copy->transform_.SetRotation(original.transform()->Rotation());
  }
  --batch_;
  if (trace().recordLifecycle) trace().Record(copy->Name(), CreateEvent{});
  AwakeTree(copy);
  return copy;
}

GameObject* World::Instantiate(const GameObject& original, Vec3 position, Quat rotation) {
  ++batch_;
  GameObject* copy = CloneTree(original, nullptr, false);
  // The pose is set before AwakeTree, so Awake already sees the final place.
  copy->transform_.SetPosition(position);
  copy->transform_.SetRotation(rotation);
  --batch_;
  if (trace().recordLifecycle) trace().Record(copy->Name(), CreateEvent{});
  AwakeTree(copy);
  return copy;
}

Trace& World::trace() const { return engine_->trace(); }

// Flags are set before any callback, so a Destroy of the same object or component from within
// OnDestroy returns early. Components destroyed singly before are skipped and get no second
// OnDestroy; a behaviour that was not awoken gets none at all.
void World::MarkDestroyed(GameObject* object) {
  object->destroyed_ = true;
  Forget(object->id_);
  for (auto& c : object->components_) {
    if (c->destroyed_) continue;
    c->destroyed_ = true;
    Forget(c->id_);
    if (auto* b = c->AsBehaviour()) {
      engine_->StopAllRoutines(b);
      if (b->awoken_) b->OnDestroy();
    }
    if (!object->isTemplate_) c->OnDetach();
  }
  for (Transform* child : object->transform_.Children()) MarkDestroyed(child->gameObject());
}

// One trace event covers the whole subtree: descendants are marked without events of their own.
void World::Destroy(GameObject* object) {
  if (!object || object->destroyed_) return;
  if (trace().recordLifecycle && !object->isTemplate_) trace().Record(object->Name(), DestroyEvent{});
  MarkDestroyed(object);
  // Only the top needs detaching, so that a living parent no longer leads to it; its descendants
  // stay linked below it.
  object->transform_.DetachFromParent();
  needsCompact_ = true;
}

// The owner lives on and keeps the component in its list, flagged, until ReclaimDestroyed.
void World::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  c->destroyed_ = true;
  Forget(c->id_);
  if (auto* b = c->AsBehaviour()) {
    engine_->StopAllRoutines(b);
    if (b->awoken_) b->OnDestroy();
  }
  if (!c->owner_->isTemplate_) c->OnDetach();
  needsCompact_ = true;
}

namespace {
// Whether every component in the subtree is plain: nothing the engine's loops or
// services keep a list of besides the world's own.
bool PlainTree(const GameObject* o) {
  for (auto& c : o->Components())
    if (!c->IsDestroyed() && (c->AsBehaviour() || c->Kind() != ComponentKind::Other))
      return false;
  for (const Transform* child : o->transform()->Children())
    if (!PlainTree(child->gameObject())) return false;
  return true;
}
}  // namespace

// Marked before the subtree is destroyed, so that components destroyed earlier stay
// dead when it is revived.
void World::MarkRetired(GameObject* object) {
  object->retired_ = true;
  for (auto& c : object->components_)
    if (!c->destroyed_) c->retired_ = true;
  for (Transform* child : object->transform_.Children()) MarkRetired(child->gameObject());
}

void World::Retire(GameObject* object) {
  if (!object || object->destroyed_) return;
  if (object->isTemplate_ || !PlainTree(object))
    throw std::logic_error("object '" + ObjectPath(object) +
                           "' cannot be retired: it is a template or has more than plain "
                           "components");
  MarkRetired(object);
  Destroy(object);
}

void World::Revive(GameObject* object, Transform* parent) {
  if (!object || !object->retired_ || !object->destroyed_)
    throw std::logic_error("object '" + ObjectPath(object) + "' was not retired");
  object->retired_ = false;
  object->destroyed_ = false;
  // Ids, creation order and the class lists as a copy made now would have them.
  object->id_ = NewId();
  // Searched from the end: what is retired and revived is mostly what was made last.
  if (auto it = std::find(objects_.rbegin(), objects_.rend(), object); it != objects_.rend())
    objects_.erase(std::next(it).base());
  objects_.push_back(object);
  ++GameObject::activeEpoch_;
  for (auto& owned : object->components_) {
    Component* c = owned.get();
    if (!c->retired_) continue;
    c->retired_ = false;
    c->destroyed_ = false;
    c->id_ = NewId();
    // Its object's id and its own are the newest there are: it goes last in its
    // class's list, as a new copy's component would.
    const std::string_view className = c->ClassName();
    for (ClassList& list : classLists_) {
      if (list.className != className) continue;
      auto& m = list.members;
      m.erase(std::remove(m.begin(), m.end(), c), m.end());
      m.push_back(c);
    }
    c->OnAttach();
  }
  // A live object has no destroyed children: those still retired leave it, to be
  // revived in turn or reclaimed with the frame.
  auto& children = object->transform_.children_;
  for (size_t i = children.size(); i-- > 0;)
    if (children[i]->gameObject()->retired_) {
      children[i]->parent_ = nullptr;
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
      ++GameObject::activeEpoch_;
    }
  // A new transform to the observer (the frame loop's interpolation), whose first
  // sight of it is the move under its parent, as with a copy.
  Transform& t = object->transform_;
  t.observerSlot_ = -1;
  t.DetachFromParent();
  if (parent) t.SetParent(parent, false);
  if (trace().recordLifecycle) trace().Record(object->Name(), CreateEvent{});
}

// A zero or negative delay destroys within this call.
void World::DestroyAfter(GameObject* object, float delaySeconds) {
  if (delaySeconds <= 0) return Destroy(object);
  engine_->DestroyLater(object, delaySeconds);
}

// The flag goes on the root, because ClearScene looks at roots only and would miss it on a child.
void World::KeepAlive(GameObject* object) {
  Transform* t = object->transform();
  while (t->Parent()) t = t->Parent();
  t->gameObject()->keepAlive_ = true;
}

// With duplicate names the earliest created active object wins, since objects_ is in creation
// order.
GameObject* World::FindByName(std::string_view name) const {
  for (GameObject* o : objects_)
    if (!o->destroyed_ && o->name_ == name && o->ActiveInHierarchy()) return o;
  return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (GameObject* o : objects_)
    if (!o->destroyed_ && o->tag_ == tag && o->ActiveInHierarchy()) return o;
  return nullptr;
}

std::vector<GameObject*> World::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (GameObject* o : objects_)
    if (!o->destroyed_ && o->tag_ == tag && o->ActiveInHierarchy()) out.push_back(o);
  return out;
}

// Slots without a name are skipped, so an empty name gives -1 and not the first unnamed layer.
int World::LayerFromName(std::string_view name) const {
  for (int i = 0; i < 32; ++i)
    if (!layerNames_[i].empty() && layerNames_[i] == name) return i;
  return -1;
}

// The mask wraps the number into 0 to 31: 33 reads slot 1 and -1 reads slot 31.
const std::string& World::LayerName(int layer) const { return layerNames_.at(layer & 31); }

void World::SetLayerNames(std::vector<std::string> names) {
  // A short list is padded with unnamed layers and a long one is cut.
  names.resize(32);
  layerNames_ = std::move(names);
}

// Roots are gathered first because OnDestroy may create objects, which would grow objects_ during
// the walk. Objects created that way are not in the list and survive this call.
void World::ClearScene() {
  std::vector<GameObject*> roots;
  for (GameObject* o : objects_)
    if (!o->destroyed_ && !o->transform_.Parent() && !o->keepAlive_) roots.push_back(o);
  for (GameObject* r : roots) Destroy(r);
}

void World::AwakeTree(GameObject* object) {
  if (batch_ > 0 || object->isTemplate_ || !object->ActiveInHierarchy()) return;
  if (!AnyWaitingSetUp(object)) return;
  std::vector<GameObject*> tree;
  CollectTree(object, &tree);
  AwakeObjects(tree);
}

// All roots form one batch, so every active behaviour among them is marked before the first Awake
// runs.
void World::AwakeScene(const std::vector<GameObject*>& roots) {
  std::vector<GameObject*> tree;
  for (GameObject* r : roots) CollectTree(r, &tree);
  AwakeObjects(tree);
}

void World::AwakeObjects(const std::vector<GameObject*>& objects) {
  std::vector<Behaviour*> fresh;
  for (GameObject* o : objects) {
    if (o->destroyed_ || !o->ActiveInHierarchy()) continue;
    for (auto& c : o->components_)
      if (auto* b = c->AsBehaviour(); b && !b->awoken_ && !b->destroyed_) {
        // Marked while gathering, before Awake runs: an Awake that leads back to AwakeTree then
        // does not pick up the same behaviour twice.
        b->awoken_ = true;
        fresh.push_back(b);
      }
  }
  // All set-ups of a batch come before any first-frame call.
  for (Behaviour* b : fresh) {
    // An earlier Awake of this batch may have destroyed it.
    if (b->destroyed_) continue;
    if (errorSink_) {
      try {
        b->Awake();
      } catch (const SceneError& e) {
        errorSink_->push_back(e.what());
      }
    } else {
      b->Awake();
    }
    // Reached even when Awake failed into the error sink, so Start still follows. The flag keeps a
    // behaviour from being queued twice.
    if (!b->startQueued_) {
      b->startQueued_ = true;
      startQueue_.push_back(b);
    }
  }
}

// Runs until the queue is empty, so behaviours queued by a Start get their own Start in the same
// call.
void World::RunStarts() {
  std::vector<Behaviour*> waiting;
  while (!startQueue_.empty()) {
    std::vector<Behaviour*> queue;
    // The swap leaves startQueue_ free to grow while this round is walked.
    queue.swap(startQueue_);
    for (Behaviour* b : queue) {
      if (b->destroyed_ || b->started_) continue;
      if (!b->gameObject()->ActiveInHierarchy()) {
        // Inactive ones are set aside for a later call; put back into startQueue_ now, they would
        // keep the loop from ending.
        waiting.push_back(b);
        continue;
      }
      b->started_ = true;
      if (errorSink_) {
        try {
          b->Start();
        } catch (const SceneError& e) {
          errorSink_->push_back(e.what());
        }
      } else {
        b->Start();
      }
    }
  }
  // startQueue_ is empty here, so nothing is overwritten.
  startQueue_ = std::move(waiting);
}

void World::ReclaimDestroyed() {
  if (!needsCompact_) return;
  needsCompact_ = false;
  auto dead = [](GameObject* o) { return o->destroyed_; };
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), dead), objects_.end());
  for (auto* list : {&behaviours_, &updaters_, &fixedUpdaters_})
    list->erase(std::remove_if(list->begin(), list->end(),
                               [](Behaviour* b) { return b->destroyed_; }),
                list->end());
  presenters_.erase(std::remove_if(presenters_.begin(), presenters_.end(),
                                   [](Component* c) { return c->destroyed_; }),
                    presenters_.end());
  startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(),
                                   [](Behaviour* b) { return b->destroyed_; }),
                    startQueue_.end());
  for (ClassList& list : classLists_)
    list.members.erase(std::remove_if(list.members.begin(), list.members.end(),
                                      [](Component* c) { return c->destroyed_; }),
                       list.members.end());
  // Objects first keep their components; single destroyed components go on their own.
  for (auto& o : owned_) {
    if (o->destroyed_) continue;
    auto& cs = o->components_;
    cs.erase(std::remove_if(cs.begin(), cs.end(), [](auto& c) { return c->destroyed_; }),
             cs.end());
  }
  owned_.erase(std::remove_if(owned_.begin(), owned_.end(),
                              [](auto& o) { return o->destroyed_; }),
               owned_.end());
}

}  // namespace engine
