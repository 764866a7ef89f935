// Snapshots of the running world, for tools and tests that read a run back.
#include "platform/data/data.h"
#include "platform/physics/physics.h"

namespace engine {

// Turns the world's objects into one JSON tree, skipping destroyed objects and components. Each
// component's fields come from the writers in the registry, so the output follows what was
// registered there. The list is flat: an object's place in the hierarchy shows in its path.
Json SnapshotWorld(World& world) {
  Json objects = Json::array();
  for (GameObject* o : world.Objects()) {
    if (o->IsDestroyed()) continue;
    const Transform* t = o->transform();
    Json comps = Json::array();
    for (auto& c : o->Components()) {
      if (c->IsDestroyed()) continue;
      Json jc = {{"class", c->ClassName()}};
      // A class that is not registered is still listed, just without "fields".
      if (const ComponentType* type = ComponentRegistry::Get().Find(c->ClassName())) {
        Json fields = Json::object();
        for (auto& [name, write] : type->writers) fields[name] = write(*c);
        jc["fields"] = fields;
      }
      // Written for each body, registered or not, because angular velocity is not among the
      // registered fields.
      if (auto* body = dynamic_cast<const Rigidbody*>(c.get())) {
        jc["velocity"] = WriteField(body->velocity);
        jc["angularVelocity"] = WriteField(body->angularVelocity);
      }
      comps.push_back(jc);
    }
    objects.push_back({{"path", ObjectPath(o)},
                       {"name", o->Name()},
                       {"tag", o->Tag()},
                       {"layer", world.LayerName(o->Layer())},
                       {"shown", o->ActiveInHierarchy()},
                       {"position", WriteField(t->Position())},
                       {"euler", WriteField(t->EulerAngles())},
                       {"scale", WriteField(t->LocalScale())},
                       {"components", comps}});
  }
  return {{"objects", objects}};
}

}  // namespace engine
