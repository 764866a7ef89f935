// Persistent integer preferences with atomic write-through.
#include "platform/prefs/prefs.h"

#include "platform/core/core.h"
#include "platform/services/services.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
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
// A preferences file holds a handful of keys.
constexpr size_t kMaxPrefsFileBytes = 1u << 20;

std::filesystem::path WithSuffix(const std::filesystem::path& path, const std::string& suffix) {
  std::filesystem::path p = path;
  p += suffix;
  return p;
}

// Reads and parses one file; false when it is missing or damaged. A FIFO, a device
// or an oversized file counts as damaged and is never waited on.
bool ReadPrefsFile(const std::filesystem::path& path, std::map<std::string, int>* out,
                   bool* exists) {
  std::string text, error;
  if (!ReadWholeFile(path.string(), kMaxPrefsFileBytes, &text, &error)) {
    *exists = errno != ENOENT && errno != ENOTDIR;
    return false;
  }
  *exists = true;
  return FilePrefsStore::Parse(text, out);
}

// Writes `data` to a new file of a name no one else uses ("<base>.tmp.<pid>.<n>"),
// opened with O_EXCL and O_NOFOLLOW so that nothing already there (a link planted
// under the name, another runner's file) is written through, and flushed to disk.
bool WriteNewFile(const std::filesystem::path& base, const std::string& data,
                  const std::function<bool(const char*)>& fault, std::filesystem::path* made) {
  static unsigned counter = 0;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    *made = WithSuffix(base, ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter));
    fd = fault("open") ? -1
                       : ::open(made->c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return false;
  auto fail = [&] {
    ::close(fd);
    ::unlink(made->c_str());
    return false;
  };
  size_t done = 0;
  while (done < data.size()) {
    bool failing = fault("write");
    size_t want = failing ? (data.size() - done) / 2 : data.size() - done;
    ssize_t n = want > 0 ? ::write(fd, data.data() + done, want) : 0;
    if (n < 0 && errno == EINTR) continue;
    if (failing || n <= 0) return fail();
    done += static_cast<size_t>(n);
  }
  if (fault("fsync") || ::fsync(fd) != 0) return fail();
  bool closeFails = fault("close");
  if (::close(fd) != 0 || closeFails) {
    ::unlink(made->c_str());
    return false;
  }
  return true;
}
}  // namespace

FilePrefsStore::~FilePrefsStore() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool FilePrefsStore::Lock(std::string* problem) {
  if (lockFd_ >= 0) return true;
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  const std::filesystem::path lock = WithSuffix(path_, ".lock");
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *problem = "cannot be written (no lock file " + lock.string() + ": " + std::strerror(errno) + ")";
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    *problem = e == EWOULDBLOCK ? "is in use by another running game"
                                : "cannot be locked: " + std::string(std::strerror(e));
    return false;
  }
  lockFd_ = fd;
  // Temporary files of a writer that was killed: no one else writes while we hold
  // the lock.
  const std::string prefix = path_.filename().string() + ".tmp.";
  const auto dir = path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (it->path().filename().string().rfind(prefix, 0) == 0) ::unlink(it->path().c_str());
  return true;
}

std::map<std::string, int> FilePrefsStore::Load() {
  std::map<std::string, int> values;
  bool exists = false, backupExists = false;
  if (ReadPrefsFile(path_, &values, &exists)) return values;
  if (ReadPrefsFile(WithSuffix(path_, ".bak"), &values, &backupExists)) {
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
  const std::filesystem::path backup = WithSuffix(path_, ".bak");
  std::error_code ec;
  if (std::filesystem::exists(path_, ec) && !std::filesystem::is_regular_file(path_, ec))
    return fail("is not a file");
  // Another game on the same file would save over each other's progress.
  if (std::string why; !Lock(&why)) return fail(why);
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
  if (std::string why; !Lock(&why)) return false;
  const std::filesystem::path backup = WithSuffix(path_, ".bak");
  std::filesystem::path fresh, copy;
  if (!WriteNewFile(path_, Format(values), fault, &fresh)) return false;
  // The current file, when it is good, becomes the previous good copy: a new link
  // renamed over the old copy, so that at every moment the file or the copy is
  // complete. A damaged current file is not kept: the copy may be the only good
  // state there is (a recovery), and it stays until the new file is in place.
  std::map<std::string, int> current;
  bool exists = false;
  if (ReadPrefsFile(path_, &current, &exists)) {
    copy = WithSuffix(path_, ".tmp." + std::to_string(::getpid()) + ".bak");
    ::unlink(copy.c_str());
    bool linked = !fault("link") && ::link(path_.c_str(), copy.c_str()) == 0;
    // Not every file system links: then the copy is written out.
    if (!linked && !WriteNewFile(path_, Format(current), fault, &copy)) copy.clear();
    if (!copy.empty() && (fault("rename") || std::rename(copy.c_str(), backup.c_str()) != 0)) {
      ::unlink(copy.c_str());
      ::unlink(fresh.c_str());
      return false;
    }
  }
  if (fault("rename") || std::rename(fresh.c_str(), path_.c_str()) != 0) {
    ::unlink(fresh.c_str());
    return false;
  }
  // Make the renames themselves durable.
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
