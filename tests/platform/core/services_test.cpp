/*
 * Checks the engine's static services against real files, captured logs and a stepped scene:
 * random numbers, preferences, file access, console and input script, trace lines, text helpers
 * and scene loading. Most cases are tables of inputs, where a refused input must leave the old
 * value in place and give a set number of log lines or an error text. Much of the state is reached
 * through static calls, so fixtures point the directories at a fresh folder, and tests put back
 * the time scale, capture targets and registry they change.
 */
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "SceneTest.h"
#include "platform/core/Console.h"
#include "platform/core/Files.h"
#include "platform/core/InputScript.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Random.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"

namespace gh::test {
namespace {

namespace fs = std::filesystem;

// Gives each test its own data and config directories under the system's temporary folder. Only
// the parent is created here, so a test that writes a prefs file directly must first make the
// config folder.
class TempDirs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps tests of one run apart, and clearing the folder first removes what an
    // aborted run with the same seed left behind.
    dir = fs::temp_directory_path() /
          ("gh_core_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    Files::SetDataDir((dir / "data").string());
    Files::SetConfigDir((dir / "config").string());
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST(RandomTest, IntegerRangesAreHalfOpenAndReachTheirLowEnd) {
  Random::InitState(7);
  std::set<int> seen;
  // 2000 draws over five values make a missed value practically impossible, and the fixed seed
  // makes the outcome repeatable.
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  // An empty range (5, 5) and a reversed one (5, 4) both give the low end.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 4), 5);
}

TEST(RandomTest, FloatRangesAreClosedAndSpanTheRange) {
  Random::InitState(11);
  float lo = 1e9f, hi = -1e9f;
  // The range is 4 wide, so each 0.01 band at an end is 1/400 of it and should get about 50 of the
  // 20000 draws. That is why the extremes can be checked that closely.
  for (int i = 0; i < 20000; ++i) {
    float v = Random::Range(-1.5f, 2.5f);
    ASSERT_GE(v, -1.5f);
    ASSERT_LE(v, 2.5f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, -1.49f);
  EXPECT_GT(hi, 2.49f);
  EXPECT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
  // The slack covers rounding in the length of a point on the sphere's surface.
  for (int i = 0; i < 1000; ++i) ASSERT_LE(glm::length(Random::insideUnitSphere()), 1.0f + 1e-6f);
}

TEST(RandomTest, SameSeedSameSequence) {
  Random::InitState(42);
  int a[8];
  for (int& x : a) x = Random::Range(0, 1000000);
  Random::InitState(42);
  for (int x : a) EXPECT_EQ(Random::Range(0, 1000000), x);
}

TEST(RandomTest, PerlinNoiseStaysInZeroToOneAndVaries) {
  float lo = 1, hi = 0;
  for (int i = 0; i < 200; ++i)
    for (int j = 0; j < 200; ++j) {
      // Fractional steps move the samples through different places inside the noise cells;
      // whole-number points alone would show no variation. The x values run from -17 to about
      // 17.4, so negative coordinates are covered too.
      float v = Random::PerlinNoise(i * 0.173f - 17.0f, j * 0.219f + 3.0f);
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  EXPECT_LT(lo, 0.25f);
  EXPECT_GT(hi, 0.75f);
  EXPECT_FLOAT_EQ(Random::PerlinNoise(2.5f, 7.25f), Random::PerlinNoise(2.5f, 7.25f));
}

using PrefsTest = TempDirs;

TEST_F(PrefsTest, RoundTripThroughTheFile) {
  Prefs::Load();
  EXPECT_FALSE(Prefs::HasKey("FPS"));
  EXPECT_EQ(Prefs::GetInt("FPS", 120), 120);
  Prefs::SetInt("FPS", 60);
  Prefs::SetInt("Other", -3);
  // SetInt has to write the file itself, since no save call comes between it and this check.
  ASSERT_TRUE(fs::exists(Prefs::FilePath()));
  Prefs::Load();  // from disk
  EXPECT_TRUE(Prefs::HasKey("FPS"));
  EXPECT_EQ(Prefs::GetInt("FPS", 120), 60);
  EXPECT_EQ(Prefs::GetInt("Other"), -3);
  Prefs::DeleteKey("Other");
  Prefs::Load();
  EXPECT_FALSE(Prefs::HasKey("Other"));
}

// The FPS rows pin an inclusive range of 10 to 1000: both ends are taken, while 9 and 1001 give
// the fallback. Other is held only to what an int can store: 4294967296 is 2^32 and would become 0
// if cut to 32 bits. Fractions, strings and null are refused, not converted.
TEST_F(PrefsTest, OutOfRangeOrUnreadableValuesFallBackWithOneLogLine) {
  struct Case {
    std::string text;
    const char* key;
    int expect;  // with a fallback of 120
    std::size_t lines;
  };
  const Case cases[] = {
      // Echoing this value whole would recurse once per level.
      {"{\"Deep\": " + std::string(100000, '[') + std::string(100000, ']') + "}", "Deep", 120, 1},
      {"{\"FPS\": 60}", "FPS", 60, 0},
      {"{\"FPS\": 10}", "FPS", 10, 0},
      {"{\"FPS\": 1000}", "FPS", 1000, 0},
      {"{\"FPS\": 9}", "FPS", 120, 1},
      {"{\"FPS\": 1001}", "FPS", 120, 1},
      {"{\"FPS\": 2147483647}", "FPS", 120, 1},
      {"{\"FPS\": -2147483648}", "FPS", 120, 1},
      // 2^64 - 120 once wrapped to -120 on the way in.
      {"{\"FPS\": 18446744073709551496}", "FPS", 120, 1},
      {"{\"FPS\": 9223372036854775808}", "FPS", 120, 1},
      {"{\"FPS\": 1e30}", "FPS", 120, 1},
      {"{\"FPS\": 60.5}", "FPS", 120, 1},
      {"{\"FPS\": \"60\"}", "FPS", 120, 1},
      {"{\"FPS\": null}", "FPS", 120, 1},
      {"{\"Other\": -5}", "Other", -5, 0},
      {"{\"Other\": 18446744073709551615}", "Other", 120, 1},
      {"{\"Other\": 4294967296}", "Other", 120, 1},
  };
  fs::create_directories(dir / "config");
  for (const Case& c : cases) {
    // Cut short because the first text is over 200000 characters long.
    SCOPED_TRACE(c.text.substr(0, 60));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Load reads the file.
    std::ofstream(Prefs::FilePath(), std::ios::trunc) << c.text;
    // Opened before Load so that the count covers both Load and GetInt, whichever of them reports
    // the value.
    Log::Capture cap;
    Prefs::Load();
    EXPECT_EQ(Prefs::GetInt(c.key, 120), c.expect);
    EXPECT_EQ(cap.lines().size(), c.lines);
    if (c.lines) {
      EXPECT_TRUE(cap.Contains(c.key)) << "the line names the key";
    }
  }
}

// The refused 100000 must leave 60 both in memory and on disk, hence the second look after a
// reload.
TEST_F(PrefsTest, SettingAValueOutOfItsRangeKeepsTheOldOne) {
  Prefs::Load();
  Prefs::SetInt("FPS", 60);
  Log::Capture cap;
  Prefs::SetInt("FPS", 100000);
  EXPECT_EQ(Prefs::GetInt("FPS", 120), 60);
  EXPECT_EQ(cap.lines().size(), 1u);
  Prefs::Load();
  EXPECT_EQ(Prefs::GetInt("FPS", 120), 60) << "nothing out of range reached the file";
}

TEST_F(PrefsTest, APrefsFileThatIsNotARegularFileIsIgnoredWithOneWarning) {
  fs::create_directories(dir / "config");
  // Reading /dev/zero never reaches an end, so a Load that followed the link and read it whole
  // would not return.
  fs::create_symlink("/dev/zero", Prefs::FilePath());
  Log::Capture cap;
  Prefs::Load();
  EXPECT_FALSE(Prefs::HasKey("FPS"));
  EXPECT_EQ(cap.Count(LogLevel::Warning), 1u);
}

TEST_F(PrefsTest, CorruptFileGivesAnEmptyStoreAndOneWarning) {
  fs::create_directories(dir / "config");
  std::ofstream(Prefs::FilePath()) << "{not json";
  Log::Capture cap;
  Prefs::Load();
  EXPECT_FALSE(Prefs::HasKey("FPS"));
  EXPECT_EQ(cap.Count(LogLevel::Warning), 1u);
}

using FilesTest = TempDirs;

TEST_F(FilesTest, RelativeNamesOnly) {
  // Covers the empty name, an absolute path, parent steps at the front and in the middle, an empty
  // path part, the dot names and a backslash. Write must apply the same rule as the name check and
  // say why it refused.
  const char* bad[] = {"", "/etc/passwd", "../x", "a/../../b", "a//b", ".", "..", "a\\b"};
  for (const char* n : bad) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(Files::IsSafeName(n));
    std::string err;
    EXPECT_FALSE(Files::Write(n, "x", &err));
    EXPECT_FALSE(err.empty());
  }
  EXPECT_TRUE(Files::IsSafeName("CollectionData"));
  EXPECT_TRUE(Files::IsSafeName("sub/WeaponData3"));
}

TEST_F(FilesTest, WriteReadDeleteAndAFailedWriteKeepsTheOldContents) {
  std::string text, err;
  EXPECT_FALSE(Files::Exists("Rec"));
  EXPECT_FALSE(Files::Read("Rec", text, &err));
  ASSERT_TRUE(Files::Write("Rec", "old"));
  // The switch stays on until it is turned off, so it is cleared right after the one write that
  // should fail. That write stops before the new text replaces the file, which leaves "old"
  // readable.
  Files::SetFailBeforeRename(true);
  EXPECT_FALSE(Files::Write("Rec", "new", &err));
  Files::SetFailBeforeRename(false);
  ASSERT_TRUE(Files::Read("Rec", text));
  EXPECT_EQ(text, "old");
  EXPECT_EQ(Files::List(), (std::vector<std::string>{"Rec"})) << "no temporary file is left behind";
  ASSERT_TRUE(Files::Delete("Rec"));
  EXPECT_FALSE(Files::Exists("Rec"));
}

TEST_F(FilesTest, ReadsRefuseWhatIsNotARegularFileOrTooLarge) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path big = dir / "big";
  std::ofstream(big).close();
  // 200 << 20 is 209715200 bytes, more than ReadPath takes when no cap is passed.
  fs::resize_file(big, 200ull << 20);  // sparse: no disk or memory used
  const fs::path folder = dir / "folder";
  fs::create_directories(folder);
  struct Case {
    std::string path;
    const char* why;
  };
  const Case cases[] = {
      {"/dev/zero", "not a regular file"},          {fifo.string(), "not a regular file"},  // would block in open
      {folder.string(), "not a regular file"},      {big.string(), "larger than"},
      {(dir / "missing").string(), "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Starts non-empty to show that a failed read clears the output instead of leaving earlier
    // text in it.
    std::string text = "old", err;
    EXPECT_FALSE(Files::ReadPath(c.path, text, &err));
    EXPECT_TRUE(text.empty());
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
    EXPECT_NE(err.find(c.path), std::string::npos) << "names the file: " << err;
  }
}

// A file of 100 bytes passes a cap of 100 and fails one of 99. The cap is the last argument and
// replaces the default.
TEST_F(FilesTest, TheSizeCapIsInclusive) {
  const fs::path p = dir / "f";
  std::ofstream(p) << std::string(100, 'x');
  std::string text, err;
  EXPECT_TRUE(Files::ReadPath(p.string(), text, &err, 100)) << err;
  EXPECT_EQ(text.size(), 100u);
  EXPECT_FALSE(Files::ReadPath(p.string(), text, &err, 99));
  EXPECT_NE(err.find("larger than"), std::string::npos) << err;
}

class ConsoleTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Console::Clear();
    Console::RegisterBuiltins();
  }
};

// The rows run in order and share one time scale, so they can't be rearranged: a refused line must
// leave the value set by the last accepted one. Both 0 and 100 are accepted, so the limits are
// inclusive, and 100.5 is refused instead of being clamped.
TEST_F(ConsoleTest, TimescaleCommandAndBadInputChangeNothing) {
  struct Case {
    const char* line;
    bool ok;
    float scaleAfter;
  };
  const Case cases[] = {
      {"timescale 0.5", true, 0.5f},     {"timescale", false, 0.5f},       {"timescale -1", false, 0.5f},
      {"timescale abc", false, 0.5f},    {"timescale 1 2", false, 0.5f},   {"warp 9", false, 0.5f},
      {"timescale 0", true, 0.0f},       {"timescale 100", true, 100.0f},  {"timescale 100.5", false, 100.0f},
      {"timescale 1e38", false, 100.0f}, {"timescale inf", false, 100.0f}, {"timescale nan", false, 100.0f},
      {"timescale +1", false, 100.0f},   {"timescale 0x1", false, 100.0f}, {"timescale 1,5", false, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Log::Capture cap;
    EXPECT_EQ(Console::Execute(c.line), c.ok);
    EXPECT_FLOAT_EQ(Time::timeScale(), c.scaleAfter);
    EXPECT_EQ(cap.Count(LogLevel::Error), c.ok ? 0u : 1u) << "one error line per refused command";
  }
  // The last rows leave the scale at 100, which must not carry on past this test.
  Time::SetTimeScale(1);
}

TEST_F(ConsoleTest, InputScriptRunsConsoleLinesAtTheirTimes) {
  InputScript script;
  std::string err;
  // The events are out of time order with a blank line between them: loading has to skip the
  // blank, and the event at 0.1 must run before the one at 0.5.
  ASSERT_TRUE(script.LoadText("{\"t\":0.5,\"console\":\"timescale 0.25\"}\n\n{\"t\":0.1,\"console\":\"timescale 2\"}\n",
                              &err))
      << err;
  // The engine is given the address of a local, so the script has to be removed before the test
  // returns.
  Engine::AddService(&script);
  Step(12);  // 0.2 s
  EXPECT_FLOAT_EQ(Time::timeScale(), 2.0f);
  // 32 steps in all, about 0.53 s at 60 steps a second, which is just past the event at 0.5.
  Step(20);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.25f);
  EXPECT_TRUE(script.finished());
  Engine::RemoveService(&script);
  Time::SetTimeScale(1);
}

TEST(InputScriptTest, BadLinesAreRefusedWithTheirLineNumber) {
  struct Case {
    std::string text;
    const char* where;
  };
  // The object adds one level to the brackets: nested(31) is 32 levels deep and loads, nested(32)
  // is 33 and is refused.
  auto nested = [](int depth) {
    return "{\"t\":1,\"key\":" + std::string(depth, '[') + std::string(depth, ']') + "}\n";
  };
  const Case cases[] = {
      // Deep nesting once overflowed the stack when the event was echoed to the log.
      {"{\"t\":0,\"console\":\"help\"}\n" + nested(100000), "input:2: nested deeper than 32"},
      {nested(32), "input:1: nested deeper than 32"},  // the event object is one level itself
      {"{\"t\":1,\"key\":\"w\"}\nnot json\n", "input:2:"},
      {"{\"key\":\"w\"}\n", "input:1:"},
      {"{\"t\":-1,\"key\":\"w\"}\n", "input:1:"},
      {"{\"t\":1}\n", "input:1:"},
      {"[1,2]\n", "input:1:"},
      {"{\"t\":1,\"console\":5}\n", "input:1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SCOPED_TRACE(c.text.substr(0, 80));
    InputScript s;
    std::string err;
    EXPECT_FALSE(s.LoadText(c.text, &err));
    // rfind from position 0 matches only at the start, so the message must begin with the source
    // name and line number.
    EXPECT_EQ(err.rfind(c.where, 0), 0u) << err.substr(0, 200);
  }
  InputScript s;
  std::string err;
  EXPECT_TRUE(s.LoadText(nested(31), &err)) << err;
}

// An event with no key the script knows still loads and is reported as a warning when it runs. All
// three are due at time 0, so one step gives three warnings: an overlong value, one with line
// breaks, and one nested to the limit of 32 levels.
TEST_F(ConsoleTest, EventsAreEchoedShortenedOnOneLine) {
  InputScript script;
  std::string err;
  const std::string huge(20000, 'x');
  ASSERT_TRUE(script.LoadText("{\"t\":0,\"nothing\":\"" + huge +
                                  "\"}\n"
                                  "{\"t\":0,\"nothing\":\"a\\nb\\rc\"}\n" +
                                  "{\"t\":0,\"nothing\":" + std::string(31, '[') + std::string(31, ']') + "}\n",
                              &err))
      << err;
  Engine::AddService(&script);
  Log::Capture cap;
  Step();
  Engine::RemoveService(&script);
  ASSERT_EQ(cap.Count(LogLevel::Warning), 3u);
  for (const LogLine& l : cap.lines()) {
    EXPECT_LT(l.text.size(), 400u) << l.text.substr(0, 100);
    EXPECT_EQ(l.text.find_first_of("\r\n"), std::string::npos) << l.text;
    EXPECT_NE(l.text.find("nothing"), std::string::npos) << l.text;
  }
}

TEST(TraceTest, LinesAreJsonWithTimeFrameAndEscapedFields) {
  // The event's name comes first, then its field names in the order Emit passes them.
  static constexpr TraceEvent kSample{"wave_started", "wave", "name", "ok", "hp"};
  std::vector<std::string> lines;
  Trace::CaptureTo(&lines);
  Trace::Emit(kSample, {{"wave", 3}, {"name", "a \"b\"\n"}, {"ok", true}, {"hp", 2.5f}});
  // Ends the capture before the next Emit, which must therefore not reach the vector. It also
  // drops the pointer to a local.
  Trace::CaptureTo(nullptr);
  Trace::Emit(TraceEvents::GatesOpened);
  ASSERT_EQ(lines.size(), 1u);
  auto j = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(j["event"], "wave_started");
  EXPECT_EQ(j["wave"], 3);
  EXPECT_EQ(j["name"], "a \"b\"\n");
  EXPECT_EQ(j["ok"], true);
  EXPECT_DOUBLE_EQ(j["hp"].get<double>(), 2.5);
  EXPECT_TRUE(j.contains("t"));
  EXPECT_TRUE(j.contains("frame"));
}

TEST(TraceTest, LongLinesStayWholeJson) {
  std::vector<std::string> lines;
  Trace::CaptureTo(&lines);
  static constexpr TraceEvent kLong{"console", "line", "ok", "n"};
  for (std::size_t n : {8000u, 8191u, 9000u, 100000u}) {
    std::string quotes(n, '"');  // every one doubles when escaped
    Trace::Emit(kLong, {{"line", quotes}, {"ok", false}, {"n", static_cast<long long>(n)}});
  }
  Trace::CaptureTo(nullptr);
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& l : lines) {
    // With exceptions off, a broken line parses to a discarded value, so the ASSERT reports it
    // with its first characters.
    auto j = nlohmann::json::parse(l, nullptr, false);
    ASSERT_TRUE(j.is_object()) << l.substr(0, 80);
    // The sizes match only if the text was neither cut nor left with its escapes: 8000 quotes take
    // 16000 characters in the line and must come back as 8000.
    EXPECT_EQ(j["line"].get<std::string>().size(), j["n"].get<std::size_t>());
    EXPECT_EQ(j["ok"], false);
  }
}

TEST(TextTest, NumbersParseOnlyWhenTheWholeTextIsOneInRange) {
  struct Case {
    const char* text;
    bool ok;
    long long value;
  };
  // 4294967298 is 2^32 + 2 and would pass as 2 if it wrapped, while 2147483648 and -2147483649 are
  // each one past an end of int.
  const Case ints[] = {
      {"0", true, 0},           {"42", true, 42},          {"-7", true, -7},  {"2147483647", true, 2147483647},
      {"", false, 0},           {" 2", false, 0},          {"2 ", false, 0},  {"+2", false, 0},
      {"0x10", false, 0},       {"1e3", false, 0},         {"2.0", false, 0}, {"4294967298", false, 0},
      {"2147483648", false, 0}, {"-2147483649", false, 0}, {"2\n", false, 0}, {"--2", false, 0},
  };
  for (const Case& c : ints) {
    SCOPED_TRACE(c.text);
    // No row holds 99, so any write to the output on failure would show.
    int v = 99;
    EXPECT_EQ(ParseNumber(c.text, v, INT_MIN, INT_MAX), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : 99) << "unchanged on failure";
  }
  int v = 0;
  // Both limits belong to the range: 1000 is accepted, 1001 and 0 are not.
  EXPECT_FALSE(ParseNumber("1001", v, 1, 1000));
  EXPECT_FALSE(ParseNumber("0", v, 1, 1000));
  EXPECT_TRUE(ParseNumber("1000", v, 1, 1000));

  struct FloatCase {
    const char* text;
    bool ok;
    double value;
  };
  // "-0" parses to negative zero, which compares equal to 0 and so lies inside the range. "1e400"
  // is too large for a double and is refused instead of becoming infinity.
  const FloatCase floats[] = {
      {"0.5", true, 0.5}, {"1e2", true, 100},  {"-0", true, 0},     {"100", true, 100}, {"100.01", false, 0},
      {"inf", false, 0},  {"nan", false, 0},   {"1e400", false, 0}, {" 1", false, 0},   {"+1", false, 0},
      {"1,5", false, 0},  {"0x1p3", false, 0}, {"1.5.2", false, 0}, {"", false, 0},     {"-1", false, 0},
  };
  for (const FloatCase& c : floats) {
    SCOPED_TRACE(c.text);
    double d = 99;
    EXPECT_EQ(ParseNumber(c.text, d, 0.0, 100.0), c.ok);
    EXPECT_EQ(d, c.ok ? c.value : 99);
  }
}

TEST(TextTest, PrintableEscapesControlCharactersOnly) {
  EXPECT_EQ(Printable("plain 'text' \\ ü"), "plain 'text' \\ ü");
  // The length is given because the text holds a zero byte; without it the string would end after
  // the d. Backslashes already in the text stay single, as the line above shows, so the result
  // can't be turned back without doubt.
  EXPECT_EQ(Printable(std::string("a\nb\rc\td\0e\x1b\x7f", 11)), "a\\nb\\rc\\td\\x00e\\x1b\\x7f");
}

TEST(LogTest, LinesNeverSpanLines) {
  Log::Capture cap;
  Log::Error("unknown scene 'Ar\r\nena\x01\x7f'");
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].text, "unknown scene 'Ar\\r\\nena\\x01\\x7f'");
}

