// Draws the interface over the frame: the laid-out elements of every canvas, in
// order, as one stream of quads (images as plain, rounded or circular shapes cut in
// the shader; text as glyphs of the distance-field atlas).
#pragma once

#include "platform/render/gl/font.h"
#include "platform/ui/ui_layout.h"

#include <string>
#include <vector>

namespace engine::gl {

class UiPass {
 public:
  UiPass();
  ~UiPass();
  bool Ready() const { return program_ != 0; }
  // Draws elements [first, last) of the list; insets (camera elements) are left to the
  // renderer.
  void Draw(const std::vector<UiElement>& elements, size_t first, size_t last, int width,
            int height);

 private:
  struct Vertex {
    Vec2 position, uv;
    Color color;
    Vec4 shape;  // offset from the quad's centre, half size (pixels)
    Vec2 kind;   // shape kind, radius or softness
  };
  void AddQuad(Vec2 lo, Vec2 hi, Vec2 uvLo, Vec2 uvHi, Color color, float kind, float extra);
  void AddImage(const UiElement& e);
  void AddText(const UiElement& e, size_t index);
  float LargerText(const std::string& utf8, float pixels, float width) const;

  GLuint program_ = 0, vao_ = 0, buffer_ = 0;
  GLint screenLocation_ = -1, atlasLocation_ = -1;
  FontAtlas font_;
  bool fontTried_ = false;
  std::vector<Vertex> vertices_;
  // The glyphs each text element of the list was laid out in, by its place in the
  // list, with what they were laid out from: a text that has not changed since the
  // last frame is not laid out again.
  struct KeptText {
    std::string text;
    float pixels = 0, shownPixels = 0;
    int alignment = 0;
    Vec4 rect{0};
    bool larger = false, valid = false;
    std::vector<FontAtlas::Quad> glyphs;
  };
  std::vector<KeptText> texts_;
};

}  // namespace engine::gl
