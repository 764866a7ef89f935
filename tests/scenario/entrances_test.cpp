// Bad input at every way into the program: the command line, input scripts, scene
// files, preferences files and the assets folder. The built airport-runner is run as a
// user would run it; each bad input must end in one clear line on stderr and a
// non-zero exit code, never in a crash or a hang.
#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
// The defaults describe a program that did not run: if fork or waitpid fails, Run hands back
// exited false with code -1, and the test on `exited` in Check fails. Look at `exited` before
// `code`, since 14 can be an exit code or, on Linux, the SIGALRM of a run that hung.
struct Outcome {
  bool exited = false;
  int code = -1;    // exit code, or the signal that ended the program
  std::vector<std::string> errors;  // stderr, line by line
};

using testsupport::ReadFile;
using testsupport::Sandbox;
using testsupport::WriteFile;

// Runs the program in `cwd` with `args`; the user's data folder points into the
// sandbox. With `asNobody` (when running as root) the program runs as user nobody,
// to whom a folder without permissions is really unreadable.
Outcome Run(const Sandbox& box, const std::vector<std::string>& args, bool asNobody = false) {
  // Both files lie in the sandbox, so the `after` checks can read stdout.txt once the run is over.
  // They are opened with "w", so a second Run in the same sandbox replaces the output of the
  // first.
  const fs::path out = box.dir() / "stdout.txt", err = box.dir() / "stderr.txt";
  pid_t child = fork();
  if (child == 0) {
    // `argv` holds plain pointers into the strings of `all`. So `all` must be complete before the
    // first pointer is taken and must live until execv; adding an argument later could move the
    // strings and leave the pointers dangling. The null at the end is how execv finds the end of
    // the list.
    std::vector<std::string> all = {AR_RUNNER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The output is redirected while the child still has the rights of the test, because user
    // nobody might not be allowed to create files in the sandbox. The open streams stay usable
    // after the change of user. A failure ends the child with 126, a code that no case expects.
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr) ||
        ::chdir(box.dir().c_str()) != 0)
      _exit(126);
    ::setenv("HOME", box.dir().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (box.dir() / "data").c_str(), 1);
    ::unsetenv("AR_ASSETS");
    // The group is changed first: once setuid has given up root, setgid would be refused. When the
    // tests don't run as root nothing is changed here, and the permission bits already hold for
    // the current user.
    if (asNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(126);
    ::alarm(120);  // a hang ends as a signal, which the test reports
    ::execv(argv[0], argv.data());
    // Reached only when execv fails. The child has to end here, or a second copy of the test
    // process would go on with the remaining tests. _exit also skips the exit handlers and stream
    // buffers inherited from the parent, which would otherwise run or be printed twice.
    _exit(127);
  }
  Outcome o;
  int status = 0;
  // The wait comes before stderr is read, so the file holds all that the program wrote before it
  // ended.
  if (child < 0 || waitpid(child, &status, 0) != child) return o;
  o.exited = WIFEXITED(status);
  o.code = o.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  std::istringstream lines(ReadFile(err));
  // getline drops the line ends and gives no extra entry for the last one: "a\n" becomes one
  // entry, and an empty file gives none, which is what Check takes as silence.
  for (std::string line; std::getline(lines, line);) o.errors.push_back(line);
  return o;
}

// Rows are written as aggregates, so the order of the fields matters and trailing ones may be left
// out: `asNobody` is then false and `after` empty. A row that needs `after` has to spell out
// `asNobody` too. A nullptr for `prepare` makes an empty function, which Check skips.
struct Case {
  const char* name;
  std::vector<std::string> args;  // "ASSETS" and "DIR" stand for the sandbox's folders
  std::function<void(const Sandbox&)> prepare;
  int code;          // the exit code expected
  const char* line;  // text the one line on stderr must hold ("" when none may be written)
  bool asNobody = false;
  std::function<void(const Sandbox&)> after;  // checks of what the run left behind
};

// What --help prints, line by line.
const std::vector<std::string>& HelpLines() {
  // The program is started for its help once, on the first call, and the lines are kept for all
  // later cases. IsUsage asks for them only when a run wrote more than the one line, so most runs
  // don't pay for it.
  static const std::vector<std::string> lines = [] {
    Sandbox box;
    Run(box, {"--help"});
    std::vector<std::string> out;
    std::istringstream text(ReadFile(box.dir() / "stdout.txt"));
    for (std::string line; std::getline(text, line);) out.push_back(line);
    return out;
  }();
  return lines;
}

// The line the program writes for a bad command line may be followed by its usage.
bool IsUsage(const std::vector<std::string>& lines, size_t from) {
  // With `from` 1, a run that wrote a single line passes here at once. Otherwise everything after
  // that line must equal the help text exactly, so one stray or absent line fails the case. Should
  // --help print nothing, the rest can't match and the case fails as well.
  if (from >= lines.size()) return true;
  return std::vector<std::string>(lines.begin() + static_cast<long>(from), lines.end()) ==
         HelpLines();
}

