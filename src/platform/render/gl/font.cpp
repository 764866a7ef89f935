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

// Turns UTF-8 text into textured quads from a font whose glyphs are baked on demand. Load reads
// the font and makes the texture, Prepare decodes a text and bakes its new glyphs, and LineWidth
// and Layout only look glyphs up, so Prepare must have seen the characters first. Metrics, glyph
// sizes and kerning are held in bake pixels and scaled by pixelSize / 48 at layout. Load, Prepare
// and the destructor call GL and need its context current.
constexpr float kBakePixels = 48;
constexpr int kPadding = 8;
constexpr unsigned char kEdge = 180;
// 22.5 a pixel takes the field from 180 at the outline to 0 exactly 8 pixels outside, where the
// padding ends; a gentler slope would be cut off at the bitmap's border.
constexpr float kDistancePerPixel = 180.0f / kPadding;
constexpr int kAtlasSize = 1024;

}  // namespace

// stbtt_fontinfo points into the font's bytes, so both live together and `data` must not change
// after stbtt_InitFont.
struct FontAtlas::Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info;
  float scale = 1;
};

std::string DefaultFontPath() {
  if (const char* env = std::getenv("AR_FONT"); env && *env) return env;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

float FontAtlas::EdgeValue() { return kEdge / 255.0f; }

FontAtlas::FontAtlas() = default;

FontAtlas::~FontAtlas() {
  if (texture_) glDeleteTextures(1, &texture_);
}

bool FontAtlas::Load(const std::string& path, std::string* error) {
  auto face = std::make_unique<Face>();
  std::ifstream in(path, std::ios::binary);
  face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const unsigned char* data = face->data.data();
  // Empty data must be caught first, since the offset lookup reads the bytes; a file that cannot
  // be opened also ends here.
  if (face->data.empty() ||
      !stbtt_InitFont(&face->info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
    if (error) *error = "cannot read the font " + path;
    return false;
  }
  face->scale = stbtt_ScaleForPixelHeight(&face->info, kBakePixels);
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
  ascent_ = ascent * face->scale, descent_ = descent * face->scale, lineGap_ = gap * face->scale;
  face_ = std::move(face);

  std::vector<unsigned char> empty(kAtlasSize * kAtlasSize, 0);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               empty.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

void FontAtlas::Prepare(const std::string& utf8) {
  if (!face_) return;
  for (uint32_t c : Decode(utf8))
    if (c != '\n' && !glyphs_.count(c)) Bake(c);
}

void FontAtlas::Bake(uint32_t c) {
  // The entry is made before any early return, so a missing, blank or unplaced glyph is remembered
  // too and Prepare does not try it again.
  Glyph& g = glyphs_[c];
  const stbtt_fontinfo& font = face_->info;
  int cp = static_cast<int>(c);
  if (!stbtt_FindGlyphIndex(&font, cp)) return;  // not in the font: an empty glyph
  int advance, bearing;
  stbtt_GetCodepointHMetrics(&font, cp, &advance, &bearing);
  g.advance = advance * face_->scale;
  int w = 0, h = 0, xo = 0, yo = 0;
  unsigned char* sdf = stbtt_GetCodepointSDF(&font, face_->scale, cp, kPadding, kEdge,
                                             kDistancePerPixel, &w, &h, &xo, &yo);
  if (!sdf) return;  // blank, like a space
  // With shelfX_ at 1000 a glyph 40 wide gives 1041 > 1024 and opens a new shelf below the tallest
  // glyph of this one. The spare texel between glyphs keeps linear filtering from picking up a
  // neighbour.
  if (shelfX_ + w + 1 > kAtlasSize) shelfX_ = 1, shelfY_ += shelfHeight_ + 1, shelfHeight_ = 0;
  if (shelfY_ + h + 1 > kAtlasSize) {
    stbtt_FreeSDF(sdf, nullptr);
    return;  // the atlas is full: the glyph keeps its advance and draws nothing
  }
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX_, shelfY_, w, h, GL_RED, GL_UNSIGNED_BYTE, sdf);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  stbtt_FreeSDF(sdf, nullptr);
  g.offset = {static_cast<float>(xo), static_cast<float>(yo)};
  g.size = {static_cast<float>(w), static_cast<float>(h)};
  // The bitmap's top row is uploaded at shelfY_, but a quad's lo is its bottom corner, so uvLo
  // takes the larger v.
  g.uvLo = {static_cast<float>(shelfX_) / kAtlasSize, static_cast<float>(shelfY_ + h) / kAtlasSize};
  g.uvHi = {static_cast<float>(shelfX_ + w) / kAtlasSize, static_cast<float>(shelfY_) / kAtlasSize};
  shelfX_ += w + 1;
  shelfHeight_ = std::max(shelfHeight_, h);
}

float FontAtlas::Kerning(uint32_t a, uint32_t b) const {
  // A previous character of 0 means the start of a line, which has no pair to kern.
  if (!face_ || a == 0) return 0;
  auto it = kerning_.find({a, b});
  if (it != kerning_.end()) return it->second;
  float k = stbtt_GetCodepointKernAdvance(&face_->info, static_cast<int>(a), static_cast<int>(b)) *
            face_->scale;
  return kerning_[{a, b}] = k;
}

std::vector<uint32_t> FontAtlas::Decode(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + extra >= s.size())) {
      ++i;  // a stray byte: skip it
      continue;
    }
    // The mask drops the length bits of the lead byte. For C3 A9, extra is 1, C3 & 1F gives 3, and
    // (3 << 6) | 29 gives E9, all in hex.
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
    // A skipped character leaves `previous` alone, so its neighbours are kerned together. Layout
    // does the same; the two must agree or centred and right-aligned lines would shift.
    if (it == glyphs_.end()) continue;
    width += Kerning(previous, c) + it->second.advance;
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
  // y runs up and rect.y is the bottom edge: y 100, height 40 and a block of 20 put the top at
  // 130.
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
      pen += Kerning(previous, c) * k;
      previous = c;
      if (g.size.x > 0) {
        // Glyph offsets run down from the baseline: offset.y -30, height 38 and k 0.5 put the
        // bottom 4 pixels below it and the top 15 above.
        Vec2 lo(pen + g.offset.x * k, baseline - (g.offset.y + g.size.y) * k);
        out->push_back({lo, lo + g.size * k, g.uvLo, g.uvHi});
      }
      pen += g.advance * k;
    }
  }
}

}  // namespace engine::gl
