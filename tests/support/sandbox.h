// A private temporary folder per test, with an assets folder that mirrors the real
// one (real folders, each file a link) so that single files can be replaced safely:
// release and ASan runs in parallel, and tests within a run, never share a path.
//
//   testsupport::Sandbox box;
//   box.Put("layers.json", "...");          // this copy only; the real file stays
//   GameFixture f(box.assets());
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class Sandbox {
 public:
  Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "ar_test_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    fs::create_directories(assets());
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path real = AR_ASSETS_DIR;
    for (auto& entry : fs::recursive_directory_iterator(real)) {
      const fs::path mine = assets() / fs::relative(entry.path(), real);
      if (entry.is_directory())
        fs::create_directories(mine);
      else
        fs::create_symlink(entry.path(), mine);
    }
  }
  ~Sandbox() {
    std::error_code ec;
    fs::permissions(assets(), fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  fs::path dir() const { return dir_; }
  fs::path assets() const { return dir_ / "assets"; }
  // Replaces an assets file by `text` (the link goes, the real file stays).
  void Put(const std::string& relative, const std::string& text) const {
    fs::remove(assets() / relative);
    WriteFile(assets() / relative, text);
  }
  // A build of the launch scene and one level, `level`.
  void PutLevel(const std::string& level) const {
    Put("build.json", R"({"scenes": ["scenes/launch.json", "scenes/bad.json"]})");
    Put("scenes/bad.json", level);
  }

 private:
  fs::path dir_;
};

}  // namespace testsupport