// Each case gets a new sandbox, so no file of one case reaches the next. The order is fixed:
// `prepare` puts the bad input in place, the program runs, and `after` looks at what is left
// before the sandbox goes out of scope. A failed ASSERT leaves only this function, so the loops
// over the cases carry on with the next one.
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  Sandbox box;
  if (c.prepare) c.prepare(box);
  std::vector<std::string> args;
  for (std::string a : c.args) {
    // "ASSETS" is replaced only as a whole argument, but "DIR" as a prefix: "DIR/none.txt" becomes
    // the sandbox path followed by "/none.txt", and "DIR" alone becomes the folder itself. Any
    // argument that starts with DIR is rewritten, so no case can pass such a text literally.
    if (a == "ASSETS") a = box.assets().string();
    if (a.rfind("DIR", 0) == 0) a = box.dir().string() + a.substr(3);
    args.push_back(a);
  }
  Outcome o = Run(box, args, c.asNobody);
  std::string shown;
  for (auto& l : o.errors) shown += "\n  " + l;
  ASSERT_TRUE(o.exited) << "ended by signal " << o.code << shown;
  EXPECT_EQ(o.code, c.code) << shown;
  // An empty `line` asks for complete silence on stderr, whatever the exit code. The
  // --check-scenes cases use it together with code 1, as their report goes to stdout.
  if (*c.line == '\0') {
    EXPECT_TRUE(o.errors.empty()) << shown;
  } else {
    ASSERT_FALSE(o.errors.empty()) << "nothing on stderr";
    // Only the first line is searched, and for a part of it, so paths of the sandbox in front of
    // the expected text do no harm. A message that comes second, after some other output, fails
    // the case.
    EXPECT_NE(o.errors[0].find(c.line), std::string::npos) << "expected '" << c.line << "'"
                                                            << shown;
    EXPECT_TRUE(IsUsage(o.errors, 1)) << "more than one line" << shown;
  }
  if (c.after) c.after(box);
}

// These arguments already hold --seconds 1, so a run of another length lists its arguments itself,
// as TheTraceOwnsTheStandardOutput does with 60. "ASSETS" is replaced in Check, not here, so the
// list is of use only through Check.
const std::vector<std::string> kPlay = {"--headless", "--assets", "ASSETS", "--seconds", "1"};

std::vector<std::string> Play(std::vector<std::string> more) {
  std::vector<std::string> args = kPlay;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Returns the work rather than doing it, because the sandbox exists only once Check runs the case.
// The text is captured by value since the argument is often a temporary that is gone by then. The
// file name is fixed, so the case has to pass DIR/script.txt to --input.
std::function<void(const Sandbox&)> Script(const std::string& text) {
  return [text](const Sandbox& box) { WriteFile(box.dir() / "script.txt", text); };
}

// Like Script, this delays the writing until Check has a sandbox. The expected messages call the
// scene scenes/bad.json, whatever text it holds.
std::function<void(const Sandbox&)> Level(const std::string& text) {
  return [text](const Sandbox& box) { box.PutLevel(text); };
}

// A scene of one object with `depth` generations of children, each named "a".
std::string Nested(int depth) {
  // Nested(2) gives {"objects": [{"name": "a", "children": [{"name": "a", "children": []}]}]}.
  // Each generation adds an object and an array, so the text nests 2 * depth + 2 levels deep: 302
  // for a depth of 150 and 40002 for 20000.
  std::string scene = R"({"objects": [)";
  for (int i = 0; i < depth; ++i) scene += R"({"name": "a", "children": [)";
  for (int i = 0; i < depth; ++i) scene += "]}";
  return scene + "]}";
}

// The first real level without the object named `name`.
std::function<void(const Sandbox&)> LevelWithout(const std::string& name) {
  return [name](const Sandbox& box) {
    // The level is read from the real assets folder and written only to the sandbox, so the real
    // file stays as it is. erase returns the iterator after the removed entry, and the loop must
    // go on from that one because the old iterator is no longer valid. Only top-level objects are
    // compared; one of the same name among children stays.
    auto level = nlohmann::json::parse(ReadFile(fs::path(AR_ASSETS_DIR) / "scenes/level01.json"));
    auto& objects = level["objects"];
    for (auto it = objects.begin(); it != objects.end();)
      it = it->value("name", "") == name ? objects.erase(it) : it + 1;
    box.PutLevel(level.dump());
  };
}
}  // namespace

TEST(Entrances, AGoodRunWritesNothingOnStderr) {
  // The counterpart to the bad inputs: with a valid script the same set of arguments must end with
  // 0 and no output on stderr. Without it, a program that refused everything could pass many of
  // the other cases.
  Check({"good data", Play({"--no-save", "--input", "DIR/script.txt"}),
         Script("at 30 down 540 900\nat 40 up\n"), 0, ""});
}

