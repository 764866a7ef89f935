// Mesh upload and the procedural textures.
#include "platform/render/gl/resources.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::gl {

namespace {

// Makes the GPU side of what the scene draws: vertex and index buffers with their vertex arrays,
// and one array texture whose layers hold computed patterns and emblems. MeshCache uploads a mesh
// when its key is first asked for and frees those KeepOnly does not find; BindInstances points a
// mesh's vertex array at a run of instances. TextureCache turns a name into a layer number,
// painting the layer on first use. This counter follows Upload and Free.
size_t meshesAlive = 0;

GpuMesh Upload(const MeshData& data) {
  ++meshesAlive;
  GpuMesh m;
  // No vertex array bound: the element buffer binding below must not land in another's.
  glBindVertexArray(0);
  glGenBuffers(1, &m.vertices);
  glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m.indices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
  // Two bytes an index.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * 2),
               data.indices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  m.indexCount = static_cast<GLsizei>(data.indices.size());
  return m;
}

// A vertex array over the mesh's buffers with the instance attributes enabled; left bound.
GLuint MakeVertexArray(const GpuMesh& m) {
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
  const GLsizei stride = sizeof(MeshVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(kEmblemUvAttribute);
  glVertexAttribPointer(kEmblemUvAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, emblemUv)));
  glEnableVertexAttribArray(kRoundingAttribute);
  glVertexAttribPointer(kRoundingAttribute, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, rounding)));
  glEnableVertexAttribArray(kEmblemFaceAttribute);
  glVertexAttribPointer(kEmblemFaceAttribute, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, emblemFace)));
  // The vertex array records this binding, so it has to be made while `vao` is bound; binding the
  // array later brings the indices with it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
  for (GLuint a : {3u, 4u, 5u, 6u, 7u, 8u, kLayersAttribute, kEmblemsAttribute,
                   kEmblemsAttribute + 1}) {
    glEnableVertexAttribArray(a);
    // Advances the attribute once per instance instead of once per vertex.
    glVertexAttribDivisor(a, 1);
  }
  return vao;
}

using Pattern = float (*)(float u, float v);

// Eight slats along v. At 128 pixels a slat is 16 rows: two dark ones (0.55), one bright edge
// (1.0) and thirteen at 0.86.
float Belt(float u, float v) {
  (void)u;
  float f = std::fmod(v * 8, 1.0f);
  float slat = f < 0.12f ? 0.55f : (f < 0.2f ? 1.0f : 0.86f);
  return slat;
}
// Diagonal bands with a period of 0.5 in u + v. A whole texture holds a whole number of periods,
// so the repeating texture shows no seam.
float Stripes(float u, float v) { return std::fmod(u + v, 0.5f) < 0.25f ? 1.0f : 0.18f; }
float Checker(float u, float v) { return ((u < 0.5f) != (v < 0.5f)) ? 1.0f : 0.82f; }
// Four by four tiles of 32 pixels. The threshold of 0.04 catches just the first pixel of each, so
// the joints are one pixel wide.
float Tiles(float u, float v) {
  float fu = std::fmod(u * 4, 1.0f), fv = std::fmod(v * 4, 1.0f);
  return (fu < 0.04f || fv < 0.04f) ? 0.72f : 1.0f;
}
// A dashed centre line: 8 of 128 pixels wide, lit for 18 of every 32 rows.
float Runway(float u, float v) {
  bool line = std::fabs(u - 0.5f) < 0.03f && std::fmod(v * 4, 1.0f) < 0.55f;
  return line ? 1.0f : 0.35f;
}
float Dots(float u, float v) {
  float du = std::fmod(u * 4, 1.0f) - 0.5f, dv = std::fmod(v * 4, 1.0f) - 0.5f;
  return du * du + dv * dv < 0.06f ? 0.7f : 1.0f;
}

// Every texture is a layer of kTextureSize x kTextureSize RGBA pixels.
constexpr int kTextureSize = 128;
using Pixels = std::vector<uint8_t>;

