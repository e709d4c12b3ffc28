// The build phase played headless: blocks carried into the zombies' path, the skip, the fade and
// the rebuild, the start countdown, the gates and the first wave; the zombies walk around the blocks.
#include <cmath>
#include <map>
#include <sstream>

#include "GameRun.h"

namespace gh::test {
namespace {

double T(const nlohmann::json& e) { return e["t"].get<double>(); }

class BuildPhaseTest : public GameRunTest {
 protected:
  std::vector<nlohmann::json> Play(double seconds, const std::string& script, std::vector<std::string> extra = {}) {
    buildPhase = true;
    WriteFile("in.jsonl", script);
    std::vector<std::string> args = {"--scene", "2", "--fps", "30", "--seed", "3", "--seconds", std::to_string(seconds),
                                     "--trace", (dir / "trace.jsonl").string(), "--input", (dir / "in.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = RunGame(Headless(args));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ReadTrace(dir / "trace.jsonl");
  }
};

// Two steel plates (2.4 m wide) set down side by side across the straight line from the gate to
// the player: a 4.8 m wall at z = 30. The zombies that pass it go around its ends.
TEST_F(BuildPhaseTest, BlocksCarriedIntoThePathAreWalkedAroundAndTheFirstWaveComesFiveSecondsAfterTheGates) {
  constexpr double kWallZ = 30, kWallHalf = 2.4;
  std::ostringstream script;
  script << "{\"t\":0.2,\"console\":\"god on\"}\n"
            "{\"t\":0.5,\"console\":\"place_block Plate0 -1.2 30\"}\n"
            "{\"t\":0.6,\"console\":\"place_block Plate1 1.2 30\"}\n"
            "{\"t\":0.7,\"console\":\"place_block Crate0 0 46\"}\n"  // inside the gate's restricted zone
            "{\"t\":1.0,\"console\":\"skip_build\"}\n";
  for (int i = 0; i < 40; ++i) script << "{\"t\":" << 44.0 + 0.5 * i << ",\"console\":\"zombies\"}\n";
  auto all = Play(64.5, script.str());

  auto claimed = Events(all, "block_claimed"), setDown = Events(all, "block_set_down");
  ASSERT_EQ(claimed.size(), 2u) << "the crate's place was refused before claiming it";
  ASSERT_EQ(setDown.size(), 2u);
  EXPECT_EQ(setDown[0]["block"], "Plate0");
  EXPECT_NEAR(setDown[0]["pos"][0].get<double>(), -1.2, 1e-3);
  EXPECT_NEAR(setDown[0]["pos"][2].get<double>(), kWallZ, 1e-3);

  // Skipped at 1 s: 6 s left, then the fade with the rebuild, 1.5 s, 30 s, the gates, 5 s.
  auto phase = Events(all, "build_phase");
  std::map<std::string, double> at;
  for (const auto& e : phase) at[e["stage"].get<std::string>()] = T(e);
  ASSERT_TRUE(at.count("skipped") && at.count("ended") && at.count("start_countdown") && at.count("gates"));
  EXPECT_NEAR(at["ended"] - at["skipped"], 6.0, 0.05);
  EXPECT_NEAR(at["start_countdown"] - at["ended"], 1.5, 0.05);
  EXPECT_NEAR(at["gates"] - at["start_countdown"], 30.0, 0.05);
  auto sounds = Events(all, "count_sound");
  ASSERT_EQ(sounds.size(), 2u) << "the skip's sound, then the start countdown's at 6 s";
  auto rebuilt = Events(all, "navmesh_rebuilt");
  ASSERT_EQ(rebuilt.size(), 1u);
  EXPECT_GE(T(rebuilt[0]), at["ended"]);  // within the covered transition
  EXPECT_LT(T(rebuilt[0]), at["start_countdown"]);
  EXPECT_GE(rebuilt[0]["ms"].get<double>(), 0.0);
  auto gates = Events(all, "gates_opened"), waves = Events(all, "wave_started");
  ASSERT_EQ(gates.size(), 1u);
  ASSERT_EQ(waves.size(), 1u);
  EXPECT_NEAR(T(waves[0]) - T(gates[0]), 5.0, 0.05);

  // Where the zombies walked: none inside the wall, those level with it past its ends, and
  // some already beyond it toward the player.
  auto positions = Events(all, "zombie_position");
  ASSERT_FALSE(positions.empty());
  int level = 0, beyond = 0;
  for (const auto& p : positions) {
    const double x = p["pos"][0].get<double>(), z = p["pos"][2].get<double>();
    if (std::abs(z - kWallZ) < 0.6) {
      ++level;
      EXPECT_GT(std::abs(x), kWallHalf) << p.dump();
    }
    if (z < kWallZ - 2) ++beyond;
  }
  EXPECT_GT(level, 0) << "some zombie was seen level with the wall";
  EXPECT_GT(beyond, 0) << "zombies got past the wall";
}

// The built-in player builds through the player's inputs: it claims two blocks, carries them onto
// the way in from the gate, sets them down (outside the restricted zones, which would refuse
// them), walks back and taps skip; the fight follows.
TEST_F(BuildPhaseTest, TheBotCarriesTwoBlocksOntoTheGatePathAndSkips) {
  auto all = Play(88, "", {"--bot"});
  auto claimed = Events(all, "block_claimed"), setDown = Events(all, "block_set_down");
  ASSERT_EQ(claimed.size(), 2u);
  ASSERT_EQ(setDown.size(), 2u);
  EXPECT_TRUE(Events(all, "block_refused").empty());
  for (const auto& e : setDown) {
    SCOPED_TRACE(e.dump());
    const double x = e["pos"][0].get<double>(), z = e["pos"][2].get<double>();
    EXPECT_LT(std::abs(x), 4.0) << "on the straight way in from the gate";
    EXPECT_GT(z, 20.0);
    EXPECT_LT(z, 40.0);
  }
  std::map<std::string, double> at;
  for (const auto& e : Events(all, "build_phase")) at[e["stage"].get<std::string>()] = T(e);
  ASSERT_TRUE(at.count("skipped") && at.count("gates"));
  EXPECT_GT(at["skipped"], T(setDown.back())) << "skipped once its blocks stood";
  bool tapped = false;
  for (const auto& e : Events(all, "bot_panel"))
    if (e["button"] == "SkipButton") tapped = e["ok"].get<bool>();
  EXPECT_TRUE(tapped);
  auto waves = Events(all, "wave_started");
  ASSERT_FALSE(waves.empty());
  EXPECT_NEAR(T(waves[0]) - at["gates"], 5.0, 0.05);
  EXPECT_FALSE(Events(all, "shot").empty()) << "then it fights";
}

}  // namespace
}  // namespace gh::test
