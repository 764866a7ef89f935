// PNG writing through stb_image_write.
#include "platform/render/gl/png.h"

#include "platform/core/core.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace engine::gl {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
    if (error) *error = "no pixels to write to " + path;
    return false;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
  // Encoded in memory and written by us: stb's own file writer does not check its
  // writes, so a full disk would pass for a picture.
  int length = 0;
  unsigned char* png = stbi_write_png_to_mem(rgb.data(), width * 3, width, height, 3, &length);
  if (!png) {
    if (error) *error = "cannot encode " + path;
    return false;
  }
  std::string bytes(reinterpret_cast<const char*>(png), static_cast<size_t>(length));
  STBIW_FREE(png);
  std::string problem;
  if (!WriteWholeFile(path, bytes, &problem)) {
    if (error) *error = problem;
    return false;
  }
  return true;
}

}  // namespace engine::gl
