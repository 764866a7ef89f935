// Persistent integer preferences with atomic write-through.
#include "platform/prefs/prefs.h"

#include "platform/services/services.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace engine {

namespace {
bool ValidKey(const std::string& key) {
  if (key.empty() || key[0] == '#') return false;
  for (char c : key)
    if (c == '=' || c == '\n' || c == '\r' || c == '\0') return false;
  return true;
}
}  // namespace

Preferences::Preferences(std::shared_ptr<PrefsStore> store) : store_(std::move(store)) {
  if (!store_) store_ = std::make_shared<MemoryPrefsStore>();
  values_ = store_->Load();
}

int Preferences::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

bool Preferences::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void Preferences::SetInt(const std::string& key, int value) {
  if (!ValidKey(key)) {
    LogError("prefs", "refused key '" + key + "'");
    return;
  }
  values_[key] = value;
  Persist();
  if (onSet) onSet(key, value);
}

void Preferences::DeleteAll() {
  values_.clear();
  Persist();
  if (onDeleteAll) onDeleteAll();
}

void Preferences::Persist() {
  if (!store_->Save(values_)) LogError("prefs", "could not save preferences");
}

std::string FilePrefsStore::Format(const std::map<std::string, int>& values) {
  std::string out;
  for (auto& [k, v] : values) out += k + "=" + std::to_string(v) + "\n";
  out += "#end\n";
  return out;
}

bool FilePrefsStore::Parse(const std::string& text, std::map<std::string, int>* out) {
  std::map<std::string, int> values;
  std::istringstream in(text);
  std::string line;
  bool ended = false;
  while (std::getline(in, line)) {
    if (ended) return false;  // nothing may follow the end marker
    if (line == "#end") {
      ended = true;
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    std::string key = line.substr(0, eq), num = line.substr(eq + 1);
    if (!ValidKey(key) || num.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(num.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    values[key] = static_cast<int>(v);
  }
  if (!ended) return false;
  *out = std::move(values);
  return true;
}

namespace {
// Reads and parses one file; false when it is missing or damaged.
bool ReadPrefsFile(const std::filesystem::path& path, std::map<std::string, int>* out,
                   bool* exists) {
  std::ifstream f(path, std::ios::binary);
  *exists = static_cast<bool>(f);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  return FilePrefsStore::Parse(ss.str(), out);
}
}  // namespace

std::map<std::string, int> FilePrefsStore::Load() {
  std::map<std::string, int> values;
  bool exists = false, backupExists = false;
  if (ReadPrefsFile(path_, &values, &exists)) return values;
  std::filesystem::path backup = path_;
  backup += ".bak";
  if (ReadPrefsFile(backup, &values, &backupExists)) {
    if (exists) LogError("prefs", path_.string() + " is damaged; using the previous good copy");
    return values;
  }
  if (exists || backupExists)
    LogError("prefs", "preferences in " + path_.string() + " are damaged; starting afresh");
  return {};
}

bool FilePrefsStore::Usable(std::string* problem) {
  auto fail = [&](const std::string& why) {
    *problem = "preferences file " + path_.string() + " " + why;
    return false;
  };
  std::filesystem::path backup = path_;
  backup += ".bak";
  std::error_code ec;
  if (std::filesystem::exists(path_, ec) && !std::filesystem::is_regular_file(path_, ec))
    return fail("is not a file");
  // Existence is asked of the file system: a file that cannot be opened is not absent.
  bool there = std::filesystem::exists(path_, ec) || std::filesystem::exists(backup, ec);
  std::map<std::string, int> values;
  bool opened = false;
  if (!ReadPrefsFile(path_, &values, &opened)) {
    if (ReadPrefsFile(backup, &values, &opened)) {
      if (std::filesystem::exists(path_, ec))
        LogError("prefs", path_.string() + " is damaged; using the previous good copy");
    } else if (there) {
      return fail("cannot be read or is damaged; move it away to start afresh");
    }
  }
  if (!Save(values)) return fail("cannot be written");
  return true;
}

bool FilePrefsStore::Save(const std::map<std::string, int>& values) {
  auto fault = [](const char* operation) { return failForTests && failForTests(operation); };
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  std::filesystem::path tmp = path_;
  tmp += ".tmp";
  std::string data = Format(values);
  int fd = fault("open") ? -1
                         : ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    bool failing = fault("write");
    size_t want = failing ? (data.size() - done) / 2 : data.size() - done;
    ssize_t n = want > 0 ? ::write(fd, data.data() + done, want) : 0;
    if (n < 0 && errno == EINTR) continue;
    if (failing || n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (fault("fsync") || ::fsync(fd) != 0) {
    ::close(fd);
    return false;
  }
  bool closeFails = fault("close");
  if (::close(fd) != 0 || closeFails) return false;
  // The current file becomes the previous good copy, then the new one takes its
  // place; at every moment one of them is complete.
  std::filesystem::path backup = path_;
  backup += ".bak";
  if (!fault("unlink")) ::unlink(backup.c_str());
  // Best effort: not every file system links.
  if (!fault("link")) (void)::link(path_.c_str(), backup.c_str());
  if (fault("rename") || std::rename(tmp.c_str(), path_.c_str()) != 0) return false;
  // Make the rename itself durable.
  std::string dir = path_.has_parent_path() ? path_.parent_path().string() : ".";
  int dfd = fault("dirsync") ? -1 : ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

std::filesystem::path DefaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "airport-runner";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "airport-runner";
  return std::filesystem::path(".") / "airport-runner-data";
}

}  // namespace engine
