// PNG files of rendered frames (stb_image_write).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::gl {

// `rgba`: width x height pixels, rows top first. Writes opaque RGB.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error);

}  // namespace engine::gl
