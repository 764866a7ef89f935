// Fuzz target for the preferences file format.
// - The bytes as a file: a file that parses formats back to a file that parses to the
//   same values, and formatting is stable from then on.
// - The bytes as writes (key length, key, four bytes of value, over and over) through
//   Preferences: whatever it holds, its file reads back as exactly those values.
#include "platform/prefs/prefs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {
using Values = std::map<std::string, int>;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz: preferences file %s\n", what);
  std::abort();
}

void AsFile(const uint8_t* data, size_t size) {
  Values first;
  std::string file(reinterpret_cast<const char*>(data), size);
  if (!engine::FilePrefsStore::Parse(file, &first)) return;
  std::string text = engine::FilePrefsStore::Format(first);
  Values second;
  Check(engine::FilePrefsStore::Parse(text, &second), "written from parsed values does not parse");
  Check(second == first, "written from parsed values reads back different values");
  Check(engine::FilePrefsStore::Format(second) == text, "format is not stable");
}

void AsWrites(const uint8_t* data, size_t size) {
  engine::Preferences prefs(std::make_shared<engine::MemoryPrefsStore>());
  size_t at = 0;
  while (at < size) {
    size_t keyLength = data[at++] % 16;
    if (size - at < keyLength + 4) break;
    std::string key(reinterpret_cast<const char*>(data + at), keyLength);
    at += keyLength;
    int32_t value;
    std::memcpy(&value, data + at, 4);
    at += 4;
    if (key == "\x7f") prefs.DeleteAll();
    else prefs.SetInt(key, value);
  }
  Values back;
  Check(engine::FilePrefsStore::Parse(engine::FilePrefsStore::Format(prefs.Values()), &back),
        "written from held values does not parse");
  Check(back == prefs.Values(), "written from held values reads back different values");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AsFile(data, size);
  AsWrites(data, size);
  return 0;
}