TEST(Entrances, CommandLine) {
  // Code 2 stands for options that are refused as written, code 1 for well-formed ones that fail
  // when they are used, such as scene 99 or a trace in a folder that does not exist. "0x100" is a
  // width of 0 and a height of 100, not a hexadecimal number.
  const Case cases[] = {
      {"bad value", {"--headless", "--bot", "sometimes"}, nullptr, 2, "--bot sometimes"},
      {"missing value", {"--headless", "--levels"}, nullptr, 2, "--levels needs a value"},
      {"not a number", {"--headless", "--seed", "twelve"}, nullptr, 2, "--seed twelve"},
      {"negative", {"--headless", "--levels", "-3"}, nullptr, 2, "--levels -3"},
      {"zero frame time", {"--headless", "--dt", "0"}, nullptr, 2, "--dt 0"},
      {"trailing junk", {"--headless", "--seconds", "5s"}, nullptr, 2, "--seconds 5s"},
      {"bad size", {"--headless", "--size", "0x100"}, nullptr, 2, "--size 0x100"},
      {"scene past the build", Play({"--no-save", "--scene", "99"}), nullptr, 1, "--scene 99"},
      {"trace not writable", Play({"--no-save", "--trace", "DIR/none/trace.jsonl"}), nullptr, 1,
       "cannot write"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Entrances, CommandLineUnknownOption) {
  Check({"unknown option", {"--headless", "--fast"}, nullptr, 2, "unknown option --fast"});
}

TEST(Entrances, InputScripts) {
  const Case cases[] = {
      {"missing script", Play({"--no-save", "--input", "DIR/none.txt"}), nullptr, 1,
       "cannot read input script"},
      {"unknown command", Play({"--no-save", "--input", "DIR/script.txt"}),
       Script("at 1 down 5 5\nat 2 jump\n"), 1, "script.txt:2: unknown command 'jump'"},
      {"no frame", Play({"--no-save", "--input", "DIR/script.txt"}), Script("at down 5 5\n"), 1,
       "script.txt:1: expected 'at <frame>"},
      {"negative frame", Play({"--no-save", "--input", "DIR/script.txt"}), Script("at -4 up\n"),
       1, "script.txt:1:"},
      {"one coordinate", Play({"--no-save", "--input", "DIR/script.txt"}),
       Script("# press\nat 3 down 5\n"), 1, "script.txt:2: expected two coordinates"},
      {"extra word", Play({"--no-save", "--input", "DIR/script.txt"}), Script("at 3 up now\n"),
       1, "script.txt:1: unexpected 'now'"},
      {"JSON entry without down", Play({"--no-save", "--input", "DIR/script.txt"}),
       Script(R"([{"t": 0, "x": 5, "y": 5}])"), 1, "script.txt: entry 0: needs a boolean down"},
      {"JSON, position past any screen", Play({"--no-save", "--input", "DIR/script.txt"}),
       Script(R"([{"t": 0, "x": 1e39, "y": 5, "down": true}])"), 1,
       "script.txt: entry 0: x and y must be pixel positions"},
      {"binary junk", Play({"--no-save", "--input", "DIR/script.txt"}),
       Script(std::string("\x7f" "ELF\x01\x00\xff", 7)), 1, "script.txt:1:"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Entrances, InputScriptThatIsAFolder) {
  Check({"folder", Play({"--no-save", "--input", "DIR"}), nullptr, 1, "cannot read input script"});
}

TEST(Entrances, SceneFiles) {
  // The two nesting cases meet different limits. Nested(150) is 302 JSON levels, under the
  // parser's 512, so it is refused for the depth of its objects and the message shows their path.
  // Nested(20000) has 40002 levels and is refused as JSON. 1e39 is a valid JSON number but lies
  // above the largest float, about 3.4e38.
  const Case cases[] = {
      {"invalid JSON", Play({"--no-save"}), Level(R"({"objects": [)"), 1,
       "scenes/bad.json: invalid JSON"},
      {"not a scene", Play({"--no-save"}), Level("[1, 2, 3]"), 1, "scenes/bad.json"},
      {"unknown class", Play({"--no-save"}),
       Level(R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})"), 1,
       "scenes/bad.json: X: unknown component class 'Nope'"},
      {"bad field", Play({"--no-save"}),
       Level(R"({"objects": [{"name": "X", "position": [1, "up", 3]}]})"), 1,
       "scenes/bad.json: X: field 'position'"},
      {"number beyond a float", Play({"--no-save"}),
       Level(R"({"objects": [{"name": "X", "position": [1e39, 0, 0]}]})"), 1,
       "scenes/bad.json: X: field 'position': number out of range"},
      {"a burst too large", Play({"--no-save"}),
       Level(R"({"objects": [{"name": "X", "components": [
                  {"type": "ParticleSystem", "burstCount": 2000000000}]}]})"),
       1, "field 'ParticleSystem.burstCount': expected 0 to 10000 particles"},
      {"name not a text", Play({"--no-save"}), Level(R"({"objects": [{"name": 7}]})"), 1,
       "scenes/bad.json: \"name\" must be a text"},
      {"objects nested too deep", Play({"--no-save"}), Level(Nested(150)), 1,
       "scenes/bad.json: a/a/a/a"},
      {"JSON nested too deep", Play({"--no-save"}), Level(Nested(20000)), 1,
       "scenes/bad.json: invalid JSON: arrays and objects nest more than"},
      {"missing prefab", Play({"--no-save"}),
       Level(R"({"objects": [{"prefab": "prefabs/none.json"}]})"), 1, "prefabs/none.json"},
      {"path out of the assets", Play({"--no-save"}),
       Level(R"({"objects": [{"prefab": "../../etc/passwd"}]})"), 1,
       "not a path inside the assets folder"},
      {"missing object", Play({"--no-save"}), LevelWithout("Platform"), 1, "'Platform'"},
      {"missing scene file", Play({"--no-save"}),
       [](const Sandbox& box) {
         box.Put("build.json", R"({"scenes": ["scenes/launch.json", "scenes/none.json"]})");
       },
       1, "scenes/none.json: cannot read"},
      {"bad build list", Play({"--no-save"}),
       [](const Sandbox& box) { box.Put("build.json", R"({"scenes": "all"})"); }, 1,
       "build.json"},
      {"check-scenes", {"--check-scenes", "--assets", "ASSETS", "--quiet"},
       Level(R"({"objects": [{"name": "X", "layer": "Nowhere"}]})"), 1, "", false,
       [](const Sandbox& box) {
         // --check-scenes reports on stdout, one line per problem.
         std::string out = ReadFile(box.dir() / "stdout.txt");
         EXPECT_NE(out.find("scenes/bad.json: X: field 'layer': unknown layer 'Nowhere'"),
                   std::string::npos) << out;
         // Counting line ends shows that one fault gives one line, which the search above would
         // not notice.
         EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
       }},
      {"check-scenes, a number beyond a float",
       {"--check-scenes", "--assets", "ASSETS", "--quiet"},
       Level(R"({"objects": [{"name": "Cam", "components": [
                  {"type": "MainCamera", "posY1": 1e39}]}]})"),
       1, "", false,
       [](const Sandbox& box) {
         // Comparing the whole output also checks that nothing else is printed, not even a
         // summary, when --quiet is given.
         EXPECT_EQ(ReadFile(box.dir() / "stdout.txt"),
                   "scenes/bad.json: Cam: field 'MainCamera.posY1': number out of range\n");
       }},
      {"bad audio.json in play", Play({"--no-save"}),
       [](const Sandbox& box) { box.Put("audio.json", R"({"cues": {"pickup": {"frequency": 440, "attack": -1}}})"); },
       1, R"(audio.json: cue "pickup": field "attack": expected a number from 0 to 2)"},
      {"bad audio.json, checked", {"--check-scenes", "--assets", "ASSETS", "--quiet"},
       [](const Sandbox& box) { box.Put("audio.json", R"({"cues": {"pickup": {"frequency": 440, "wave": 3}}})"); },
       1, "", false,
       [](const Sandbox& box) {
         std::string out = ReadFile(box.dir() / "stdout.txt");
         EXPECT_EQ(out, "audio.json: cue \"pickup\": field \"wave\": expected sine, square, triangle, saw or noise\n");
       }},
      {"audio.json without a cue the game plays", {"--check-scenes", "--assets", "ASSETS", "--quiet"},
       [](const Sandbox& box) { box.Put("audio.json", R"({"cues": {}})"); }, 1, "", false,
       [](const Sandbox& box) {
         // Searched rather than compared, since with no cues at all the output may hold a line for
         // other absent cues as well.
         std::string out = ReadFile(box.dir() / "stdout.txt");
         EXPECT_NE(out.find("audio.json: cue \"pickup\": missing"), std::string::npos) << out;
       }},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Entrances, PreferencesFiles) {
  // A complete file ends with "#end". The damaged texts in these tests break off in the middle of
  // a key and lack that line, so a text meant to be good must keep it.
  const std::string good = "check=1\nlevel=2\nsceneIndex=2\n#end\n";
  // The level stored before is the one played on.
  auto levelTwoPlayed = [](const Sandbox& box) {
    // With "--trace -" the trace is in stdout.txt. It is searched as plain text, so the order of
    // its keys and the lack of spaces count: a change in how the trace is written can fail these
    // checks though the right level was played.
    std::string trace = ReadFile(box.dir() / "stdout.txt");
    EXPECT_NE(trace.find(R"("status":"Start","t":)"), std::string::npos);
    EXPECT_NE(trace.find(R"("text":"Level 2")"), std::string::npos) << trace.substr(0, 2000);
  };
  const Case cases[] = {
      {"a good file", Play({"--prefs", "DIR/prefs.txt", "--trace", "-"}),
       [good](const Sandbox& box) { WriteFile(box.dir() / "prefs.txt", good); }, 0, "", false,
       levelTwoPlayed},
      {"damaged, with a good previous copy", Play({"--prefs", "DIR/prefs.txt", "--trace", "-"}),
       [good](const Sandbox& box) {
         // The text stops inside the key "level". This run must succeed with code 0 and still
         // write its one line, so that the player learns that the older copy was used.
         WriteFile(box.dir() / "prefs.txt", "check=1\nlev");
         WriteFile(box.dir() / "prefs.txt.bak", good);
       },
       0, "using the previous good copy", false, levelTwoPlayed},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Entrances, PreferencesFilesThatCannotBeUsed) {
  // Here there is nothing to fall back on, so the program must stop instead of starting again from
  // the first level. The last path lies under /proc, where no folder can be created even by root,
  // so the case works for any user running the tests.
  const Case cases[] = {
      {"damaged, no previous copy", Play({"--prefs", "DIR/prefs.txt"}),
       [](const Sandbox& box) { WriteFile(box.dir() / "prefs.txt", "level=4\nche"); }, 1,
       "prefs.txt cannot be read or is damaged", false,
       [](const Sandbox& box) {
         // The damaged file must keep its exact text. Saving new preferences over it would destroy
         // what could still be recovered by hand.
         EXPECT_EQ(ReadFile(box.dir() / "prefs.txt"), "level=4\nche") << "written over";
       }},
      {"a folder", Play({"--prefs", "DIR"}), nullptr, 1, "is not a file"},
      {"not writable", Play({"--prefs", "/proc/self/none/prefs.txt"}), nullptr, 1,
       "/proc/self/none/prefs.txt cannot be written"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Entrances, AssetsFolder) {
  // A folder that exists but is empty gets past the test for a missing folder and fails at
  // layers.json. The unreadable case sets `asNobody` because root ignores permission bits and
  // would read the folder all the same.
  const Case cases[] = {
      {"missing", {"--headless", "--assets", "DIR/none", "--no-save"}, nullptr, 1, "none is missing"},
      {"a file", {"--headless", "--assets", "DIR/file", "--no-save"},
       [](const Sandbox& box) { WriteFile(box.dir() / "file", "x"); }, 1, "file is missing"},
      {"empty", {"--headless", "--assets", "DIR/empty", "--no-save"},
       [](const Sandbox& box) { fs::create_directories(box.dir() / "empty"); }, 1,
       "layers.json: cannot read"},
      {"unreadable", {"--headless", "--assets", "ASSETS", "--no-save"},
       [](const Sandbox& box) { fs::permissions(box.assets(), fs::perms::none); }, 1,
       "layers.json: cannot read", true},
      {"no build list", {"--headless", "--assets", "ASSETS", "--no-save"},
       [](const Sandbox& box) { fs::remove(box.assets() / "build.json"); }, 1,
       "build.json: cannot read"},
      {"unreadable material library", {"--headless", "--assets", "ASSETS", "--no-save"},
       [](const Sandbox& box) { box.Put("materials.json", "{\"Red\": "); }, 1,
       "materials.json: invalid JSON"},
  };
  for (const Case& c : cases) Check(c);
}

// With "--trace -" the standard output is the trace alone: the bot's summary and the
// other human lines go to stderr, so a tool can read stdout line by line.
TEST(Entrances, TheTraceOwnsTheStandardOutput) {
  Sandbox box;
  // The leading :: is needed: a TEST body is a member of a class derived from testing::Test, which
  // has a Run of its own that would hide the helper.
  Outcome o = ::Run(box, {"--headless", "--assets", box.assets().string(), "--no-save", "--bot",
                        "success", "--levels", "1", "--seconds", "60", "--trace", "-"});
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 0);
  std::istringstream out(ReadFile(box.dir() / "stdout.txt"));
  int lines = 0;
  // Each line must be JSON by itself. An empty line is not, so blank lines fail too.
  for (std::string line; std::getline(out, line); ++lines)
    EXPECT_TRUE(nlohmann::json::accept(line)) << "not a trace line: " << line;
  // The loop above passes when there is no output at all; this count makes sure that a real trace
  // was checked.
  EXPECT_GT(lines, 100);
  ASSERT_FALSE(o.errors.empty());
  // Other lines may come before the summary on stderr, so only the last one is compared.
  EXPECT_EQ(o.errors.back(), "bot: 1 levels, 1 won, 0 lost");
}

namespace {
// The first real level with `edit` applied to its JSON.
std::function<void(const Sandbox&)> LevelEdited(std::function<void(nlohmann::json&)> edit) {
  // The edit works on a copy in memory and the result goes to the sandbox, so the real level is
  // not touched. The edit must leave valid JSON values but may break any rule of the game.
  return [edit](const Sandbox& box) {
    auto level = nlohmann::json::parse(ReadFile(fs::path(AR_ASSETS_DIR) / "scenes/level01.json"));
    edit(level);
    box.PutLevel(level.dump());
  };
}

// An object of one component of `type` with `field` set to the raw JSON `value`.
std::function<void(const Sandbox&)> LevelWithField(const std::string& type, const std::string& field,
                                                   const std::string& value) {
  // The value is pasted in as it stands, so texts need their own quotes. LevelWithField("Camera",
  // "fieldOfView", "0") gives a component {"type": "Camera", "fieldOfView": 0}. Pasting also lets
  // values through that are too deep to be built as a JSON object first.
  return Level(R"({"objects": [{"name": "X", "components": [{"type": ")" + type + R"(", ")" + field +
               R"(": )" + value + "}]}]}");
}

