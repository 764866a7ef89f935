// The glyph atlas: each glyph's signed distance field is baked at a fixed size and
// packed on shelves into one single-channel texture; layout scales from the bake
// size to the size asked for.
#include "platform/render/gl/font.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace engine::gl {

namespace {

constexpr float kBakePixels = 48;
constexpr int kPadding = 8;
constexpr unsigned char kEdge = 180;
constexpr float kDistancePerPixel = 180.0f / kPadding;
constexpr int kAtlasSize = 1024;

bool Wanted(uint32_t c) { return (c >= 32 && c < 127) || (c >= 160 && c < 256); }

}  // namespace

std::string DefaultFontPath() {
  if (const char* env = std::getenv("AR_FONT"); env && *env) return env;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

float FontAtlas::EdgeValue() { return kEdge / 255.0f; }

FontAtlas::~FontAtlas() {
  if (texture_) glDeleteTextures(1, &texture_);
}

bool FontAtlas::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  stbtt_fontinfo font;
  if (data.empty() || !stbtt_InitFont(&font, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
    if (error) *error = "cannot read the font " + path;
    return false;
  }
  float scale = stbtt_ScaleForPixelHeight(&font, kBakePixels);
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
  ascent_ = ascent * scale, descent_ = descent * scale, lineGap_ = gap * scale;

  std::vector<unsigned char> atlas(kAtlasSize * kAtlasSize, 0);
  int x = 1, y = 1, shelf = 0;
  for (uint32_t c = 32; c < 256; ++c) {
    if (!Wanted(c) || !stbtt_FindGlyphIndex(&font, static_cast<int>(c))) continue;
    Glyph g;
    int advance, bearing;
    stbtt_GetCodepointHMetrics(&font, static_cast<int>(c), &advance, &bearing);
    g.advance = advance * scale;
    int w = 0, h = 0, xo = 0, yo = 0;
    unsigned char* sdf = stbtt_GetCodepointSDF(&font, scale, static_cast<int>(c), kPadding,
                                               kEdge, kDistancePerPixel, &w, &h, &xo, &yo);
    if (sdf) {
      if (x + w + 1 > kAtlasSize) x = 1, y += shelf + 1, shelf = 0;
      if (y + h + 1 > kAtlasSize) {
        stbtt_FreeSDF(sdf, nullptr);
        break;
      }
      for (int row = 0; row < h; ++row)
        std::copy(sdf + row * w, sdf + row * w + w, &atlas[(y + row) * kAtlasSize + x]);
      stbtt_FreeSDF(sdf, nullptr);
      g.offset = {static_cast<float>(xo), static_cast<float>(yo)};
      g.size = {static_cast<float>(w), static_cast<float>(h)};
      g.uvLo = {static_cast<float>(x) / kAtlasSize, static_cast<float>(y + h) / kAtlasSize};
      g.uvHi = {static_cast<float>(x + w) / kAtlasSize, static_cast<float>(y) / kAtlasSize};
      x += w + 1;
      shelf = std::max(shelf, h);
    }
    glyphs_[c] = g;
  }
  for (uint32_t a = 32; a < 127; ++a)
    for (uint32_t b = 32; b < 127; ++b)
      if (int k = stbtt_GetCodepointKernAdvance(&font, static_cast<int>(a), static_cast<int>(b)))
        kerning_[{a, b}] = k * scale;

  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               atlas.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

std::vector<uint32_t> FontAtlas::Decode(const std::string& s) const {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + extra >= s.size())) {
      ++i;  // a stray byte: skip it
      continue;
    }
    uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

float FontAtlas::LineWidth(const std::string& utf8, float pixelSize) const {
  float k = pixelSize / kBakePixels, width = 0;
  uint32_t previous = 0;
  for (uint32_t c : Decode(utf8)) {
    auto it = glyphs_.find(c);
    if (it == glyphs_.end()) continue;
    if (auto kern = kerning_.find({previous, c}); kern != kerning_.end()) width += kern->second;
    width += it->second.advance;
    previous = c;
  }
  return width * k;
}

void FontAtlas::Layout(const std::string& utf8, float pixelSize, int alignment, Vec4 rect,
                       std::vector<Quad>* out) const {
  std::vector<std::string> lines(1);
  for (char c : utf8) {
    if (c == '\n') lines.emplace_back();
    else lines.back().push_back(c);
  }
  float k = pixelSize / kBakePixels;
  float lineHeight = (ascent_ - descent_ + lineGap_) * k;
  float block = (ascent_ - descent_) * k + lineHeight * static_cast<float>(lines.size() - 1);
  float top = rect.y + rect.w / 2 + block / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    float baseline = top - ascent_ * k - lineHeight * static_cast<float>(i);
    float width = LineWidth(lines[i], pixelSize);
    float pen = alignment < 0 ? rect.x
                              : alignment > 0 ? rect.x + rect.z - width
                                              : rect.x + (rect.z - width) / 2;
    uint32_t previous = 0;
    for (uint32_t c : Decode(lines[i])) {
      auto it = glyphs_.find(c);
      if (it == glyphs_.end()) continue;
      const Glyph& g = it->second;
      if (auto kern = kerning_.find({previous, c}); kern != kerning_.end()) pen += kern->second * k;
      previous = c;
      if (g.size.x > 0) {
        Vec2 lo(pen + g.offset.x * k, baseline - (g.offset.y + g.size.y) * k);
        out->push_back({lo, lo + g.size * k, g.uvLo, g.uvHi});
      }
      pen += g.advance * k;
    }
  }
}

}  // namespace engine::gl
