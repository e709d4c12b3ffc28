#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "SceneTest.h"
#include "platform/core/Console.h"
#include "platform/core/Files.h"
#include "platform/core/InputScript.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Random.h"
#include "platform/core/Trace.h"

namespace gh::test {
namespace {

namespace fs = std::filesystem;

class TempDirs : public ::testing::Test {
 protected:
  void SetUp() override {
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
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 4), 5);
}

TEST(RandomTest, FloatRangesAreClosedAndSpanTheRange) {
  Random::InitState(11);
  float lo = 1e9f, hi = -1e9f;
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
  ASSERT_TRUE(fs::exists(Prefs::FilePath()));
  Prefs::Load();  // from disk
  EXPECT_TRUE(Prefs::HasKey("FPS"));
  EXPECT_EQ(Prefs::GetInt("FPS", 120), 60);
  EXPECT_EQ(Prefs::GetInt("Other"), -3);
  Prefs::DeleteKey("Other");
  Prefs::Load();
  EXPECT_FALSE(Prefs::HasKey("Other"));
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
  Files::SetFailBeforeRename(true);
  EXPECT_FALSE(Files::Write("Rec", "new", &err));
  Files::SetFailBeforeRename(false);
  ASSERT_TRUE(Files::Read("Rec", text));
  EXPECT_EQ(text, "old");
  EXPECT_EQ(Files::List(), (std::vector<std::string>{"Rec"})) << "no temporary file is left behind";
  ASSERT_TRUE(Files::Delete("Rec"));
  EXPECT_FALSE(Files::Exists("Rec"));
}

class ConsoleTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Console::Clear();
    Console::RegisterBuiltins();
  }
};

TEST_F(ConsoleTest, TimescaleCommandAndBadInputChangeNothing) {
  struct Case {
    const char* line;
    bool ok;
    float scaleAfter;
  };
  const Case cases[] = {
      {"timescale 0.5", true, 0.5f}, {"timescale", false, 0.5f},    {"timescale -1", false, 0.5f},
      {"timescale abc", false, 0.5f}, {"timescale 1 2", false, 0.5f}, {"warp 9", false, 0.5f},
      {"timescale 0", true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Log::Capture cap;
    EXPECT_EQ(Console::Execute(c.line), c.ok);
    EXPECT_FLOAT_EQ(Time::timeScale(), c.scaleAfter);
    EXPECT_EQ(cap.Count(LogLevel::Error), c.ok ? 0u : 1u) << "one error line per refused command";
  }
  Time::SetTimeScale(1);
}

TEST_F(ConsoleTest, InputScriptRunsConsoleLinesAtTheirTimes) {
  InputScript script;
  std::string err;
  ASSERT_TRUE(script.LoadText("{\"t\":0.5,\"console\":\"timescale 0.25\"}\n\n{\"t\":0.1,\"console\":\"timescale 2\"}\n",
                              &err))
      << err;
  Engine::AddService(&script);
  Step(12);  // 0.2 s
  EXPECT_FLOAT_EQ(Time::timeScale(), 2.0f);
  Step(20);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.25f);
  EXPECT_TRUE(script.finished());
  Engine::RemoveService(&script);
  Time::SetTimeScale(1);
}

TEST(InputScriptTest, BadLinesAreRefusedWithTheirLineNumber) {
  struct Case {
    const char* text;
    const char* where;
  };
  const Case cases[] = {
      {"{\"t\":1,\"key\":\"w\"}\nnot json\n", "input:2:"},
      {"{\"key\":\"w\"}\n", "input:1:"},
      {"{\"t\":-1,\"key\":\"w\"}\n", "input:1:"},
      {"{\"t\":1}\n", "input:1:"},
      {"[1,2]\n", "input:1:"},
      {"{\"t\":1,\"console\":5}\n", "input:1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    InputScript s;
    std::string err;
    EXPECT_FALSE(s.LoadText(c.text, &err));
    EXPECT_EQ(err.rfind(c.where, 0), 0u) << err;
  }
}

TEST(TraceTest, LinesAreJsonWithTimeFrameAndEscapedFields) {
  static constexpr TraceEvent kSample{"wave_started", "wave", "name", "ok", "hp"};
  std::vector<std::string> lines;
  Trace::CaptureTo(&lines);
  Trace::Emit(kSample, {{"wave", 3}, {"name", "a \"b\"\n"}, {"ok", true}, {"hp", 2.5f}});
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

class SceneLoadTest : public SceneTest {};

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
  while (!op->isDone && frames < 10) {
    Step();
    ++frames;
  }
  EXPECT_TRUE(op->isDone);
  EXPECT_GE(frames, 1);
  EXPECT_EQ(SceneManager::current()->buildIndex(), 910);
  EXPECT_EQ(Survivor::loads, 3) << "static state survives scene changes";

  Log::Capture cap;
  EXPECT_FALSE(SceneManager::LoadScene(999));
  EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
  EXPECT_EQ(cap.Count(LogLevel::Error), 2u);
  SceneManager::ClearRegistry();
}

}  // namespace
}  // namespace gh::test