// A value nested `depth` arrays deep.
std::string DeepArray(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A process that holds the preferences lock of DIR/prefs.txt until `after` ends it,
// as a second game running on the same file would.
struct LockHolder {
  pid_t pid = -1;
};
// The process id is set in `prepare` and used in `after`, two separate functions that each hold a
// copy of what they capture. The shared pointer lets both see one id. With a plain copy `after`
// would still hold -1, which kill takes as every process the caller may signal.
std::shared_ptr<LockHolder> HeldLock() { return std::make_shared<LockHolder>(); }
}  // namespace

// Each fault class that an attack on the game found, with inputs of our own: the
// program ends with one clear line and a non-zero code, or plays on with rc 0.
TEST(Attacks, ATriggerBeforeTheFirstFrameCall) {
  // A walkway under the character at load: the physics steps before the first-frame
  // calls, so its entry came before it had looked up its camera shift.
  Check({"walkway at the start", Play({"--no-save"}),
         LevelEdited([](nlohmann::json& level) {
           // The JSON library reads a list of pairs that start with a text as an object, and {0,
           // 0, 0} as an array, so this adds one prefab entry at the origin after the level's own
           // objects.
           level["objects"].push_back(
               {{"prefab", "prefabs/walkways/walkway_full_30.json"}, {"position", {0, 0, 0}}});
         }),
         0, ""});
}

