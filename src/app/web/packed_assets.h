// The single-file build carries its data as one compressed pack (the page's build
// fetches a package instead): unpacked into the module's file system at start, so
// that the game reads its files as everywhere else.
#pragma once

#include <string>

namespace app::web {

// The pack: a zlib stream of entries, each a little-endian u32 path length, the
// path (relative, no ".."), a u32 size and the bytes. At most kMaxPackBytes once
// inflated. False with a message naming the fault when the pack is bad.
inline constexpr int kMaxPackBytes = 64 << 20;
bool UnpackAssets(const std::string& packPath, const std::string& root, std::string* error);

}  // namespace app::web
