// Preferences: the file format, atomic replacement and damaged files.
#include "platform/prefs/prefs.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace engine;

namespace {
// The process id in the folder name keeps test runs going on at the same time apart. The folder
// outlives the test, so a caller that needs a fresh start removes its file first.
std::filesystem::path TempFile(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("ar-prefs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir / name;
}
}  // namespace

TEST(Prefs, WritesThroughAndReadsBack) {
  auto path = TempFile("a.txt");
  std::filesystem::remove(path);
  {
    Preferences p(std::make_shared<FilePrefsStore>(path));
    EXPECT_EQ(p.GetInt("level", 1), 1);
    p.SetInt("level", 4);
    p.SetInt("check", 1);
  }
  Preferences again(std::make_shared<FilePrefsStore>(path));
  EXPECT_EQ(again.GetInt("level", 1), 4);
  EXPECT_TRUE(again.HasKey("check"));
  again.DeleteAll();
  // A new store reads the file here, so this passes only if DeleteAll reached the disk and not
  // just the values held by again.
  EXPECT_FALSE(Preferences(std::make_shared<FilePrefsStore>(path)).HasKey("level"));
}

TEST(Prefs, TornOrDamagedFilesAreRejected) {
  struct Case { const char* text; bool ok; };
  // Besides torn text, the refused cases cover a value that is no number, one too large for a
  // 32-bit int (99999999999), an empty key, and an entry after the end marker.
  const Case cases[] = {
      {"check=1\nlevel=3\n#end\n", true}, {"#end\n", true},
      {"check=1\nlevel=3\n", false},       // torn: no end marker
      {"check=1\nlev", false},             {"level=abc\n#end\n", false},
      {"level=99999999999\n#end\n", false}, {"=3\n#end\n", false},
      {"level=3\n#end\nlevel=4\n", false},
  };
  for (const Case& c : cases) {
    std::map<std::string, int> out;
    EXPECT_EQ(FilePrefsStore::Parse(c.text, &out), c.ok) << c.text;
  }
  auto path = TempFile("torn.txt");
  std::ofstream(path) << "check=1\nlev";
  EXPECT_FALSE(Preferences(std::make_shared<FilePrefsStore>(path)).HasKey("check"));
}

TEST(Prefs, ADamagedFileFallsBackToThePreviousGoodCopy) {
  auto path = TempFile("b.txt");
  std::filesystem::remove(path);
  {
    Preferences p(std::make_shared<FilePrefsStore>(path));
    p.SetInt("level", 3);
    p.SetInt("level", 4);  // the copy now holds level 3
  }
  std::ofstream(path, std::ios::trunc) << "level=4\nche";  // torn
  // 3 can come only from the copy: accepting the torn text would give 4, and finding nothing would
  // give the default 1.
  EXPECT_EQ(Preferences(std::make_shared<FilePrefsStore>(path)).GetInt("level", 1), 3);
  std::filesystem::remove(path);  // lost between the two renames
  EXPECT_EQ(Preferences(std::make_shared<FilePrefsStore>(path)).GetInt("level", 1), 3);
}

// In the file "=" parts key from value and a line break ends the entry, so a key holding either
// could not be read back.
TEST(Prefs, KeysThatWouldBreakTheFileAreRefused) {
  Preferences p;
  p.SetInt("a=b", 1);
  p.SetInt("line\nbreak", 1);
  EXPECT_TRUE(p.Values().empty());
}
