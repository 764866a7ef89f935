// Rendering: materials, mesh renderers, cameras, particle effects, and the renderer
// that draws a world (OpenGL ES 3 / WebGL2, or nothing when headless).
//
// Meshes are built in code from primitives and composed into models by prefabs: a
// MeshRenderer draws a list of parts, each a primitive with its own offset and the
// index of the material it uses. Materials are each renderer's own copies.
#pragma once

#include "platform/scene/scene.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct TextureTransform {
  Vec2 offset{0, 0};
  Vec2 scale{1, 1};
};

struct Material {
  std::string name;  // the colour name the game compares
  Color color{1, 1, 1, 1};
  // Procedural texture, tiled by textures["_MainTex"] (uv x scale + offset): "belt"
  // (slats across v), "stripes", "checker", "tiles", "runway" (dashes along v),
  // "dots"; "" or an unknown name for none. It multiplies the colour.
  std::string texture;
  bool transparent = false;
  // Per named texture property, e.g. "_MainTex".
  std::map<std::string, TextureTransform> textures;
  // The emblem of a colour ("star", "ring", "cross", "chevron", "dots", "stripes"), drawn
  // over the colour so that players who cannot tell colours apart can tell pieces, gates
  // and frames apart; "" for none. Presentation only: the game compares `name`.
  std::string emblem;

  void SetTextureOffset(const std::string& property, Vec2 offset) {
    textures[property].offset = offset;
  }
  Vec2 GetTextureOffset(const std::string& property) const;
};

enum class Primitive { Box, RoundedBox, Cylinder, Capsule, Sphere, Plane };

struct MeshPart {
  Primitive shape = Primitive::Box;
  Vec3 size{1, 1, 1};      // box/plane extent, or diameter x height x diameter
  Vec3 offset{0, 0, 0};    // local position of the part's centre
  Vec3 rotation{0, 0, 0};  // local Euler angles, degrees
  float roundness = 0.1f;  // corner radius of a rounded box
  int material = 0;        // index into the renderer's materials
  std::string bone;        // name of the pose channel that moves this part ("" for none)
  // The joint the bone turns about (a shoulder, a hip), in the model's space like
  // `offset`; parts of one bone share it. Left at (0, 0, 0), the joint is found from
  // the first part of the bone, along its own y axis: its upper end, or its lower end
  // for a bone that the clip registry says turns about its base (a head, a tail).
  Vec3 pivot{0, 0, 0};
};

class MeshRenderer final : public Component {
  ENGINE_COMPONENT(MeshRenderer)
  std::vector<MeshPart> parts;
  std::vector<Material> materials;  // this renderer's own copies
  bool castShadows = true;

  Material* GetMaterial(int index) {
    return index >= 0 && index < static_cast<int>(materials.size()) ? &materials[index]
                                                                    : nullptr;
  }
};

class Camera final : public Component {
  ENGINE_COMPONENT(Camera)
  // Vertical, degrees, as a screen of `referenceAspect` (width / height) shows it. A
  // narrower screen widens the view so that the same width stays in sight; a wider one
  // (a tablet, landscape) keeps this vertical view and sees more at the sides.
  float fieldOfView = 60.0f;
  float referenceAspect = 9.0f / 16.0f;
  float nearClip = 0.3f;
  float farClip = 500.0f;
  Color background{0.55f, 0.75f, 0.95f, 1};

  // A camera on an interface object (one with a RectTransform) is an inset: a small
  // picture drawn into that rectangle, in the interface's order, while the object is
  // shown. It looks at the object tagged `followTag` from `followOffset` (world units,
  // from that object) towards the object plus `lookOffset`; its own transform is not
  // used. The main camera ignores these three.
  std::string followTag;
  Vec3 followOffset{0, 2, -5};
  Vec3 lookOffset{0, 1, 0};

  // A short shake of the picture, `amplitude` metres at first and dying away over
  // `seconds`. Drawing only: the camera's transform, and so everything the game reads
  // or traces, stays where the game put it.
  void Shake(float amplitude, float seconds);
  // The shake's offset of the eye in the camera's own x and y, now.
  Vec2 ShakeOffset() const;

