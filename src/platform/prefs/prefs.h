// Persistent integer preferences: read with a default, test a key, write, delete all.
// Every write goes through to storage at once, atomically (write a new temporary
// file of a unique name, flush it, keep the current file, when good, as
// "<file>.bak", rename the new one over it), so a crash never loses or corrupts
// progress; a damaged file falls back to the copy. A store holds an advisory lock
// ("<file>.lock") from its first save on, so a second game on the same file is
// told that the file is in use instead of saving over the first one's progress.
//
// File format: one "key=value" line per entry, sorted by key, ending with a line
// "#end" so that a torn file is recognised.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

// Where preferences are kept. The file store and the browser's store implement it.
class PrefsStore {
 public:
  virtual ~PrefsStore() = default;
  virtual std::map<std::string, int> Load() = 0;
  // Replaces the stored state; returns false when it could not be written.
  virtual bool Save(const std::map<std::string, int>& values) = 0;
};

class Preferences {
 public:
  explicit Preferences(std::shared_ptr<PrefsStore> store = nullptr);

  int GetInt(const std::string& key, int defaultValue = 0) const;
  bool HasKey(const std::string& key) const;
  void SetInt(const std::string& key, int value);
  void DeleteAll();
  const std::map<std::string, int>& Values() const { return values_; }
  // Called after every change (the frame loop traces writes through them).
  std::function<void(const std::string& key, int value)> onSet;
  std::function<void()> onDeleteAll;

 private:
  void Persist();
  std::shared_ptr<PrefsStore> store_;
  std::map<std::string, int> values_;
};

// In memory only (tests).
class MemoryPrefsStore : public PrefsStore {
 public:
  std::map<std::string, int> Load() override { return values; }
  bool Save(const std::map<std::string, int>& v) override {
    values = v;
    return true;
  }
  std::map<std::string, int> values;
};

// A file on disk, replaced atomically on every save.
class FilePrefsStore : public PrefsStore {
 public:
  explicit FilePrefsStore(std::filesystem::path path) : path_(std::move(path)) {}
  ~FilePrefsStore() override;
  FilePrefsStore(const FilePrefsStore&) = delete;
  FilePrefsStore& operator=(const FilePrefsStore&) = delete;
  std::map<std::string, int> Load() override;
  bool Save(const std::map<std::string, int>& values) override;
  // Whether progress can be kept here: the file or its previous good copy reads (or
  // neither exists yet, a first run), no other game holds it, and the file can be
  // replaced. Otherwise false
  // with one line in `problem`, so that a program can refuse to start rather than
  // write over progress it could not read. Rewrites the file with what it holds.
  bool Usable(std::string* problem);
  // Parses the file format; false for a malformed or torn file.
  static bool Parse(const std::string& text, std::map<std::string, int>* out);
  static std::string Format(const std::map<std::string, int>& values);
  // Fault injection for tests. When set, it is asked before each file operation of a
  // save ("open", "write", "fsync", "close", "link", "rename", "dirsync"),
  // and a true answer makes that operation fail as the system call would; a failing
  // write still writes half of what it was given.
  static inline std::function<bool(const char* operation)> failForTests;

 private:
  // Takes the advisory lock once; false with the reason when another holds it.
  bool Lock(std::string* problem);
  std::filesystem::path path_;
  int lockFd_ = -1;
};

// The user's data folder for the game ($XDG_DATA_HOME or ~/.local/share).
std::filesystem::path DefaultDataFolder();

}  // namespace engine