TEST(Attacks, DeeplyNestedValues) {
  // The same 50000 brackets go through three readers: scenes, the material library and input
  // scripts. Each has to refuse the depth with its own message instead of running out of stack.
  const Case cases[] = {
      {"deep value in a field", Play({"--no-save"}),
       LevelWithField("Finish", "totalQuantity", DeepArray(50000)), 1,
       "scenes/bad.json: invalid JSON: arrays and objects nest more than 512 deep"},
      {"deep material entry", Play({"--no-save"}),
       [](const Sandbox& box) {
         box.Put("materials.json", R"({"Red": {"color": )" + DeepArray(50000) + "}}");
       },
       1, "materials.json: invalid JSON: arrays and objects nest more than"},
      {"deep input script", Play({"--no-save", "--input", "DIR/script.txt"}),
       Script(DeepArray(50000)), 1, "script.txt: invalid JSON: nested more than"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Attacks, UnboundedCounts) {
  // Both ends of the ranges are tried. -2147483648 is the smallest 32-bit int, whose negation does
  // not fit in an int, so a check that first takes the absolute value would not do.
  const Case cases[] = {
      {"finish count too large", Play({"--no-save"}), LevelWithField("Finish", "totalQuantity", "1000000000"),
       1, "field 'Finish.totalQuantity': expected a whole number from 0 to 10000"},
      {"finish count at the bottom of int", Play({"--no-save"}),
       LevelWithField("Finish", "totalQuantity", "-2147483648"), 1,
       "field 'Finish.totalQuantity': expected a whole number from 0 to 10000"},
      {"negative confetti", Play({"--no-save"}), LevelWithField("Confetti", "confettiQuantity", "-1"), 1,
       "field 'Confetti.confettiQuantity': expected a whole number from 0 to 1000"},
      {"a billion confetti", Play({"--no-save"}),
       LevelWithField("Confetti", "confettiQuantity", "1000000000"), 1, "Confetti.confettiQuantity"},
      {"capsule axis out of range", Play({"--no-save"}), LevelWithField("CapsuleCollider", "direction", "7"),
       1, "field 'CapsuleCollider.direction': expected a whole number from 0 to 2"},
      {"mesh part naming material 5000", Play({"--no-save"}),
       LevelWithField("MeshRenderer", "parts", R"([{"shape": "box", "material": 5000}])"), 1,
       "MeshRenderer.parts"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Attacks, NumbersThatPoisonTheWorld) {
  // These numbers fit in a float, so the test for numbers beyond a float lets them pass and each
  // field needs a range of its own. The pointer case shows why: 3e38 and -3e38 are both valid
  // floats, but their difference of 6e38 overflows to infinity. The first line with a bad position
  // is the one reported.
  const Case cases[] = {
      {"a collider 1e30 long", Play({"--no-save"}),
       LevelWithField("BoxCollider", "size", "[1, 1, 1e30]"), 1,
       "field 'BoxCollider.size': expected numbers from 0 to 10000"},
      {"a scale of 1e30", Play({"--no-save"}), Level(R"({"objects": [{"name": "X", "scale": [1e30, 1, 1]}]})"),
       1, "X: field 'scale': expected numbers from"},
      {"a field of view of 0", Play({"--no-save"}), LevelWithField("Camera", "fieldOfView", "0"), 1,
       "Camera.fieldOfView"},
      {"pointer from +3e38 to -3e38", Play({"--no-save", "--input", "DIR/script.txt"}),
       Script("at 30 down 3e38 900\nat 31 move -3e38 900\nat 40 up\n"), 1,
       "script.txt:1: coordinates must be pixel positions within a million"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Attacks, FilesThatBlockOrNeverEnd) {
  // Opening a FIFO for reading normally blocks until some process opens it for writing, and here
  // none does. A program that simply opened the file would hang until the alarm set in Run ended
  // it, and Check would report the signal.
  auto fifo = [](const std::string& relative) {
    return [relative](const Sandbox& box) {
      fs::create_directories((box.dir() / relative).parent_path());
      ASSERT_EQ(::mkfifo((box.dir() / relative).c_str(), 0600), 0);
    };
  };
  const std::string good = "check=1\nlevel=2\nsceneIndex=2\n#end\n";
  // /dev/zero has no end, so reading up to the end of the file would not return; the scene case
  // reaches it through a symlink, so the target has to be looked at. The large scene is valid JSON
  // of over 17 MiB, 17825792 bytes for the comment alone, and only its size is wrong. Beside a
  // good prefs.txt, a FIFO as copy or temporary file must cause neither a wait nor a message.
  const Case cases[] = {
      {"a FIFO as a scene", Play({"--no-save"}),
       [](const Sandbox& box) {
         box.Put("build.json", R"({"scenes": ["scenes/launch.json", "scenes/fifo.json"]})");
         ASSERT_EQ(::mkfifo((box.assets() / "scenes/fifo.json").c_str(), 0600), 0);
       },
       1, "scenes/fifo.json: cannot read", false},
      {"/dev/zero as a scene", Play({"--no-save"}),
       [](const Sandbox& box) {
         box.Put("build.json", R"({"scenes": ["scenes/launch.json", "scenes/zero.json"]})");
         fs::create_symlink("/dev/zero", box.assets() / "scenes/zero.json");
       },
       1, "is not a regular file"},
      {"a scene past the size cap", Play({"--no-save"}),
       Level(R"({"objects": [], "comment": ")" + std::string(17u << 20, 'x') + "\"}"), 1,
       "is larger than the 16777216 bytes"},
      {"--input /dev/zero", Play({"--no-save", "--input", "/dev/zero"}), nullptr, 1,
       "cannot read input script /dev/zero: is not a regular file"},
      {"a FIFO as the input script", Play({"--no-save", "--input", "DIR/script.txt"}), fifo("script.txt"), 1,
       "is not a regular file"},
      {"a FIFO as the preferences copy", Play({"--prefs", "DIR/prefs.txt"}),
       [good, fifo](const Sandbox& box) {
         WriteFile(box.dir() / "prefs.txt", good);
         fifo("prefs.txt.bak")(box);
       },
       0, ""},
      {"a FIFO as the only copy", Play({"--prefs", "DIR/prefs.txt"}), fifo("prefs.txt.bak"), 1,
       "cannot be read or is damaged"},
      {"a FIFO as the old temporary file", Play({"--prefs", "DIR/prefs.txt"}),
       [good, fifo](const Sandbox& box) {
         WriteFile(box.dir() / "prefs.txt", good);
         fifo("prefs.txt.tmp")(box);
       },
       0, ""},
      {"a FIFO as the preferences file", Play({"--prefs", "DIR/prefs.txt"}), fifo("prefs.txt"), 1,
       "is not a file"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Attacks, Preferences) {
  const std::string good = "check=1\nlevel=5\nsceneIndex=5\n#end\n";
  auto holder = HeldLock();
  const Case cases[] = {
      {"a second game on the same file", Play({"--prefs", "DIR/prefs.txt"}),
       [good, holder](const Sandbox& box) {
         WriteFile(box.dir() / "prefs.txt", good);
         // The pipe makes the order certain: the child writes its byte only after it has the lock,
         // and the parent waits for that byte, so the game can't start before the file is locked.
         int ready[2];
         ASSERT_EQ(::pipe(ready), 0);
         holder->pid = fork();
         if (holder->pid == 0) {
           int fd = ::open((box.dir() / "prefs.txt.lock").c_str(), O_RDWR | O_CREAT, 0600);
           // The lock belongs to the open file and lasts as long as this process keeps it open. So
           // the child just sleeps in pause until `after` kills it, and the system then drops the
           // lock.
           if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
           (void)!::write(ready[1], "x", 1);
           ::pause();
           _exit(0);
         }
         char c;
         ASSERT_EQ(::read(ready[0], &c, 1), 1);
         ::close(ready[0]), ::close(ready[1]);
       },
       1, "prefs.txt is in use by another running game", false,
       [good, holder](const Sandbox& box) {
         ::kill(holder->pid, SIGKILL);
         ::waitpid(holder->pid, nullptr, 0);
         EXPECT_EQ(ReadFile(box.dir() / "prefs.txt"), good) << "the stored level stepped back";
       }},
      {"a symlinked temporary file", Play({"--prefs", "DIR/prefs.txt"}),
       [good](const Sandbox& box) {
         WriteFile(box.dir() / "prefs.txt", good);
         // The link leads from the name of the temporary file to a file of someone else's. If the
         // game wrote through the link, the text of target.txt would change, which the check
         // afterwards would show.
         WriteFile(box.dir() / "target.txt", "keep me");
         fs::create_symlink(box.dir() / "target.txt", box.dir() / "prefs.txt.tmp");
       },
       0, "", false,
       [](const Sandbox& box) { EXPECT_EQ(ReadFile(box.dir() / "target.txt"), "keep me"); }},
      {"recovery from a damaged file", Play({"--prefs", "DIR/prefs.txt"}),
       [good](const Sandbox& box) {
         WriteFile(box.dir() / "prefs.txt", "check=1\nlev");
         WriteFile(box.dir() / "prefs.txt.bak", good);
       },
       0, "using the previous good copy", false,
       [good](const Sandbox& box) {
         // After the recovery prefs.txt must hold the level of the copy again, and the copy must
         // be unchanged. Had the damaged file been moved over the copy before saving, the only
         // good version would be lost.
         EXPECT_NE(ReadFile(box.dir() / "prefs.txt").find("level=5"), std::string::npos);
         EXPECT_EQ(ReadFile(box.dir() / "prefs.txt.bak"), good) << "the good copy went";
       }},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Attacks, WriteErrors) {
  // /dev/full can be opened like any file, but writing to it fails with "No space left on device".
  // So these cases fail later than a path that can't be opened, and the program has to check its
  // writes, including those that leave a buffer only on flush or close.
  const Case cases[] = {
      {"trace on a full disk", Play({"--no-save", "--trace", "/dev/full"}), nullptr, 1,
       "cannot write /dev/full: No space left on device"},
      {"analytics on a full disk", Play({"--no-save", "--analytics", "/dev/full"}), nullptr, 1,
       "cannot write /dev/full"},
      {"snapshot on a full disk", Play({"--no-save", "--snapshot-at", "0.5:/dev/full"}), nullptr, 1,
       "snapshot: cannot write /dev/full"},
      {"screenshot on a full disk", Play({"--no-save", "--screenshot", "/dev/full", "--size", "16x16"}),
       nullptr, 1, "screenshot /dev/full"},
  };
  for (const Case& c : cases) Check(c);
  // The trace on a full standard output.
  Sandbox box;
  // Run can't be used here because it sends stdout to a file in the sandbox. This child puts
  // /dev/full in place of descriptor 1 instead and leaves stderr to the test's own output, so only
  // the exit code is checked.
  pid_t child = fork();
  if (child == 0) {
    int full = ::open("/dev/full", O_WRONLY);
    if (full < 0 || ::dup2(full, 1) < 0) _exit(126);
    ::execl(AR_RUNNER, AR_RUNNER, "--headless", "--assets", box.assets().c_str(), "--seconds", "1",
            "--no-save", "--trace", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The setup failures end with 126 or 127, so a child that could not start the program does not
  // pass for one that reported the error with 1.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

TEST(Attacks, Options) {
  // 4294967297 and 4294967298 are 2^32 + 1 and 2^32 + 2; cut to 32 bits they would become a
  // valid-looking size of 1x2. The script with a byte-order mark must play like one without it.
  // Its literal is split after \xBF because the "a" of "at" is a hex digit and would be taken into
  // the escape.
  const Case cases[] = {
      {"size that wraps", {"--headless", "--size", "4294967297x4294967298"}, nullptr, 2,
       "--size 4294967297x4294967298"},
      {"size with junk", {"--headless", "--size", "10x10junk"}, nullptr, 2, "--size 10x10junk"},
      {"fractional frames", {"--headless", "--frames", "1.5"}, nullptr, 2, "--frames 1.5"},
      {"fractional seed", {"--headless", "--seed", "1.5"}, nullptr, 2, "--seed 1.5"},
      {"frames and seconds", {"--headless", "--frames", "10", "--seconds", "1"}, nullptr, 2,
       "--frames and --seconds cannot be given together"},
      {"bot twice", {"--headless", "--bot", "fail", "--bot", "success"}, nullptr, 2,
       "option --bot given twice"},
      {"no-save with prefs", {"--headless", "--no-save", "--prefs", "DIR/p.txt"}, nullptr, 2,
       "--no-save and --prefs cannot be given together"},
      {"empty prefs", {"--headless", "--prefs", ""}, nullptr, 2, "--prefs needs a value, not an empty text"},
      {"script with a byte-order mark", Play({"--no-save", "--input", "DIR/script.txt"}),
       Script("\xEF\xBB\xBF" "at 30 down 540 900\nat 40 up\n"), 0, ""},
  };
  for (const Case& c : cases) Check(c);
}