// Emblems: one dark shape centred in a cell of [0, 1)^2 (x, y from its centre), so
// that cells side by side read as a row of them. 1 is clear, 0 is the shape.
bool InPolygon(float x, float y, const float (*p)[2], int n) {
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    if ((p[i][1] > y) != (p[j][1] > y) &&
        x < (p[j][0] - p[i][0]) * (y - p[i][1]) / (p[j][1] - p[i][1]) + p[i][0])
      inside = !inside;
  }
  return inside;
}
// Ten corners alternating between radius 0.38 and 0.15, the first one straight up. Lowering them
// by 0.02 balances the shape in its cell: it reaches from about -0.33 to 0.36. They are computed
// once, as the function runs for every sample of the texture.
bool Star(float x, float y) {
  static float points[10][2];
  static bool made = false;
  if (!made) {
    for (int i = 0; i < 10; ++i) {
      float r = i % 2 ? 0.15f : 0.38f, a = kPi / 2 + kPi * i / 5;
      points[i][0] = r * std::cos(a), points[i][1] = r * std::sin(a) - 0.02f;
    }
    made = true;
  }
  return InPolygon(x, y, points, 10);
}
bool Ring(float x, float y) {
  float r = std::sqrt(x * x + y * y);
  return r > 0.2f && r < 0.36f;
}
bool Cross(float x, float y) {
  return (std::fabs(x) < 0.1f && std::fabs(y) < 0.36f) ||
         (std::fabs(y) < 0.1f && std::fabs(x) < 0.36f);
}
// An upward arrowhead 0.22 thick: at x = 0 it covers y from 0.04 to 0.26, at x = 0.3 from -0.26 to
// -0.04.
bool Chevron(float x, float y) {
  float top = 0.26f - std::fabs(x);
  return std::fabs(x) < 0.36f && y < top && y > top - 0.22f;
}
// The absolute values fold the four quadrants into one, so one disc of radius 0.12 around (0.19,
// 0.19) stands for all four.
bool FourDots(float x, float y) {
  float dx = std::fabs(x) - 0.19f, dy = std::fabs(y) - 0.19f;
  return dx * dx + dy * dy < 0.12f * 0.12f;
}
// The 2 keeps the argument of fmod positive, as x + y goes down to -1 and fmod keeps the sign. For
// x + y = -0.1 it gives 0.4, which is clear; a bare -0.1 would count as inside.
bool Bands(float x, float y) { return std::fmod(x + y + 2.0f, 0.5f) < 0.2f; }

using Shape = bool (*)(float x, float y);
Shape EmblemShape(const std::string& name) {
  if (name == "star") return Star;
  if (name == "ring") return Ring;
  if (name == "cross") return Cross;
  if (name == "chevron") return Chevron;
  if (name == "dots") return FourDots;
  if (name == "stripes") return Bands;
  return nullptr;
}

// The texture of an emblem: its shape, four by four samples a pixel for smooth edges,
// multiplying the colour down to a quarter inside.
Pixels EmblemPixels(Shape shape) {
  constexpr int n = kTextureSize, k = 4;
  constexpr float kInk = 0.25f;
  std::vector<uint8_t> pixels(static_cast<size_t>(n * n * 4), 255);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      int hits = 0;
      for (int sy = 0; sy < k; ++sy)
        for (int sx = 0; sx < k; ++sx)
          hits += shape((x + (sx + 0.5f) / k) / n - 0.5f, (y + (sy + 0.5f) / k) / n - 0.5f);
      // The share of samples inside sets the shade: 16 hits give 0.25 (stored as 64), 8 give 0.625
      // (159), none gives 1. Alpha stays 255.
      float g = 1 - (1 - kInk) * hits / float(k * k);
      uint8_t* p = &pixels[static_cast<size_t>((y * n + x) * 4)];
      p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(g * 255));
    }
  }
  return pixels;
}

Pattern PatternFor(const std::string& name) {
  if (name == "belt") return Belt;
  if (name == "stripes") return Stripes;
  if (name == "checker") return Checker;
  if (name == "tiles") return Tiles;
  if (name == "runway") return Runway;
  if (name == "dots") return Dots;
  return nullptr;
}

// Plain white without a pattern.
Pixels PatternPixels(Pattern pattern) {
  const int n = kTextureSize;
  std::vector<uint8_t> pixels(static_cast<size_t>(n * n * 4), 255);
  // A null pattern ends the loop before it starts, leaving the white fill.
  for (int y = 0; y < n && pattern; ++y) {
    for (int x = 0; x < n; ++x) {
      // Sampled at pixel centres, so u and v stay strictly between 0 and 1.
      float g = pattern((x + 0.5f) / n, (y + 0.5f) / n);
      uint8_t b = static_cast<uint8_t>(std::lround(Clamp01(g) * 255));
      uint8_t* p = &pixels[static_cast<size_t>((y * n + x) * 4)];
      p[0] = p[1] = p[2] = b;
    }
  }
  return pixels;
}

}  // namespace