class SceneLoadTest : public SceneTest {};

// Counts builder runs outside any scene, so the number must carry on across swaps: A, B, then A
// again makes 3.
struct Survivor {
  static inline int loads = 0;
};

TEST_F(SceneLoadTest, LoadsSwapAtTheEndOfTheFrameAndBackgroundLoadsReportDone) {
  SceneManager::Register(910, "A", [](Scene& s) {
    s.CreateObject("InA");
    ++Survivor::loads;
  });
  SceneManager::Register(911, "B", [](Scene& s) {
    s.CreateObject("InB");
    ++Survivor::loads;
  });
  Survivor::loads = 0;
  SceneManager::LoadNow(910);
  ASSERT_TRUE(SceneManager::LoadScene("B"));
  EXPECT_NE(SceneManager::current()->FindByName("InA"), nullptr) << "swaps at the end of the frame";
  Step();
  EXPECT_NE(SceneManager::current()->FindByName("InB"), nullptr);
  EXPECT_EQ(SceneManager::current()->FindByName("InA"), nullptr);

  AsyncOperation* op = SceneManager::LoadSceneAsync(910);
  EXPECT_FALSE(op->isDone);
  int frames = 0;
  // The limit of 10 frames turns a load that never finishes into a failed check instead of a hang.
  // The operation is read after the step that completes it, so it has to outlive the scene swap.
  while (!op->isDone && frames < 10) {
    Step();
    ++frames;
  }
  EXPECT_TRUE(op->isDone);
  EXPECT_GE(frames, 1);
  EXPECT_EQ(SceneManager::current()->buildIndex(), 910);
  EXPECT_EQ(Survivor::loads, 3) << "static state survives scene changes";

  Log::Capture cap;
  // An unknown index and an unknown name each return false with one error, and neither stops the
  // test with an exception.
  EXPECT_FALSE(SceneManager::LoadScene(999));
  EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
  EXPECT_EQ(cap.Count(LogLevel::Error), 2u);
  // Removes the two test scenes so that their indices and names don't stay registered after this
  // test.
  SceneManager::ClearRegistry();
}

}  // namespace
}  // namespace gh::test
