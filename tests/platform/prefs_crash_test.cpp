// Progress survives crashes and failing disks. A writer process changes its
// preferences as fast as it can and is killed at random moments; every file system
// call of a save is made to fail in turn. Each time the stored state must read as the
// state before the interrupted write or the state after it, never a torn or lost one.
#include "platform/prefs/prefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace engine;

namespace {
using Values = std::map<std::string, int>;

// The writers' program: write w (from 1) sets key "k<w % 5>" to w, except that every
// seventh write deletes everything. The values grow, so the file's length changes.
bool IsDelete(long w) { return w % 7 == 0; }
void ApplyWrite(Preferences& p, long w) {
  if (IsDelete(w)) p.DeleteAll();
  else p.SetInt("k" + std::to_string(w % 5), static_cast<int>(w * 7919));
}
// The state after write w, rebuilt from the last delete before it.
Values StateAfter(long w) {
  Values v;
  for (long i = w - w % 7 + 1; i <= w; ++i)
    if (!IsDelete(i)) v["k" + std::to_string(i % 5)] = static_cast<int>(i * 7919);
  return v;
}

std::string Describe(const Values& v) {
  std::string s = "{";
  for (auto& [k, n] : v) s += k + "=" + std::to_string(n) + " ";
  return s + "}";
}

// Files in memory where the system has such a folder: what a killed process leaves is
// the same there as on disk, and each save's flush costs nothing.
std::filesystem::path FreshDir(const std::string& name) {
  std::error_code ec;
  const auto base = std::filesystem::is_directory("/dev/shm", ec)
                        ? std::filesystem::path("/dev/shm")
                        : std::filesystem::temp_directory_path();
  auto dir = base / ("ar-prefs-crash-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The main file alone, read strictly: it must always be complete.
bool ReadMainFile(const std::filesystem::path& path, Values* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    out->clear();
    return true;  // not written yet
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return FilePrefsStore::Parse(ss.str(), out);
}

std::filesystem::path WithSuffixForTest(const std::filesystem::path& path, const char* suffix) {
  auto p = path;
  p += suffix;
  return p;
}

// What the writer tells the test through shared memory; it survives the kill.
struct WriterReport {
  std::atomic<long> attempting;  // the write in progress (or the last one)
  std::atomic<long> completed;   // the last write whose save returned
  std::atomic<int> running;      // set once the writer has read its state
  std::atomic<int> failures;     // saves that returned false, or a wrong load
};

[[noreturn]] void RunWriter(const std::filesystem::path& path, long from, WriterReport* report) {
  auto store = std::make_shared<FilePrefsStore>(path);
  Preferences prefs(store);
  if (prefs.Values() != StateAfter(from)) report->failures += 1;
  report->running = 1;  // the kill comes a random while after this
  for (long w = from + 1; w < from + 1000000; ++w) {
    report->attempting = w;
    ApplyWrite(prefs, w);
    report->completed = w;
  }
  _exit(0);
}

// Mean time of one save here, to spread the kills over a few saves.
std::chrono::microseconds MeanSaveTime(const std::filesystem::path& dir) {
  Preferences p(std::make_shared<FilePrefsStore>(dir / "timing.txt"));
  auto start = std::chrono::steady_clock::now();
  for (long w = 1; w <= 40; ++w) ApplyWrite(p, w);
  auto spent = std::chrono::steady_clock::now() - start;
  return std::chrono::duration_cast<std::chrono::microseconds>(spent / 40);
}
}  // namespace

TEST(PrefsCrash, AKilledWriterLeavesTheOldOrTheNewState) {
  constexpr int kKills = 1000;
  auto dir = FreshDir("kill");
  const auto path = dir / "prefs.txt";
  auto* report = static_cast<WriterReport*>(mmap(nullptr, sizeof(WriterReport),
                                                 PROT_READ | PROT_WRITE,
                                                 MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(report, MAP_FAILED);
  const auto saveTime = MeanSaveTime(dir);
  const long spread = std::clamp<long>(4 * saveTime.count(), 50, 5000);
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<long> delay(0, spread);

  long base = 0;  // the write whose state the file holds
  int midSave = 0, sawOld = 0, sawNew = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    new (report) WriterReport{{base}, {base}, {0}, {0}};
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) RunWriter(path, base, report);
    while (!report->running) {
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay(rng));
    while (std::chrono::steady_clock::now() < until) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself at kill " << kill;
    ASSERT_EQ(report->failures.load(), 0) << "a save failed or the writer loaded a wrong state";

    const long done = report->completed, trying = report->attempting;
    Values onDisk, loaded = FilePrefsStore(path).Load();
    ASSERT_TRUE(ReadMainFile(path, &onDisk)) << "torn file at kill " << kill;
    const bool old = onDisk == StateAfter(done), fresh = onDisk == StateAfter(trying);
    ASSERT_TRUE(old || fresh) << "kill " << kill << ": the file holds " << Describe(onDisk)
                              << " after writes " << done << " and " << trying;
    ASSERT_EQ(loaded, onDisk) << "kill " << kill;
    if (trying != done) {
      ++midSave;
      sawOld += old;
      sawNew += fresh;
    }
    base = fresh ? trying : done;
  }
  munmap(report, sizeof(WriterReport));
  std::filesystem::remove_all(dir);
  std::printf("kills: %d, %ld writes in all, %d during a save (old state %d, new state %d); "
              "one save takes about %ld us\n",
              kKills, base, midSave, sawOld, sawNew, static_cast<long>(saveTime.count()));
  EXPECT_GT(midSave, kKills / 2) << "the kills should mostly land inside a save";
}

namespace {
// Fails file operations by their number within the test's sequence of saves.
struct FaultPlan {
  int failAt = 0;          // the operation (from 1) that fails; 0: none
  bool stayFailing = false;  // every operation after it fails too (a full disk)
  int seen = 0;
  bool Fails() {
    ++seen;
    return failAt > 0 && (seen == failAt || (stayFailing && seen > failAt));
  }
};

constexpr long kWrites = 16;

// Runs the writers' program up to kWrites under `plan`, checking the file after every
// write, then one more write with the faults gone, which must store everything held.
// Returns the number of file operations that were made under the plan.
int RunWithFaults(const std::filesystem::path& path, FaultPlan* plan) {
  std::filesystem::remove_all(path.parent_path());
  FilePrefsStore::failForTests = [plan](const char*) { return plan->Fails(); };
  Preferences prefs(std::make_shared<FilePrefsStore>(path));
  Values before;  // what the file held after the previous write
  for (long w = 1; w <= kWrites; ++w) {
    ApplyWrite(prefs, w);
    Values onDisk;
    EXPECT_TRUE(ReadMainFile(path, &onDisk)) << "torn file after write " << w;
    EXPECT_TRUE(onDisk == before || onDisk == StateAfter(w))
        << "after write " << w << " the file holds " << Describe(onDisk);
    EXPECT_EQ(FilePrefsStore(path).Load(), onDisk) << "after write " << w;
    before = onDisk;
  }
  FilePrefsStore::failForTests = nullptr;
  ApplyWrite(prefs, kWrites + 1);
  Values onDisk;
  EXPECT_TRUE(ReadMainFile(path, &onDisk));
  EXPECT_EQ(onDisk, StateAfter(kWrites + 1)) << "the write after the faults lost something";
  return plan->seen;
}
}  // namespace

TEST(PrefsCrash, EveryFailingFileOperationLeavesTheOldOrTheNewState) {
  const auto dir = FreshDir("faults");
  const auto path = dir / "data" / "prefs.txt";
  FaultPlan clean;
  const int operations = RunWithFaults(path, &clean);
  ASSERT_GE(operations, static_cast<int>(kWrites) * 5) << "a save makes several calls";
  for (bool stayFailing : {false, true}) {
    for (int n = 1; n <= operations; ++n) {
      SCOPED_TRACE((stayFailing ? "every operation from " : "operation ") + std::to_string(n) +
                   " fails");
      FaultPlan plan{n, stayFailing};
      RunWithFaults(path, &plan);
      if (HasFailure()) return;
    }
  }
  std::filesystem::remove_all(dir);
  std::printf("faults: %d file operations in %ld writes, each failed alone and from then on\n",
              operations, kWrites);
}

TEST(PrefsUsable, SaysWhatKeepsAFileFromUse) {
  const auto dir = FreshDir("usable");
  const std::string good = "check=1\nlevel=5\n#end\n", torn = "check=1\nlev";
  struct Case {
    const char* name;
    std::function<std::filesystem::path()> prepare;  // returns the file to check
    const char* problem;                             // "" when usable
    const char* after;                               // what the file then holds, if any
  };
  auto file = [&](const char* name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  };
  const Case cases[] = {
      {"a first run", [&] { return dir / "new.txt"; }, "", "#end\n"},
      {"a good file", [&] { return file("good.txt", good); }, "", good.c_str()},
      {"damaged, with a good previous copy",
       [&] {
         file("mended.txt.bak", good);
         return file("mended.txt", torn);
       },
       "", good.c_str()},
      {"damaged", [&] { return file("torn.txt", torn); }, "cannot be read or is damaged",
       torn.c_str()},
      {"a folder",
       [&] {
         std::filesystem::create_directories(dir / "folder");
         return dir / "folder";
       },
       "is not a file", nullptr},
      {"not writable", [] { return std::filesystem::path("/proc/self/none/prefs.txt"); },
       "cannot be written", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = c.prepare();
    std::string problem;
    EXPECT_EQ(FilePrefsStore(path).Usable(&problem), *c.problem == '\0');
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    if (*c.problem) {
      EXPECT_NE(problem.find(path.string()), std::string::npos) << problem;
    }
    if (c.after) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      EXPECT_EQ(ss.str(), c.after);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(PrefsCrash, ASecondGameOnTheSameFileIsToldItIsInUseAndTheFirstKeepsItsProgress) {
  const auto dir = FreshDir("two");
  const auto path = dir / "prefs.txt";
  auto first = std::make_shared<FilePrefsStore>(path);
  std::string problem;
  ASSERT_TRUE(first->Usable(&problem)) << problem;
  Preferences prefs(first);
  for (long w = 1; w <= 5; ++w) ApplyWrite(prefs, w);
  // The second game is another process, as two runners are.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto second = std::make_shared<FilePrefsStore>(path);
    std::string why;
    if (second->Usable(&why) || why.find("is in use by another running game") == std::string::npos)
      _exit(1);
    Preferences other(second);  // reads while the first game writes: old or new
    bool whole = false;
    for (long w = 5; w <= 40; ++w) whole = whole || other.Values() == StateAfter(w);
    if (!whole) _exit(2);
    other.SetInt("k0", -1);  // not stored: the file is not its own
    _exit(0);
  }
  for (long w = 6; w <= 40; ++w) ApplyWrite(prefs, w);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "second game: " << status;
  for (long w = 41; w <= 45; ++w) ApplyWrite(prefs, w);
  Values onDisk;
  ASSERT_TRUE(ReadMainFile(path, &onDisk));
  EXPECT_EQ(onDisk, StateAfter(45)) << "the first game's progress stepped back";
  first.reset();
  prefs = Preferences();
  // Once the first game has gone, the file is free again.
  EXPECT_TRUE(FilePrefsStore(path).Usable(&problem)) << problem;
  std::filesystem::remove_all(dir);
}

TEST(PrefsCrash, AKillDuringRecoveryFromADamagedFileLeavesAGoodCopy) {
  constexpr int kKills = 300;
  auto dir = FreshDir("recovery");
  const auto path = dir / "prefs.txt";
  const Values good = StateAfter(5), next = StateAfter(6);
  const auto saveTime = MeanSaveTime(dir);
  // The recovery is a lock and two saves.
  const long spread = std::clamp<long>(8 * saveTime.count(), 100, 10000);
  std::mt19937 rng(20261224);
  std::uniform_int_distribution<long> delay(0, spread);
  int mended = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(path, std::ios::binary) << "k1=7919\nk2=";  // torn
    std::ofstream(WithSuffixForTest(path, ".bak"), std::ios::binary) << FilePrefsStore::Format(good);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto store = std::make_shared<FilePrefsStore>(path);
      std::string problem;
      (void)!::write(ready[1], "x", 1);  // the kill comes a random while after this
      if (!store->Usable(&problem)) _exit(1);  // the recovery: rewrites what the copy holds
      Preferences prefs(store);
      ApplyWrite(prefs, 6);
      _exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]), ::close(ready[1]);
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay(rng));
    while (std::chrono::steady_clock::now() < until) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "recovery refused at kill " << kill;
    const Values loaded = FilePrefsStore(path).Load();
    ASSERT_TRUE(loaded == good || loaded == next)
        << "kill " << kill << ": progress lost, loaded " << Describe(loaded);
    Values onDisk;
    mended += ReadMainFile(path, &onDisk) && (onDisk == good || onDisk == next);
  }
  std::filesystem::remove_all(dir);
  std::printf("recovery kills: %d, the file mended by the time of %d of them\n", kKills, mended);
  EXPECT_GT(mended, 0);
  EXPECT_LT(mended, kKills) << "the kills should land inside the recovery too";
}
