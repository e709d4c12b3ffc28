// The combat extras in a whole headless game, driven by the console as a tester would: points
// given, power-ups bought through their buttons (and refused while running), the bazooka's
// rocket into the wave, a mine planted where the view points, and the trace of each.
#include <string>
#include <vector>

#include "GameRun.h"

namespace gh::test {
namespace {

// Both tests check a run twice: against the trace, event by event, and against the points left in
// the data folder once the game process has returned. Get reads that folder with the separate save
// tool, so the balance checked is the one on disk.
class ExtrasScenarioTest : public GameRunTest {
 protected:
  // A save record as the save tool reads it back.
  nlohmann::json Get(const std::string& name) {
    const RunResult r = RunProcess(GATEHOLD_SAVE_EXE, {"--data-dir", (dir / "data").string(), "get", name}, {});
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.output;
    // The false turns off parse exceptions: the EXPECT above does not stop the function, so error
    // text can get here and yields a discarded value instead of throwing.
    return nlohmann::json::parse(r.output, nullptr, false);
  }
};

TEST_F(ExtrasScenarioTest, PowerUpsRocketAndMineShowInTheTraceAndTheSavedPoints) {
  // One JSON object a line, in time order. The second terminator comes 0.1 s after the first,
  // while that one still runs. The button is down for only 0.1 s, so a single rocket is fired, and
  // the mouse moves the view a second before the mine is planted.
  const std::string script = R"({"t":0.2,"console":"give_points 1000"})"
                             "\n"
                             R"({"t":0.5,"console":"buy terminator"})"
                             "\n"
                             R"({"t":0.6,"console":"buy terminator"})"
                             "\n"
                             R"({"t":0.7,"console":"buy grenade"})"
                             "\n"
                             R"({"t":1.0,"console":"give_weapon 6"})"
                             "\n"
                             R"({"t":12.0,"button":0,"down":true})"
                             "\n"
                             R"({"t":12.1,"button":0,"down":false})"
                             "\n"
                             R"({"t":14.0,"mouse":{"dx":0,"dy":-120}})"
                             "\n"
                             R"({"t":15.0,"console":"plant"})"
                             "\n";
  WriteFile("in.jsonl", script);
  const RunResult r = RunGame(Headless({"--scene", "2", "--fps", "60", "--seed", "3", "--seconds", "22", "--skip-build",
                                        "--trace", (dir / "trace.jsonl").string(), "--input",
                                        (dir / "in.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto all = ReadTrace(dir / "trace.jsonl");
  std::vector<nlohmann::json> powerups, rockets, mines, kills;
  int hurt = 0;
  for (const auto& e : all) {
    const std::string ev = e["event"];
    if (ev == "powerup") powerups.push_back(e);
    if (ev == "explosion" && e["kind"] == "rocket") rockets.push_back(e);
    if (ev == "mine") mines.push_back(e);
    if (ev == "zombie_killed") kills.push_back(e);
    // Only damage in the half second after the trigger at 12 s counts, so a zombie's blow at
    // another time does not fail the blast check.
    if (ev == "player_damaged" && e["t"].get<double>() > 12 && e["t"].get<double>() < 12.5) ++hurt;
    // Kills by explosion must pay nothing; a reward would also upset the balance worked out at the
    // end.
    if (ev == "points") ADD_FAILURE() << "no reward was earned: " << e.dump();
  }
  ASSERT_EQ(powerups.size(), 3u);
  EXPECT_EQ(powerups[0]["kind"], "terminator");
  EXPECT_TRUE(powerups[0]["ok"].get<bool>());
  EXPECT_FALSE(powerups[1]["ok"].get<bool>()) << "still running";
  EXPECT_EQ(powerups[2]["kind"], "grenade");
  EXPECT_FALSE(powerups[2]["ok"].get<bool>()) << "one is held from the start";
  ASSERT_EQ(rockets.size(), 1u);
  EXPECT_GE(rockets[0]["kills"].get<int>(), 1);
  // All kills of the run must be the rocket's own: one by the mine would carry the same cause but
  // break this count.
  EXPECT_EQ(static_cast<int>(kills.size()), rockets[0]["kills"].get<int>());
  for (const auto& k : kills) EXPECT_EQ(k["cause"], "explosion") << k.dump();
  EXPECT_EQ(hurt, 0) << "the blast never hurts the player";
  ASSERT_GE(mines.size(), 1u);
  EXPECT_TRUE(mines[0]["planted"].get<bool>());
  const int price = powerups[0]["price"].get<int>();
  const nlohmann::json saved = Get("CollectionData");
  // The terminator's price comes from the trace, so a new price needs no edit here, while the
  // mine's 10 is fixed. At a price of 300, say, 690 would be left.
  EXPECT_EQ(saved["collectedPoints"].get<int>(), 1000 - price - 10) << "the terminator and one mine";
}

// Unattended, the bot spends saved points on power-ups through their buttons and lobs its grenade
// into the crowd; what it buys is paid, and its grenade's kills give nothing.
TEST_F(ExtrasScenarioTest, TheBotBuysPowerUpsAndThrowsItsGrenadeUnattended) {
  // The balance is put in the save before the game starts, since a give_points line would show up
  // as a console event, which this test forbids.
  WriteFile("points.json", R"({"collectedPoints":2000,"setDataFirstTime":true,"waveCount":0})");
  RunOptions fromFile;
  fromFile.stdinFile = (dir / "points.json").string();
  const RunResult put =
      RunProcess(GATEHOLD_SAVE_EXE, {"--data-dir", (dir / "data").string(), "put", "CollectionData"}, fromFile);
  ASSERT_EQ(put.exitCode, 0) << put.output;
  const RunResult r = RunGame(Headless({"--scene", "2", "--bot", "--fps", "60", "--seed", "3", "--seconds", "60",
                                        "--skip-build", "--trace", (dir / "trace.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  int bought = 0, spent = 0, rewarded = 0, thrown = 0, blasts = 0;
  for (const auto& e : ReadTrace(dir / "trace.jsonl")) {
    const std::string ev = e["event"];
    if (ev == "console") ADD_FAILURE() << "nothing is typed: " << e.dump();
    // Refused purchases are traced too but cost nothing, so only those with ok set count towards
    // the sum.
    if (ev == "powerup" && e["ok"].get<bool>()) ++bought, spent += e["price"].get<int>();
    if (ev == "points") rewarded += e["delta"].get<int>();
    if (ev == "grenade_thrown") ++thrown;
    if (ev == "explosion" && e["kind"] == "grenade") ++blasts;
  }
  EXPECT_GE(bought, 2) << "2000 points go on power-ups";
  EXPECT_GE(thrown, 1);
  EXPECT_GE(blasts, 1) << "a grenade goes off 5 s after its throw";
  // A grenade thrown in the last 5 s may not have gone off when the run ends, so fewer blasts than
  // throws is fine, but more is not.
  EXPECT_LE(blasts, thrown);
  // With 900 spent and 150 earned, for example, 1250 must be saved.
  EXPECT_EQ(Get("CollectionData")["collectedPoints"].get<int>(), 2000 - spent + rewarded);
}

}  // namespace
}  // namespace gh::test
