// Rendering without a display: a GLES 3 context through EGL (Mesa's surfaceless
// platform, or the default display), drawing into an offscreen multisampled target
// and reading the pixels back. Not part of the web build.
#pragma once

#include "platform/render/render.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class OffscreenRenderer {
 public:
  // Null with a message in `error` when no EGL display or GLES 3 context is to be had.
  static std::unique_ptr<OffscreenRenderer> Create(std::string* error);
  ~OffscreenRenderer();
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  // Renders one frame of `world` at `width` x `height`; with `rgba`, waits for it and
  // reads it back (rows top first).
  bool Render(World& world, int width, int height, std::vector<uint8_t>* rgba,
              std::string* error);

 private:
  struct State;
  explicit OffscreenRenderer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// One frame through the process's shared offscreen renderer (made on first use).
bool RenderToPixels(World& world, int width, int height, std::vector<uint8_t>* rgba,
                    std::string* error);

}  // namespace engine
