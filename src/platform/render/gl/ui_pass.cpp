// The interface pass (see ui_pass.h).
#include "platform/render/gl/ui_pass.h"

#include "platform/render/gl/shaders.h"
#include "platform/render/render.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace engine::gl {

// Turns the laid-out interface elements into one vertex stream and draws a range of it with a
// single call. For each element in the range, Draw compares its inputs with those kept from last
// time; if they differ, the new quads are gathered in added_ and spliced into the element's place
// in stream_. The splice widens a dirty range, which Upload sends to the GPU before drawing.
// Elements are known by their place in the list, so the stream, drawn_ and texts_ all rely on that
// order.
UiPass::UiPass() {
  program_ = MakeProgram(kUiVertex, kUiFragment, "interface");
  // Without a program the other handles stay 0 too: Ready() is false, Draw returns at once, and
  // the destructor's deletes ignore zeros.
  if (!program_) return;
  screenLocation_ = glGetUniformLocation(program_, "uScreen");
  atlasLocation_ = glGetUniformLocation(program_, "uAtlas");
  // The atlas is always on unit 0: the program keeps the setting.
  glUseProgram(program_);
  glUniform1i(atlasLocation_, 0);
  glUseProgram(0);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &buffer_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  const GLsizei stride = sizeof(Vertex);
  const struct {
    GLint size;
    size_t offset;
  } attributes[] = {{2, offsetof(Vertex, position)}, {2, offsetof(Vertex, uv)},
                    {4, offsetof(Vertex, color)},    {4, offsetof(Vertex, shape)},
                    {2, offsetof(Vertex, kind)}};
  // The index is also the attribute location in kUiVertex, so the table's order must follow the
  // shader. The vertex array remembers buffer_ by name, so Upload can give it new storage without
  // repeating this.
  for (GLuint i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(attributes[i].offset));
  }
  glBindVertexArray(0);
}

