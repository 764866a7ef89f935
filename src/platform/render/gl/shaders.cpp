// Shader sources. The look: sunlight with soft filtered shadows, a sky-to-ground
// ambient, a little gloss and rim light, and distance fog into the horizon colour.
#include "platform/render/gl/shaders.h"

namespace engine::gl {

// Holds the GLSL text of four vertex and fragment pairs: the lit parts, their depth from the
// light, the sky, and the interface. The lit vertex stage takes each part's matrix from instance
// attributes, with shape data in the matrix's last row, and bends a shared mesh before placing it.
// It also works out the shadow map position that the lit fragment stage tests against stored
// depth. That test holds only while the depth vertex stage places points exactly as the lit one
// does, so the two must change together. Each string starts straight with #version because GLSL ES
// 3.00 accepts it only on the first line.
const char* const kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec4 aUvTransform;
layout(location = 9) in vec2 aEmblemUv;
layout(location = 10) in vec2 aLayers;  // of the texture and the emblem
layout(location = 11) in vec4 aRounding;
layout(location = 12) in float aEmblemFace;
layout(location = 13) in vec4 aEmblems0;  // emblem counts across the x and y faces
layout(location = 14) in vec2 aEmblems1;  // and the z faces
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
uniform float uNormalOffset;
uniform vec3 uToLight;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec2 vEmblemUv;
flat out vec2 vLayers;
out vec4 vColor;
out vec4 vShadow;
void main() {
  mat4 model = mat4(vec4(aModel0.xyz, 0.0), vec4(aModel1.xyz, 0.0), vec4(aModel2.xyz, 0.0),
                    vec4(aModel3.xyz, 1.0));
  // How a shared mesh bends to its part, carried in the matrix's last row (see
  // kInstanceFloats): a rounded box's inner half size and corner radius, a capsule's
  // cap radii and half body length; zeros for every other shape.
  vec4 bend = vec4(aModel0.w, aModel1.w, aModel2.w, aModel3.w);
  vec3 local = aPosition, normal = aNormal;
  vec2 uv = aUv, emblemUv = aEmblemUv;
  if (aRounding.x != 0.0) {
    local = aPosition * bend.xyz + aNormal * bend.w;
    // Across each side of a face as a box's face runs 0..1, from the point of the flat
    // grid the vertex was pushed out from.
    vec3 halfSize = bend.xyz + bend.w;
    int u = int(abs(aRounding.x) + 0.5) - 1, v = int(abs(aRounding.y) + 0.5) - 1;
    uv = 0.5 + 0.5 * vec2(sign(aRounding.x) * (bend[u] + bend.w * aRounding.z) / halfSize[u],
                          sign(aRounding.y) * (bend[v] + bend.w * aRounding.w) / halfSize[v]);
    emblemUv = uv * aEmblemUv;
  } else if (aRounding.w != 0.0) {
    // A capsule: the point of the unit sphere on the caps' radii, at its end of the
    // body, with the stretched sphere's normal.
    local = aPosition * bend.xyz + vec3(0.0, aRounding.w * bend.w, 0.0);
    vec3 g = aPosition / max(bend.xyz, vec3(1e-6));
    float len = length(g);
    normal = len > 0.0 ? g / len : vec3(0.0, 1.0, 0.0);
  }
  // A mesh shared across sizes takes its emblem counts from the instance.
  if (aEmblemFace > -0.5)
    emblemUv *= aEmblemFace < 0.5 ? aEmblems0.xy : aEmblemFace < 1.5 ? aEmblems0.zw : aEmblems1;
  vec4 world = model * vec4(local, 1.0);
  mat3 m = mat3(model);
  // Normals go through the inverse transpose, here as the cofactor matrix (the same up
  // to the determinant, whose sign keeps a mirrored part's normals outward): meshes
  // shared across sizes are stretched by their instance matrix, and the stretched
  // surface's normals are not the stretched normals. A flat axis (scale 0) still
  // gives the normal across it.
  mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  vec3 n = cofactor * normal * (dot(m[0], cofactor[0]) < 0.0 ? -1.0 : 1.0);
  float len = length(n);
  n = len > 0.0 ? n / len : vec3(0.0, 1.0, 0.0);
  vWorld = world.xyz;
  vNormal = n;
  vUv = uv * aUvTransform.zw + aUvTransform.xy;
  vEmblemUv = emblemUv;
  vLayers = aLayers;
  vColor = aColor;
  // Slope-scaled: a face grazed by the sun samples the map farther out along its
  // normal, so it does not shadow itself in stripes; one facing the sun barely moves.
  float cosSun = clamp(abs(dot(n, uToLight)), 0.0, 1.0);
  float slope = sqrt(1.0 - cosSun * cosSun);
  vShadow = uShadowMatrix * vec4(world.xyz + n * uNormalOffset * (0.4 + 1.6 * slope), 1.0);
  gl_Position = uViewProjection * world;
}
)";

const char* const kLitFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
precision highp sampler2DArray;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec2 vEmblemUv;
flat in vec2 vLayers;
in vec4 vColor;
in vec4 vShadow;
uniform sampler2DArray uTextures;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;

float Shadow() {
  vec3 p = vShadow.xyz / vShadow.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float sum = 0.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x)
      sum += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel * 1.25, p.z));
  return sum / 9.0;
}

