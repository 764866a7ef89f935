// The component registry and the engine's own scene-data classes.
#include "platform/animation/animation.h"
#include "platform/data/data.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace engine {

// Keeps one table, created on first use, that maps a component's class name to the description of
// its data fields. RegisterEngineComponents fills it for the engine's classes, giving each field a
// name, the member it sets and often a range, or a custom reader where a plain field is not
// enough. Find then serves whoever has only a name, such as SnapshotWorld, which uses the stored
// writers to turn components back into JSON. Registration has to come before any lookup, since a
// class not yet registered looks the same as an unknown one.
ComponentRegistry& ComponentRegistry::Get() {
  static ComponentRegistry registry;
  return registry;
}

// Null means that the name is not registered, which callers must test for; SnapshotWorld does so
// and then leaves the fields out. The description stays owned by the registry.
const ComponentType* ComponentRegistry::Find(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

namespace {

// A surface number of a collider: a bad one would make contacts push or spin
// bodies without end, so it is refused with the object and the field named.
void ReadSurface(const Json& j, float& out, float most, LoadContext& ctx) {
  // NaN fails both comparisons.
  if (!j.is_number() || !(j.get<double>() >= 0 && j.get<double>() <= most))
    ctx.Fail("expected a number from 0 to " + std::to_string(static_cast<int>(most)));
  // Reached only with a checked number, which relies on Fail not returning. With most = 1, both 0
  // and 1 pass, and 1.5 is refused.
  out = j.get<float>();
}

void ReadCombine(const Json& j, PhysicsCombine& out, LoadContext& ctx) {
  // The type is tested first because get<std::string> throws the library's own exception on
  // anything but a text, and that would not carry the message below.
  if (!j.is_string() || !PhysicsCombineFromName(j.get<std::string>(), &out))
    ctx.Fail("expected \"average\", \"minimum\", \"multiply\" or \"maximum\"");
}

// The fields every collider shares: trigger, centre and the surface.
template <class C>
ComponentTypeBuilder<C> ColliderFields(ComponentTypeBuilder<C> b) {
  // The builder is handed back at the end so that each collider can chain its own fields after the
  // shared ones, as BoxCollider does with "size".
  b.Field("isTrigger", &C::isTrigger).Field("center", &C::center, kPositionRange);
  b.Custom(
      "friction",
      [](C& c, const Json& j, LoadContext& ctx) {
        ReadSurface(j, c.friction, Collider::kMaxFriction, ctx);
      },
      [](const C& c) { return WriteField(c.friction); });
  b.Custom(
      "bounciness", [](C& c, const Json& j, LoadContext& ctx) { ReadSurface(j, c.bounciness, 1, ctx); },
      [](const C& c) { return WriteField(c.bounciness); });
  // The mode is written as its name and not as a number, to match the text that ReadCombine takes.
  b.Custom(
      "frictionCombine",
      [](C& c, const Json& j, LoadContext& ctx) { ReadCombine(j, c.frictionCombine, ctx); },
      [](const C& c) { return Json(PhysicsCombineName(c.frictionCombine)); });
  b.Custom(
      "bounceCombine",
      [](C& c, const Json& j, LoadContext& ctx) { ReadCombine(j, c.bounceCombine, ctx); },
      [](const C& c) { return Json(PhysicsCombineName(c.bounceCombine)); });
  return b;
}

}  // namespace

// Ranges are stated here, next to the field, so data is refused while loading and not when the
// value is used. A field without a range, such as "useGravity", is bound by name and member alone.
void RegisterEngineComponents() {
  auto& r = ComponentRegistry::Get();
  ColliderFields(r.Register<BoxCollider>()).Field("size", &BoxCollider::size, kSizeRange);
  ColliderFields(r.Register<SphereCollider>()).Field("radius", &SphereCollider::radius, kSizeRange);
  ColliderFields(r.Register<CapsuleCollider>())
      .Field("radius", &CapsuleCollider::radius, kSizeRange)
      .Field("height", &CapsuleCollider::height, kSizeRange)
      .Field("direction", &CapsuleCollider::direction, Range{0, 2});
  // The starting velocity can come from data, but angular velocity has no field here;
  // SnapshotWorld therefore writes it separately.
  r.Register<Rigidbody>()
      .Field("mass", &Rigidbody::mass, Range{0, 1e6})
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("freezeRotationX", &Rigidbody::freezeRotationX)
      .Field("freezeRotationY", &Rigidbody::freezeRotationY)
      .Field("freezeRotationZ", &Rigidbody::freezeRotationZ)
      .Field("drag", &Rigidbody::drag, Range{0, 1e4})
      .Field("angularDrag", &Rigidbody::angularDrag, Range{0, 1e4})
      .Field("velocity", &Rigidbody::velocity, kSpeedRange);
  r.Register<MeshRenderer>()
      .Field("parts", &MeshRenderer::parts)
      .Field("materials", &MeshRenderer::materials)
      .Field("castShadows", &MeshRenderer::castShadows);
  // fieldOfView stops short of 0 and 180 degrees, where the tangent of half the angle, on which a
  // perspective projection rests, becomes zero or unbounded.
  r.Register<Camera>()
      .Field("fieldOfView", &Camera::fieldOfView, Range{1, 179})
      .Field("referenceAspect", &Camera::referenceAspect, Range{0.01, 100})
      .Field("nearClip", &Camera::nearClip, Range{1e-4, 1e4})
      .Field("farClip", &Camera::farClip, Range{1e-3, 1e6})
      .Field("background", &Camera::background, kColorRange)
      .Field("followTag", &Camera::followTag)
      .Field("followOffset", &Camera::followOffset, kPositionRange)
      .Field("lookOffset", &Camera::lookOffset, kPositionRange);
  r.Register<DirectionalLight>()
      .Field("color", &DirectionalLight::color, kColorRange)
      .Field("intensity", &DirectionalLight::intensity, Range{0, 1e3})
      .Field("ambient", &DirectionalLight::ambient, kColorRange);
  r.Register<ParticleSystem>()
      .Custom("burstCount",
              [](ParticleSystem& p, const Json& j, LoadContext& ctx) {
                // The number is already stored in the component when it is tested, so a refusal
                // must end the load; 10000 passes and 10001 does not.
                ReadField(j, p.burstCount, ctx);
                // A burst makes all its particles at once.
                if (p.burstCount < 0 || p.burstCount > 10000)
                  ctx.Fail("expected 0 to 10000 particles");
              })
      .Field("speed", &ParticleSystem::speed, kSpeedRange)
      .Field("spread", &ParticleSystem::spread, Range{0, 180})
      .Field("lifetime", &ParticleSystem::lifetime, Range{0, 1e3})
      .Field("gravity", &ParticleSystem::gravity, kSpeedRange)
      .Field("size", &ParticleSystem::size, kSizeRange)
      .Field("colors", &ParticleSystem::colors)
      .Field("drag", &ParticleSystem::drag, Range{0, 1e4})
      .Field("spin", &ParticleSystem::spin, kSpeedRange);
  r.Register<Animator>().Custom("graph", [](Animator& a, const Json& j, LoadContext& ctx) {
    // The name is kept in the component and resolved at once, so a missing or faulty graph fails
    // the load. Animators with the same name share one graph through the loader's cache. This
    // needs ctx.loader to be set, as BuildScene and Prefab do.
    ReadField(j, a.graph, ctx);
    a.data = ctx.loader->Graph(a.graph);
  });
  r.Register<Canvas>()
      .Field("referenceResolution", &Canvas::referenceResolution, Range{1, 1e5})
      .Field("sortingOrder", &Canvas::sortingOrder, Range{-1e6, 1e6});
  // Anchors and pivot are not confined to 0 to 1, so a rectangle may be anchored outside its
  // parent.
  r.Register<RectTransform>()
      .Field("anchorMin", &RectTransform::anchorMin, Range{-1e3, 1e3})
      .Field("anchorMax", &RectTransform::anchorMax, Range{-1e3, 1e3})
      .Field("anchoredPosition", &RectTransform::anchoredPosition, kPixelRange)
      .Field("sizeDelta", &RectTransform::sizeDelta, kPixelRange)
      .Field("pivot", &RectTransform::pivot, Range{-1e3, 1e3});
  r.Register<Image>().Field("color", &Image::color, kColorRange).Field("sprite", &Image::sprite);
  r.Register<Text>()
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize, Range{0, 1e4})
      .Field("color", &Text::color, kColorRange)
      .Field("alignment", &Text::alignment)
      .Field("shadowColor", &Text::shadowColor, kColorRange);
  r.Register<Slider>()
      .Field("minValue", &Slider::minValue, Range{-1e9, 1e9})
      .Field("maxValue", &Slider::maxValue, Range{-1e9, 1e9})
      .Custom("value", [](Slider& s, const Json& j, LoadContext& ctx) {
        // The value goes through SetValue instead of straight into a member, so it is read into a
        // local and checked there first.
        float v = 0;
        ReadField(j, v, ctx);
        CheckRange(v, Range{-1e9, 1e9}, ctx);
        s.SetValue(v);
      });
}

}  // namespace engine
