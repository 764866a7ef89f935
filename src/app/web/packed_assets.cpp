// Unpacks the single file's data (see packed_assets.h) with stb_image's inflater.
#include "app/web/packed_assets.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace app::web {

namespace {

bool ReadU32(const char* data, size_t size, size_t* at, uint32_t* out) {
  // `*at` must not be past `size`, or the subtraction would wrap.
  if (size - *at < 4) return false;
  // Unsigned bytes keep values above 127 from being sign-extended. The bytes 05 01 00 00 read as 5
  // + 256 = 261.
  const auto* b = reinterpret_cast<const unsigned char*>(data + *at);
  *out = b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
  *at += 4;
  return true;
}

bool SafePath(const std::string& p) {
  if (p.empty() || p.size() > 1024 || p[0] == '/') return false;
  size_t start = 0;
  // The `<=` gives a trailing slash one last, empty part, so "a/" is refused just like "a//b".
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Makes every folder of `path` below `root`.
void MakeFolders(const std::string& root, const std::string& path) {
  // For "a/b/c.txt" this makes "a" and "a/b". The result of mkdir is ignored because an earlier
  // entry may have made the folder; a real failure shows when the file is written.
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir((root + "/" + path.substr(0, slash)).c_str(), 0755);
}

}  // namespace

bool UnpackAssets(const std::string& packPath, const std::string& root, std::string* error) {
  std::ifstream in(packPath, std::ios::binary);
  std::vector<char> packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading through the buffer iterators leaves the stream good; a file that could not be opened
  // has its fail bit set.
  if (!in.good() && !in.eof()) {
    *error = packPath + ": cannot be read";
    return false;
  }
  int size = 0;
  // Eight times the packed size is only the first guess for the buffer, which the inflater
  // enlarges as needed. The size limit is tested afterwards.
  std::unique_ptr<char, decltype(&std::free)> data(
      stbi_zlib_decode_malloc_guesssize(packed.data(), static_cast<int>(packed.size()),
                                        static_cast<int>(packed.size()) * 8, &size),
      &std::free);
  if (!data || size < 0 || size > kMaxPackBytes) {
    *error = packPath + ": not a data pack (or larger than " + std::to_string(kMaxPackBytes >> 20) + " MB)";
    return false;
  }
  mkdir(root.c_str(), 0755);
  size_t at = 0, total = static_cast<size_t>(size);
  while (at < total) {
    uint32_t pathLen = 0, fileLen = 0;
    if (!ReadU32(data.get(), total, &at, &pathLen) || total - at < pathLen) break;
    std::string path(data.get() + at, pathLen);
    at += pathLen;
    // Comparing with the bytes left, instead of adding to `at`, cannot overflow. The path is
    // checked before any folder or file is made from it.
    if (!ReadU32(data.get(), total, &at, &fileLen) || total - at < fileLen || !SafePath(path)) {
      *error = packPath + ": a damaged entry ('" + path.substr(0, 80) + "')";
      return false;
    }
    MakeFolders(root, path);
    std::ofstream out(root + "/" + path, std::ios::binary);
    out.write(data.get() + at, fileLen);
    // Also catches a file that could not be opened, since writing to it sets the error state.
    if (!out) {
      *error = root + "/" + path + ": cannot be written";
      return false;
    }
    at += fileLen;
  }
  if (at != total) {
    *error = packPath + ": ends inside an entry";
    return false;
  }
  return true;
}

}  // namespace app::web