UiPass::~UiPass() {
  glDeleteBuffers(1, &buffer_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

void UiPass::AddQuad(Vec2 lo, Vec2 hi, Vec2 uvLo, Vec2 uvHi, Color color, float kind,
                     float extra) {
  Vec2 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  auto vertex = [&](float x, float y, float u, float v) {
    added_.push_back({{x, y}, {u, v}, color, {x - centre.x, y - centre.y, half.x, half.y},
                      {kind, extra}});
  };
  vertex(lo.x, lo.y, uvLo.x, uvLo.y);
  vertex(hi.x, lo.y, uvHi.x, uvLo.y);
  vertex(hi.x, hi.y, uvHi.x, uvHi.y);
  vertex(lo.x, lo.y, uvLo.x, uvLo.y);
  vertex(hi.x, hi.y, uvHi.x, uvHi.y);
  vertex(lo.x, hi.y, uvLo.x, uvHi.y);
}

namespace {

int ShapeOf(const Image& image) {
  return image.sprite == "rounded" ? 1 : image.sprite == "circle" ? 2 : 0;
}

}  // namespace

void UiPass::AddImage(const UiElement& e, int shape) {
  const Image& image = *e.image;
  // An image that shows nothing adds no quads, and Replace then takes its old ones out of the
  // stream.
  if (image.color.a <= 0 || e.rect.z <= 0 || e.rect.w <= 0) return;
  Vec2 lo(e.rect.x, e.rect.y), hi = lo + Vec2(e.rect.z, e.rect.w);
  // Half the shorter side is the most a corner can take: a 200 by 80 image at scale 1 gets 36, a
  // 60 by 40 one gets 20.
  const float radius = shape == 1 ? std::min(0.5f * std::min(e.rect.z, e.rect.w), 36 * e.scale) : 0;
  AddQuad(lo, hi, {0, 0}, {0, 0}, image.color, static_cast<float>(shape), radius);
}

// A quarter larger for players who asked for larger text, as far as the widest line
// still fits its rectangle, and never smaller than it was.
float UiPass::LargerText(const std::string& utf8, float pixels, float width) const {
  float widest = 0;
  size_t start = 0;
  while (start <= utf8.size()) {
    size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    widest = std::max(widest, font_.LineWidth(utf8.substr(start, end - start), pixels));
    start = end + 1;
  }
  // Width is taken to grow in step with size. At 20 pixels in a width of 200, a widest line of 180
  // allows 22.2, which is used instead of 25; a line of 250 would allow only 16, so the text stays
  // at 20.
  float fits = widest > 0 ? pixels * width / widest : pixels * 1.25f;
  return std::max(pixels, std::min(pixels * 1.25f, fits));
}

void UiPass::AddText(const UiElement& e, size_t index) {
  const Text& text = *e.text;
  if (text.text.empty() || text.color.a <= 0 || !font_.Loaded()) return;
  const float pixels = text.fontSize * e.scale;
  const bool larger = CurrentViewSettings().largeText;
  if (index >= texts_.size()) texts_.resize(index + 1);
  KeptText& k = texts_[index];
  // Bit for bit the same sizes and rectangle: the same layout (glyphs once baked stay).
  if (!k.valid || k.text != text.text || !SameBits(k.pixels, pixels) ||
      k.alignment != text.alignment || !SameBits(k.rect, e.rect) ||
      k.larger != larger) {
    font_.Prepare(text.text);
    k.text = text.text;
    k.pixels = pixels;
    k.alignment = text.alignment;
    k.rect = e.rect;
    k.larger = larger;
    k.valid = true;
    k.shownPixels = larger ? LargerText(text.text, pixels, e.rect.z) : pixels;
    k.glyphs.clear();
    font_.Layout(text.text, k.shownPixels, text.alignment, e.rect, &k.glyphs);
  }
  // Shadow quads go in before any of the text's own, so no glyph's shadow covers a neighbouring
  // letter. With y pointing up, the drop is right and down: 2 and 3 pixels at a size of 50.
  if (text.shadowColor.a > 0) {
    Vec2 drop(0.04f * k.shownPixels, -0.06f * k.shownPixels);
    for (const FontAtlas::Quad& q : k.glyphs)
      AddQuad(q.lo + drop, q.hi + drop, q.uvLo, q.uvHi, text.shadowColor, 3, 0.12f);
  }
  for (const FontAtlas::Quad& q : k.glyphs)
    AddQuad(q.lo, q.hi, q.uvLo, q.uvHi, text.color, 3, 0);
}

bool UiPass::Unchanged(const UiElement& e, Drawn* d) const {
  using Key = Drawn::Key;
  // Five single fields, four floats of rectangle and eight of colour make 17. Padding would hold
  // arbitrary bytes, and equal inputs could then compare as different.
  static_assert(sizeof(Key) == 17 * 4, "the key has no padding");
  Key now;
  if (e.image) {
    now.kind = Key::kImage;
    now.shape = ShapeOf(*e.image);
    now.color = e.image->color;
  } else if (e.text) {
    const Text& t = *e.text;
    now.kind = Key::kText;
    now.shape = t.alignment;
    now.size = t.fontSize;
    now.larger = CurrentViewSettings().largeText;
    now.color = t.color;
    now.shadow = t.shadowColor;
  }
  // An inset (neither) is the renderer's to draw: it makes no quads wherever it is.
  if (now.kind != Key::kNone) now.scale = e.scale, now.rect = e.rect;
  const bool sameText = !e.text || d->text == e.text->text;
  if (sameText && SameBits(now, d->key)) return true;
  d->key = now;
  if (!sameText) d->text = e.text->text;
  return false;
}

void UiPass::Replace(size_t i) {
  Drawn& d = drawn_[i];
  const size_t now = added_.size();
  auto at = stream_.begin() + static_cast<ptrdiff_t>(d.begin);
  if (now > d.count) {
    stream_.insert(at + static_cast<ptrdiff_t>(d.count), now - d.count, Vertex{});
  } else if (now < d.count) {
    stream_.erase(at + static_cast<ptrdiff_t>(now), at + static_cast<ptrdiff_t>(d.count));
  }
  // The place is worked out again from d.begin because an insert may move the storage and leave
  // `at` dangling.
  std::copy(added_.begin(), added_.end(), stream_.begin() + static_cast<ptrdiff_t>(d.begin));
  dirtyLo_ = std::min(dirtyLo_, d.begin);
  // When an element shrinks, the unsigned difference wraps, and adding it still subtracts: from 12
  // vertices to 6, a following begin of 24 becomes 18.
  if (now != d.count) {
    // Everything after it moved.
    for (size_t j = i + 1; j < drawn_.size(); ++j) drawn_[j].begin += now - d.count;
    dirtyHi_ = SIZE_MAX;
  } else {
    dirtyHi_ = std::max(dirtyHi_, d.begin + now);
  }
  d.count = now;
}

void UiPass::Upload() {
  const size_t hi = std::min(dirtyHi_, stream_.size());
  if (dirtyLo_ < hi) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    if (stream_.size() > bufferVertices_) {
      // As large as the stream's own storage, so that the buffer is made anew only as
      // seldom as the stream grows.
      bufferVertices_ = stream_.capacity();
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferVertices_ * sizeof(Vertex)),
                   nullptr, GL_DYNAMIC_DRAW);
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(stream_.size() * sizeof(Vertex)),
                      stream_.data());
    } else {
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(dirtyLo_ * sizeof(Vertex)),
                      static_cast<GLsizeiptr>((hi - dirtyLo_) * sizeof(Vertex)),
                      stream_.data() + dirtyLo_);
    }
  }
  dirtyLo_ = SIZE_MAX, dirtyHi_ = 0;
}

void UiPass::Draw(const std::vector<UiElement>& elements, size_t first, size_t last, int width,
                  int height) {
  last = std::min(last, elements.size());
  if (!program_ || first >= last) return;
  if (!fontTried_) {
    fontTried_ = true;
    std::string error;
    if (!font_.Load(DefaultFontPath(), &error)) Log(error + "; text is not drawn");
  }
  // The list's length: what lay past its end goes, new places start empty.
  if (drawn_.size() > elements.size()) {
    // The stream is cut first, while the entry that says where the dropped elements begin still
    // exists.
    stream_.resize(drawn_[elements.size()].begin);
    drawn_.resize(elements.size());
  }
  while (drawn_.size() < elements.size()) {
    drawn_.emplace_back();
    drawn_.back().begin = stream_.size();
  }
  for (size_t i = first; i < last; ++i) {
    const UiElement& e = elements[i];
    if (Unchanged(e, &drawn_[i])) continue;
    added_.clear();
    if (e.image) AddImage(e, drawn_[i].key.shape);
    else if (e.text) AddText(e, i);
    Replace(i);
  }
  const size_t begin = drawn_[first].begin, end = drawn_[last - 1].begin + drawn_[last - 1].count;
  // Returning before Upload loses nothing: the dirty range stays set until a later call sends it.
  if (begin == end) return;
  Upload();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque frame stays opaque: a half-transparent quad over
  // alpha 1 gives 0.5 + 1 * 0.5 = 1, where weighting it by itself would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  memo_.Set(screenLocation_, Vec2(static_cast<float>(width), static_cast<float>(height)));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, font_.Texture());
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, static_cast<GLint>(begin), static_cast<GLsizei>(end - begin));
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

}  // namespace engine::gl