void main() {
  vec4 base = vColor * texture(uTextures, vec3(vUv, vLayers.x)) *
              texture(uTextures, vec3(vEmblemUv, vLayers.y));
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uCameraPosition - vWorld);
  float facing = dot(n, uToLight);
  float sun = facing > 0.0 ? facing * Shadow() : 0.0;
  // Sky light from above, a warmer bounce from the ground below.
  float up = n.y * 0.5 + 0.5;
  vec3 ambient = uAmbient * mix(vec3(0.8, 0.76, 0.7), vec3(1.05, 1.07, 1.12), up);
  vec3 h = normalize(uToLight + v);
  float gloss = pow(max(dot(n, h), 0.0), 40.0) * 0.18 * sun;
  float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.15;
  // Weighted so that a face turned to the sun shows its own colour and one in
  // shadow keeps a little over half of it: bright, with soft shadows.
  vec3 light = ambient + uLightColor * sun * 0.62;
  vec3 color = base.rgb * light + uLightColor * gloss + uAmbient * rim;
  float d = length(vWorld - uCameraPosition);
  float fog = clamp((d - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  fragColor = vec4(mix(color, uFogColor, fog * fog), base.a);
}
)";

// Only the attributes that move a vertex are read, at the same locations as in the lit shader.
// Normals matter here just because a rounded box is pushed out along them: with an inner half size
// of 1.5 and a radius of 0.5, a point at 1 with normal 1 lands at 1.5 + 0.5 = 2. A capsule of size
// (1, 3, 1) has cap radii of 0.5 and a half body of 1, so its top pole lands at 0.5 + 1 = 1.5. If
// these branches drift from the lit ones, shadows no longer fit their parts.
const char* const kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 11) in vec4 aRounding;
uniform mat4 uLightViewProjection;
void main() {
  mat4 model = mat4(vec4(aModel0.xyz, 0.0), vec4(aModel1.xyz, 0.0), vec4(aModel2.xyz, 0.0),
                    vec4(aModel3.xyz, 1.0));
  // A rounded box's or capsule's vertex, as the lit shader places it.
  vec4 bend = vec4(aModel0.w, aModel1.w, aModel2.w, aModel3.w);
  vec3 local = aRounding.x != 0.0 ? aPosition * bend.xyz + aNormal * bend.w
             : aRounding.w != 0.0 ? aPosition * bend.xyz + vec3(0.0, aRounding.w * bend.w, 0.0)
                                  : aPosition;
  gl_Position = uLightViewProjection * model * vec4(local, 1.0);
}
)";

// The body is empty because depth is written from gl_Position without any help, yet GLSL ES
// programs need a fragment stage to link. Nothing is discarded, so a part fills its whole outline
// in the depth buffer whatever its colour's alpha.
const char* const kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// A triangle that covers the screen; the view ray of each pixel picks the sky colour.
const char* const kSkyVertex = R"(#version 300 es
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel is taken back to world space at both ends of the depth range, and the difference of
// the two points is its view direction; each must be divided by its own w before subtracting.
// Directions at or below the horizontal clamp to 0 and get the plain horizon colour. The power of
// 0.55 makes the blend climb fast just above it: a dir.y of 0.1 already gives about 0.28 of the
// zenith colour.
const char* const kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uZenith;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
  vec4 near = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
  vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
  float t = pow(clamp(dir.y, 0.0, 1.0), 0.55);
  fragColor = vec4(mix(uHorizon, uZenith, t), 1.0);
}
)";

// Interface quads in pixels. aShape: position from the quad's centre and half size,
// in pixels; aKind: 0 plain, 1 rounded, 2 circle, 3 text; then the corner radius
// (rounded) or the edge softness (text).
const char* const kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec2 aKind;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
flat out vec2 vKind;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vKind = aKind;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The kind is a float, so it is tested halfway between whole numbers. Distances are in pixels and
// negative inside: 0.5 - d gives half coverage on the outline and full coverage half a pixel
// within. For a rounded quad of half size (50, 20) and radius 8, the point (50, 0) gives q = (8,
// -12) and d = 0, while the corner (50, 20) gives d of about 3.3 and disappears. The small lower
// bounds keep a zero size from dividing by zero and smoothstep's two edges apart. Colour is not
// multiplied by alpha, as the blending in UiPass::Draw expects.
const char* const kUiFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
flat in vec2 vKind;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
  float coverage = 1.0;
  vec2 p = vShape.xy;
  vec2 halfSize = vShape.zw;
  if (vKind.x > 2.5) {
    // Distance field: the glyph's edge sits at 180/255; y widens it into a soft shadow.
    float d = texture(uAtlas, vUv).r;
    float w = max(fwidth(d) * 0.75, 1e-4) + vKind.y;
    coverage = smoothstep(0.7059 - w, 0.7059 + w, d);
  } else if (vKind.x > 1.5) {
    float r = min(halfSize.x, halfSize.y);
    float d = (length(p / max(halfSize, vec2(1e-3))) - 1.0) * r;
    coverage = clamp(0.5 - d, 0.0, 1.0);
  } else if (vKind.x > 0.5) {
    float r = vKind.y;
    vec2 q = abs(p) - halfSize + vec2(r);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    coverage = clamp(0.5 - d, 0.0, 1.0);
  }
  fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

}  // namespace engine::gl
