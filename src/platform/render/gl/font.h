// Text: a glyph atlas of signed distances baked from a TrueType font with
// stb_truetype (so text stays sharp at every size and can cast a soft shadow), and
// the layout of a string into glyph quads. Glyphs are baked the first time a text
// uses them: baking the whole character set would hold up the first frame.
#pragma once

#include "platform/core/core.h"
#include "platform/render/gl/gl.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine::gl {

// The font of the interface (fonts-dejavu-core); $AR_FONT overrides it.
std::string DefaultFontPath();

class FontAtlas {
 public:
  struct Quad {
    Vec2 lo, hi;      // pixels, origin bottom left
    Vec2 uvLo, uvHi;  // uv at lo and hi
  };

  FontAtlas();
  ~FontAtlas();
  // Reads the font and makes the (empty) atlas texture.
  bool Load(const std::string& path, std::string* error);
  // Bakes the glyphs of `utf8` that are not in the atlas yet.
  void Prepare(const std::string& utf8);
  bool Loaded() const { return texture_ != 0; }
  GLuint Texture() const { return texture_; }
  // The distance value at a glyph's edge (0..1) and the distance units per pixel
  // of the atlas (for a shader that softens or widens the edge).
  static float EdgeValue();

  // Lines split at '\n'; the block centred vertically in `rect` (x, y, w, h),
  // aligned left (-1), centre (0) or right (1). Characters not prepared or not in
  // the font are skipped.
  void Layout(const std::string& utf8, float pixelSize, int alignment, Vec4 rect,
              std::vector<Quad>* out) const;
  // Width in pixels of one line at `pixelSize`.
  float LineWidth(const std::string& utf8, float pixelSize) const;

 private:
  struct Glyph {
    float advance = 0;
    Vec2 offset{0, 0}, size{0, 0};  // bitmap corner from the pen (y down), bake pixels
    Vec2 uvLo{0, 0}, uvHi{0, 0};
  };
  struct Face;
  static std::vector<uint32_t> Decode(const std::string& utf8);
  void Bake(uint32_t codepoint);
  float Kerning(uint32_t a, uint32_t b) const;

  GLuint texture_ = 0;
  std::unique_ptr<Face> face_;
  std::map<uint32_t, Glyph> glyphs_;
  mutable std::map<std::pair<uint32_t, uint32_t>, float> kerning_;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // bake pixels
  int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
};

}  // namespace engine::gl
