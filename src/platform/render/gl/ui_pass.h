// Draws the interface over the frame: the laid-out elements of every canvas, in
// order, as one stream of quads (images as plain, rounded or circular shapes cut in
// the shader; text as glyphs of the distance-field atlas).
#pragma once

#include "platform/render/gl/font.h"
#include "platform/ui/ui_layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine::gl {

class UiPass {
 public:
  UiPass();
  ~UiPass();
  bool Ready() const { return program_ != 0; }
  // Draws elements [first, last) of the list; insets (camera elements) are left to the
  // renderer. Elements drawn from the same inputs as in the frame before keep their
  // quads: a frame costs a look at each element plus the ones that changed.
  void Draw(const std::vector<UiElement>& elements, size_t first, size_t last, int width,
            int height);

 private:
  struct Vertex {
    Vec2 position, uv;
    Color color;
    Vec4 shape;  // offset from the quad's centre, half size (pixels)
    Vec2 kind;   // shape kind, radius or softness
  };
  // What an element's quads were made from, and where they sit in the stream: an
  // element whose inputs hold the same bits as last time keeps its quads, and only
  // the part of the stream that changed goes to the GPU.
  struct Drawn {
    // Every input of the quads but the text's string, compared as bytes: all of it
    // four-byte fields, so there is no padding.
    struct Key {
      enum Kind : uint32_t { kNone, kImage, kText } kind = kNone;
      int32_t shape = 0;  // image: plain, rounded, circle; text: alignment
      float size = 0;     // text: font size, canvas units
      float scale = 0;
      uint32_t larger = 0;  // text: the larger-text setting
      Vec4 rect{0};
      Color color{0, 0, 0, 0}, shadow{0, 0, 0, 0};
    } key;
    std::string text;
    size_t begin = 0, count = 0;  // vertices in the stream
  };
  void AddQuad(Vec2 lo, Vec2 hi, Vec2 uvLo, Vec2 uvHi, Color color, float kind, float extra);
  void AddImage(const UiElement& e, int shape);
  void AddText(const UiElement& e, size_t index);
  float LargerText(const std::string& utf8, float pixels, float width) const;
  // Whether the element is drawn as it was; if not, notes what it is drawn from now.
  bool Unchanged(const UiElement& e, Drawn* d) const;
  // Puts element `i`'s new quads (in added_) in its place in the stream.
  void Replace(size_t i);
  void Upload();

  GLuint program_ = 0, vao_ = 0, buffer_ = 0;
  GLint screenLocation_ = -1, atlasLocation_ = -1;
  FontAtlas font_;
  bool fontTried_ = false;
  UniformMemo memo_;  // the screen size the program holds (the program is this pass's alone)
  // The quads of every element of the list, in its order, as the GPU buffer holds
  // them once uploaded; the stream's vertices [dirtyLo_, dirtyHi_) are not sent yet.
  std::vector<Vertex> stream_, added_;
  std::vector<Drawn> drawn_;
  size_t bufferVertices_ = 0, dirtyLo_ = SIZE_MAX, dirtyHi_ = 0;
  // The glyphs each text element of the list was laid out in, by its place in the
  // list, with what they were laid out from: a text whose colour alone changed is
  // not laid out again.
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
