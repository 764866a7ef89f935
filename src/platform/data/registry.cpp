// The component registry and the engine's own scene-data classes.
#include "platform/animation/animation.h"
#include "platform/data/data.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Get() {
  static ComponentRegistry registry;
  return registry;
}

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
  out = j.get<float>();
}

void ReadCombine(const Json& j, PhysicsCombine& out, LoadContext& ctx) {
  if (!j.is_string() || !PhysicsCombineFromName(j.get<std::string>(), &out))
    ctx.Fail("expected \"average\", \"minimum\", \"multiply\" or \"maximum\"");
}

// The fields every collider shares: trigger, centre and the surface.
template <class C>
ComponentTypeBuilder<C> ColliderFields(ComponentTypeBuilder<C> b) {
  b.Field("isTrigger", &C::isTrigger).Field("center", &C::center);
  b.Custom(
      "friction",
      [](C& c, const Json& j, LoadContext& ctx) {
        ReadSurface(j, c.friction, Collider::kMaxFriction, ctx);
      },
      [](const C& c) { return WriteField(c.friction); });
  b.Custom(
      "bounciness", [](C& c, const Json& j, LoadContext& ctx) { ReadSurface(j, c.bounciness, 1, ctx); },
      [](const C& c) { return WriteField(c.bounciness); });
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

void RegisterEngineComponents() {
  auto& r = ComponentRegistry::Get();
  ColliderFields(r.Register<BoxCollider>()).Field("size", &BoxCollider::size);
  ColliderFields(r.Register<SphereCollider>()).Field("radius", &SphereCollider::radius);
  ColliderFields(r.Register<CapsuleCollider>())
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
  r.Register<Rigidbody>()
      .Field("mass", &Rigidbody::mass)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("freezeRotationX", &Rigidbody::freezeRotationX)
      .Field("freezeRotationY", &Rigidbody::freezeRotationY)
      .Field("freezeRotationZ", &Rigidbody::freezeRotationZ)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("velocity", &Rigidbody::velocity);
  r.Register<MeshRenderer>()
      .Field("parts", &MeshRenderer::parts)
      .Field("materials", &MeshRenderer::materials)
      .Field("castShadows", &MeshRenderer::castShadows);
  r.Register<Camera>()
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("referenceAspect", &Camera::referenceAspect)
      .Field("nearClip", &Camera::nearClip)
      .Field("farClip", &Camera::farClip)
      .Field("background", &Camera::background)
      .Field("followTag", &Camera::followTag)
      .Field("followOffset", &Camera::followOffset)
      .Field("lookOffset", &Camera::lookOffset);
  r.Register<DirectionalLight>()
      .Field("color", &DirectionalLight::color)
      .Field("intensity", &DirectionalLight::intensity)
      .Field("ambient", &DirectionalLight::ambient);
  r.Register<ParticleSystem>()
      .Custom("burstCount",
              [](ParticleSystem& p, const Json& j, LoadContext& ctx) {
                ReadField(j, p.burstCount, ctx);
                // A burst makes all its particles at once.
                if (p.burstCount < 0 || p.burstCount > 10000)
                  ctx.Fail("expected 0 to 10000 particles");
              })
      .Field("speed", &ParticleSystem::speed)
      .Field("spread", &ParticleSystem::spread)
      .Field("lifetime", &ParticleSystem::lifetime)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("size", &ParticleSystem::size)
      .Field("colors", &ParticleSystem::colors)
      .Field("drag", &ParticleSystem::drag)
      .Field("spin", &ParticleSystem::spin);
  r.Register<Animator>().Custom("graph", [](Animator& a, const Json& j, LoadContext& ctx) {
    ReadField(j, a.graph, ctx);
    a.data = ctx.loader->Graph(a.graph);
  });
  r.Register<Canvas>()
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("sortingOrder", &Canvas::sortingOrder);
  r.Register<RectTransform>()
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("pivot", &RectTransform::pivot);
  r.Register<Image>().Field("color", &Image::color).Field("sprite", &Image::sprite);
  r.Register<Text>()
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .Field("alignment", &Text::alignment)
      .Field("shadowColor", &Text::shadowColor);
  r.Register<Slider>()
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Custom("value", [](Slider& s, const Json& j, LoadContext& ctx) {
        float v = 0;
        ReadField(j, v, ctx);
        s.SetValue(v);
      });
}

}  // namespace engine
