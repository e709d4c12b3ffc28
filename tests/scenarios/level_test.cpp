// The game scene's staging, played by the real binary: the build phase's cover, the rebuild and
// the gates into the first wave; pause; leaving after death.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GameRun.h"

namespace gh::test {
namespace {

class LevelScenarioTest : public GameRunTest {
 protected:
  // The shipped tables with the arena's build phase (as the level runs it until the builder
  // does) set to these seconds.
  std::filesystem::path TablesWithBuildPhase(int buildSeconds, int startSeconds) {
    const std::filesystem::path t = dir / "tables";
    std::filesystem::copy(GATEHOLD_SOURCE_DIR "/data", t, std::filesystem::copy_options::recursive);
    std::ifstream in(t / "arena.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    in.close();
    const std::string from = "\"buildSecondsWithoutBuilder\": 0, \"startSecondsWithoutBuilder\": 0";
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
      s.replace(at, from.size(), "\"buildSecondsWithoutBuilder\": " + std::to_string(buildSeconds) +
                                     ", \"startSecondsWithoutBuilder\": " + std::to_string(startSeconds));
    std::ofstream(t / "arena.json") << s;
    return t;
  }
  std::vector<nlohmann::json> Play(double seconds, const std::string& script, std::vector<std::string> extra = {}) {
    WriteFile("in.jsonl", script);
    std::vector<std::string> args = {"--scene", "2", "--fps", "60", "--seed", "4", "--seconds", std::to_string(seconds),
                                     "--input", (dir / "in.jsonl").string(), "--trace", (dir / "t.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = RunGame(Headless(args));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ReadTrace(dir / "t.jsonl");
  }
  static double T(const nlohmann::json& e) { return e["t"].get<double>(); }
};

TEST_F(LevelScenarioTest, TheBuildPhaseCoverRebuildsThenTheGatesBringTheFirstWaveAndPauseFreezesIt) {
  const auto tables = TablesWithBuildPhase(4, 3);
  const auto all = Play(17,
                        "{\"t\":4.5,\"console\":\"pause\"}\n"  // the cover is closing: refused
                        "{\"t\":12.5,\"console\":\"pause\"}\n"
                        "{\"t\":14.5,\"console\":\"pause\"}\n",
                        {"--tables", tables.string()});
  const auto rebuilt = Events(all, "navmesh_rebuilt"), gates = Events(all, "gates_opened"),
             waves = Events(all, "wave_started"), paused = Events(all, "paused"), consoles = Events(all, "console");
  ASSERT_EQ(rebuilt.size(), 1u);
  // Covered after 1 s, the loading screen up 0.3 s later: the rebuild runs under both.
  EXPECT_NEAR(T(rebuilt[0]), 4 + 1 + 0.3, 0.1);
  EXPECT_GE(rebuilt[0]["ms"].get<double>(), 0.0);
  ASSERT_EQ(gates.size(), 1u);
  EXPECT_NEAR(T(gates[0]), 4 + 3, 0.05);
  ASSERT_EQ(waves.size(), 1u);
  EXPECT_NEAR(T(waves[0]) - T(gates[0]), 5.0, 1.0 / 60 + 1e-6) << "the first wave 5 s after the gates begin";
  ASSERT_EQ(consoles.size(), 3u);
  EXPECT_FALSE(consoles[0]["ok"].get<bool>()) << "no pause under the cover";
  EXPECT_TRUE(consoles[1]["ok"].get<bool>());
  ASSERT_EQ(paused.size(), 2u);
  EXPECT_TRUE(paused[0]["on"].get<bool>());
  EXPECT_FALSE(paused[1]["on"].get<bool>());
  // Frozen: nothing the game decides happens between pause and resume.
  for (const auto& e : all)
    if (T(e) > T(paused[0]) + 1e-6 && T(e) < T(paused[1]) - 1e-6) {
      EXPECT_EQ(e["event"], "console") << e.dump();
    }
}

TEST_F(LevelScenarioTest, TheDeathPanelLeavesAfterARealSecondForANewGameOrTheMenu) {
  const struct {
    const char* button;
    int scene;
  } cases[] = {{"NewGame", 2}, {"MainMenu", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    const auto all = Play(10, "{\"t\":6,\"console\":\"hurt 1000\"}\n{\"t\":7,\"tap\":\"Canvas/DeathPanel/" +
                                  std::string(c.button) + "\"}\n");
    const auto died = Events(all, "player_died"), leaving = Events(all, "scene_leaving"),
               loaded = Events(all, "scene_loaded");
    ASSERT_EQ(died.size(), 1u);
    ASSERT_EQ(leaving.size(), 1u);
    EXPECT_EQ(leaving[0]["to"], c.scene);
    EXPECT_NEAR(T(leaving[0]), 7.0, 1.0 / 60 + 1e-6);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1]["index"], c.scene);
    // The game stood frozen by the death: the cover and the wait ran on real time.
    EXPECT_GE(T(loaded[1]) - T(leaving[0]), 1.0);
    EXPECT_LT(T(loaded[1]) - T(leaving[0]), 1.1);
    if (c.scene == 2) {
      EXPECT_EQ(Events(all, "gates_opened").size(), 2u) << "the new game opens its gates";
    }
  }
}

}  // namespace
}  // namespace gh::test