// Leaves the mesh's vertex array bound, with its instance attributes starting at instance `first`.
// ES 3.0 has no base instance for draws, so the start is moved through the pointers. `arrays`
// picks one of several vertex arrays of the mesh, each made on first use and remembering its own
// start.
void BindInstances(const GpuMesh& mesh, size_t arrays, GLuint instanceBuffer, size_t first) {
  if (arrays >= mesh.arrays.size()) mesh.arrays.resize(arrays + 1);
  GpuMesh::Arrays& a = mesh.arrays[arrays];
  if (!a.vao) a.vao = MakeVertexArray(mesh);
  else glBindVertexArray(a.vao);
  // Each of these calls costs a crossing out of the module in the browser.
  if (a.instancesFrom == first) return;
  a.instancesFrom = first;
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  const GLsizei stride = kInstanceFloats * sizeof(float);
  // In bytes. Within an instance, floats 0 to 23 fill attributes 3 to 8, then come 2 for the
  // layers and 4 + 2 for the emblems, 32 in all.
  const size_t base = first * stride;
  for (GLuint i = 0; i < 6; ++i) {
    glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + i * 4 * sizeof(float)));
  }
  glVertexAttribPointer(kLayersAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(base + 24 * sizeof(float)));
  glVertexAttribPointer(kEmblemsAttribute, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(base + 26 * sizeof(float)));
  glVertexAttribPointer(kEmblemsAttribute + 1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(base + 30 * sizeof(float)));
}

size_t GpuMeshesAlive() { return meshesAlive; }

namespace {
// Needs the GL context current. Slots never used hold no vertex array, and deleting 0 is ignored.
void Free(const GpuMesh& m) {
  for (const GpuMesh::Arrays& a : m.arrays) glDeleteVertexArrays(1, &a.vao);
  glDeleteBuffers(1, &m.vertices);
  glDeleteBuffers(1, &m.indices);
  --meshesAlive;
}
}  // namespace

MeshCache::~MeshCache() {
  for (auto& [key, m] : meshes_) Free(m);
}

// Numbers the meshes in the order of the map. Get and KeepOnly clear the flag, so ranks hold only
// until the next new mesh or clean-up.
void MeshCache::Rank() {
  if (ranked_) return;
  ranked_ = true;
  uint32_t rank = 0;
  for (auto& [k, m] : meshes_) m.rank = rank++;
}

const GpuMesh& MeshCache::Get(const MeshKey& key) {
  auto it = meshes_.find(key);
  if (it != meshes_.end()) return it->second;
  GpuMesh& mesh = meshes_.emplace(key, Upload(BuildMesh(key))).first->second;
  ranked_ = false;
  return mesh;
}

// `keys` must be sorted by the order of MeshKey's operator<, as the binary search relies on it.
// References that Get returned for dropped meshes end here.
void MeshCache::KeepOnly(const std::vector<MeshKey>& keys) {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (std::binary_search(keys.begin(), keys.end(), it->first)) {
      ++it;
      continue;
    }
    Free(it->second);
    it = meshes_.erase(it);
  }
  ranked_ = false;
}

TextureCache::~TextureCache() {
  if (array_) glDeleteTextures(1, &array_);
}

GLuint TextureCache::Array() {
  if (!array_) {
    glGenTextures(1, &array_);
    glBindTexture(GL_TEXTURE_2D_ARRAY, array_);
    // The full chain down to one pixel: 128 halves seven times, which gives 8 levels. Storage of
    // this kind is fixed once made, so all levels and layers are reserved now.
    int levels = 1;
    for (int n = kTextureSize; n > 1; n /= 2) ++levels;
    glTexStorage3D(GL_TEXTURE_2D_ARRAY, levels, GL_RGBA8, kTextureSize, kTextureSize, kMaxLayers);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  }
  return array_;
}

// The answer is remembered under the name in every case, including unknown names and a full array,
// so the work and the log line come once per name.
float TextureCache::Layer(const std::string& name) {
  auto it = layers_.find(name);
  if (it != layers_.end()) return it->second;
  Pixels pixels;
  if (name.rfind(kEmblemPrefix, 0) == 0) {
    Shape shape = EmblemShape(name.substr(kEmblemPrefix.size()));
    if (!shape) return layers_[name] = White();
    pixels = EmblemPixels(shape);
  } else {
    Pattern p = PatternFor(name);
    // Unknown names share the plain white layer.
    if (!p && !name.empty()) return layers_[name] = White();
    pixels = PatternPixels(p);
  }
  // Every name the makers know has a layer: more would be a fault here, not in data.
  if (filled_ >= kMaxLayers) {
    Log("no texture layer left for \"" + name + "\"");
    return layers_[name] = name.empty() ? 0.0f : White();
  }
  const int layer = filled_++;
  // Array() unbinds the target when it makes the texture; being an argument, it runs before this
  // bind.
  glBindTexture(GL_TEXTURE_2D_ARRAY, Array());
  glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, kTextureSize, kTextureSize, 1, GL_RGBA,
                  GL_UNSIGNED_BYTE, pixels.data());
  // Once per new layer, a handful of times in all.
  glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  return layers_[name] = static_cast<float>(layer);
}

}  // namespace engine::gl