 private:
  double shakeStart_ = 0;
  float shakeAmplitude_ = 0, shakeSeconds_ = 0;
};

// The scene's sun: one per scene; its transform's forward is the light direction.
class DirectionalLight final : public Component {
  ENGINE_COMPONENT(DirectionalLight)
  Color color{1, 0.97f, 0.9f, 1};
  float intensity = 1.0f;
  Color ambient{0.52f, 0.55f, 0.6f, 1};
};

// A particle effect: bursts of coloured pieces with gravity, spin and lifetime.
class ParticleSystem final : public Presenter {
  ENGINE_COMPONENT(ParticleSystem)
  int burstCount = 60;
  float speed = 6.0f;
  float spread = 35.0f;  // cone half-angle, degrees, around the object's +y
  float lifetime = 2.0f;
  float gravity = 6.0f;
  float size = 0.12f;
  float drag = 1.2f;    // air drag per second: confetti slows and flutters down
  float spin = 540.0f;  // fastest spin of a piece, degrees per second
  std::vector<Color> colors{{1, 0.2f, 0.3f, 1}, {1, 0.85f, 0.1f, 1}, {0.2f, 0.6f, 1, 1},
                            {0.3f, 0.9f, 0.4f, 1}};

  // Pieces live in the effect's own space, so an effect carried by a moving camera
  // keeps its pieces in view; gravity still pulls towards the world's down.
  struct Particle {
    Vec3 position, velocity, spinAxis;
    float angle, age;
    Color color;
    float spinSpeed = 0;  // degrees per second
  };

  void Play();  // traced; emits one burst (the pieces of earlier bursts fly on)
  // A look-only burst that no game rule asks for (dust where something lands): the
  // same burst as Play, not traced.
  void Emit();
  void Stop();  // no new bursts; pieces in flight live out their lifetime
  bool IsPlaying() const { return playing_; }
  // Advances the pieces in flight; the frame loop calls it once per frame.
  void Simulate(float dt);
  void Present(float frameDelta) override { Simulate(frameDelta); }
  const std::vector<Particle>& Particles() const { return particles_; }

 private:
  bool playing_ = false;
  bool seeded_ = false;
  uint32_t seed_ = 1;
  std::vector<Particle> particles_;
};

// What the player chose to see, for the whole process: the settings panel sets it from
// the stored settings. Drawing only; nothing the game simulates reads it.
struct ViewSettings {
  bool emblems = true;     // colour emblems on luggage, gates and frames
  bool largeText = false;  // interface text a quarter larger
};
ViewSettings& CurrentViewSettings();

// The vertical field of view, degrees, that `camera` shows on a screen of `aspect`
// (width / height), clamped to a usable range.
float FittedFieldOfView(const Camera& camera, float aspect);
// The camera's projection for a screen of `aspect`, its view fitted as above.
Mat4 ProjectionFor(const Camera& camera, float aspect);

// Draws a world. The headless build uses the null renderer.
class Renderer {
 public:
  virtual ~Renderer() = default;
  // Draws the world's shown objects through its main camera into the renderer's target
  // of `width` x `height` pixels, then its user interface.
  virtual void Render(World& world, int width, int height) = 0;
};

std::unique_ptr<Renderer> MakeNullRenderer();
// OpenGL ES 3 / WebGL2 renderer; needs a current GL context. It draws into the
// framebuffer named `target` (0, the window's or the canvas's, unless an offscreen
// picture has its own): named once, as asking GL for the bound one is a call out of
// the module every frame in the browser.
std::unique_ptr<Renderer> MakeGlRenderer(unsigned target = 0);

// Offscreen rendering through EGL (no display needed): renders one frame of `world`
// and writes a PNG. Returns false with a message in `error` when EGL is unavailable.
bool RenderScreenshot(World& world, int width, int height, const std::string& pngPath,
                      std::string* error);

}  // namespace engine
