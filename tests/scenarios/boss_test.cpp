// The boss phase played by --bot in the real binary: from a saved wave 10 the bot clears the
// wave, the boss wakes, the bot taps the briefing's continue button, shoots crystals while the
// boss attacks, the phase ends (crystals gone or the countdown out) and wave 11 starts with the
// crystal bonus of the crystals left standing.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "GameRun.h"

namespace gh::test {
namespace {

class BossScenarioTest : public GameRunTest {
 protected:
  static std::vector<nlohmann::json> Steps(const std::vector<nlohmann::json>& all, const std::string& step) {
    std::vector<nlohmann::json> out;
    for (const auto& e : Events(all, "boss_phase"))
      if (e["step"] == step) out.push_back(e);
    return out;
  }
};

// Any seed the bot lives through must pass: nothing below depends on how the fight went.
class BossSeedTest : public BossScenarioTest, public ::testing::WithParamInterface<int> {};

TEST_P(BossSeedTest, TheBotFightsTheBossAndTheNextWaveCarriesTheCrystalBonus) {
  // A previous game reached wave 10: the build phase, then wave 10 with its boss zombie.
  const RunResult put =
      SaveTool({"put", "CollectionData"}, "{\"collectedPoints\":0,\"setDataFirstTime\":true,\"waveCount\":10}");
  ASSERT_EQ(put.exitCode, 0) << put.output;
  buildPhase = true;  // the builder runs the boss countdown
  WriteFile("in.jsonl", "");
  // Wave 10 and the boss's 120 + 20 s take about 300 s; the run leaves room for a slow wave 10.
  const RunResult r = RunGame(Headless({"--scene", "2", "--bot", "--seed", std::to_string(GetParam()), "--fps", "60",
                                        "--seconds", "340",
                                        "--input", (dir / "in.jsonl").string(), "--trace", (dir / "t.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto all = ReadTrace(dir / "t.jsonl");
  EXPECT_TRUE(Events(all, "console").empty()) << "nothing typed";

  const auto waves = Events(all, "wave_started");
  ASSERT_GE(waves.size(), 2u);
  for (const auto& d : Events(all, "player_died"))
    EXPECT_GT(d["t"].get<double>(), waves[1]["t"].get<double>()) << "the bot lived through the boss";
  EXPECT_EQ(waves[0]["wave"], 10);
  EXPECT_GT(waves[0]["boss_health"].get<int>(), 0) << "a boss zombie joins wave 10";
  const auto wake = Events(all, "boss_wake");
  ASSERT_EQ(wake.size(), 1u);
  EXPECT_EQ(wake[0]["wave"], 10);
  // Woken as the last of wave 10 is counted.
  double lastCount = 0;
  for (const auto& e : Events(all, "zombie_counted"))
    if (e["t"].get<double>() <= wake[0]["t"].get<double>()) lastCount = e["t"].get<double>();
  EXPECT_NEAR(wake[0]["t"].get<double>(), lastCount, 0.05);

  // Rise, scream, briefing, the tap, the attack cycles.
  for (const char* step : {"wake", "rise", "scream", "briefing", "continue", "wind_up", "attack", "leave"})
    EXPECT_FALSE(Steps(all, step).empty()) << step;
  const auto briefing = Steps(all, "briefing"), go = Steps(all, "continue");
  ASSERT_FALSE(briefing.empty());
  ASSERT_FALSE(go.empty());
  EXPECT_NEAR(go[0]["t"].get<double>() - briefing[0]["t"].get<double>(), 1.0, 0.05) << "read for a moment, then tapped";
  bool tapped = false;
  for (const auto& p : Events(all, "bot_panel"))
    if (p["panel"] == "BossBriefing" && p["button"] == "Continue" && p["ok"] == true) tapped = true;
  EXPECT_TRUE(tapped) << "the briefing was continued by a tap";
  // Nothing the game decides happens while it is frozen.
  for (const auto& e : all) {
    const double t = e["t"].get<double>();
    if (t > briefing[0]["t"].get<double>() + 1e-6 && t < go[0]["t"].get<double>() - 1e-6) {
      EXPECT_TRUE(e["event"] == "bot_panel") << e.dump();
    }
  }

  // Shot crystals, and the phase's end: all of them down, or the countdown out.
  int shot = 0;
  for (const auto& e : Events(all, "crystal_destroyed"))
    if (e["cause"] == "shot") ++shot;
  EXPECT_GE(shot, 1) << "the bot broke at least one crystal";
  const int standing = 5 - shot;
  const auto leave = Steps(all, "leave");
  ASSERT_EQ(leave.size(), 1u);
  EXPECT_EQ(leave[0]["timed_out"].get<bool>(), standing > 0);

  // Wave 11 after the countdown's last 20 s, with 20 % more health per crystal left standing.
  const auto next = waves[1];
  EXPECT_EQ(next["wave"], 11);
  const float base = 574;  // trunc(11 * 0.1 * 22) + 550
  const int expected = static_cast<int>(base + (base / 100.0f) * static_cast<float>(standing * 20));
  EXPECT_EQ(next["health"].get<int>(), expected) << standing << " crystals standing";
  double nextWave = 0;
  for (const auto& c : Events(all, "boss_countdown"))
    if (c["stage"] == "next_wave") nextWave = c["t"].get<double>();
  EXPECT_DOUBLE_EQ(next["t"].get<double>(), nextWave);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BossSeedTest, ::testing::Values(7, 11));

// The bot plays the attacks as a player would: woken straight away (the zombies killed from the
// console as they come), it continues the briefing itself and goes through a run of attack
// cycles of every kind without a beam or a meteor touching it, breaking crystals as it goes.
TEST_F(BossScenarioTest, TheBotKeepsClearOfEveryAttack) {
  std::string script = R"({"t":1.0,"console":"wake_boss"})" "\n";
  // Zombies are fought before the boss: each one goes the moment it comes.
  for (int i = 0; i < 560; ++i) script += "{\"t\":" + std::to_string(0.5 + i * 0.25) + ",\"console\":\"kill_all\"}\n";
  WriteFile("in.jsonl", script);
  const RunResult r = RunGame(Headless({"--scene", "2", "--bot", "--seed", "4", "--fps", "60", "--seconds", "120",
                                        "--input", (dir / "in.jsonl").string(), "--trace", (dir / "t.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto all = ReadTrace(dir / "t.jsonl");
  ASSERT_EQ(Steps(all, "continue").size(), 1u) << "the bot continued the briefing";
  std::set<int> kinds;
  for (const auto& e : Steps(all, "attack")) kinds.insert(e["attack"].get<int>());
  EXPECT_GE(kinds.size(), 4u) << "most kinds of attack came";
  for (const auto& d : Events(all, "player_damaged"))
    EXPECT_EQ(d["source"], "zombie") << d.dump();
  int shot = 0;
  for (const auto& e : Events(all, "crystal_destroyed"))
    if (e["cause"] == "shot") ++shot;
  EXPECT_GE(shot, 2);
}

// Without a builder (--skip-build) the level runs the boss countdown: the phase ends on its
// last crystal (the final 20 s at once) or when the 120 s are out, and the next wave follows.
TEST_F(BossScenarioTest, WithoutABuilderTheLevelRunsTheBossCountdown) {
  struct Case {
    const char* name;
    bool breakAll;  // every crystal broken from the console just after the briefing
  };
  for (const Case c : {Case{"crystals broken", true}, Case{"time out", false}}) {
    SCOPED_TRACE(c.name);
    // The briefing's button is tapped from the console as soon as it is up (earlier taps fail).
    std::string script = R"({"t":0.5,"console":"god on"})"
                         "\n"
                         R"({"t":1.0,"console":"wake_boss"})"
                         "\n";
    for (int i = 0; i < 40; ++i) script += "{\"t\":" + std::to_string(4 + i * 0.5) + ",\"console\":\"continue\"}\n";
    if (c.breakAll) script += R"({"t":30,"console":"crystals 0"})" "\n";
    WriteFile("in.jsonl", script);
    const RunResult r = RunGame(Headless({"--scene", "2", "--seed", "3", "--fps", "60", "--seconds", c.breakAll ? "70" : "170",
                                          "--input", (dir / "in.jsonl").string(), "--trace", (dir / "t.jsonl").string()}));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto all = ReadTrace(dir / "t.jsonl");
    ASSERT_TRUE(Events(all, "player_died").empty());
    const auto briefing = Steps(all, "briefing"), go = Steps(all, "continue"), leave = Steps(all, "leave");
    ASSERT_EQ(briefing.size(), 1u);
    ASSERT_EQ(go.size(), 1u);
    ASSERT_EQ(leave.size(), 1u);
    EXPECT_EQ(leave[0]["timed_out"].get<bool>(), !c.breakAll);

    std::vector<std::string> stages;
    double started = 0, timeUp = 0, nextWave = 0;
    for (const auto& e : Events(all, "boss_countdown")) {
      stages.push_back(e["stage"]);
      const double t = e["t"].get<double>();
      if (e["stage"] == "started") started = t;
      if (e["stage"] == "time_up") timeUp = t;
      if (e["stage"] == "next_wave") nextWave = t;
    }
    const std::vector<std::string> want =
        c.breakAll ? std::vector<std::string>{"started", "next_wave"} : std::vector<std::string>{"started", "time_up", "next_wave"};
    EXPECT_EQ(stages, want);
    if (c.breakAll) {
      double lastBroken = 0;
      for (const auto& e : Events(all, "crystal_destroyed")) lastBroken = e["t"].get<double>();
      EXPECT_NEAR(leave[0]["t"].get<double>(), lastBroken, 0.05) << "the last crystal ends the phase at once";
      // The countdown is cut to its final 20 s once the boss has gone (7 s of leaving).
      EXPECT_NEAR(nextWave - lastBroken, 27.0, 0.1);
      EXPECT_LT(nextWave - started, 100.0) << "long before the 120 s";
    } else {
      // 120 s of game time: the frozen briefing does not count.
      const double frozen = go[0]["t"].get<double>() - briefing[0]["t"].get<double>();
      EXPECT_NEAR(timeUp - started - frozen, 120.0, 0.1);
      EXPECT_NEAR(nextWave - timeUp, 20.0, 0.1);
      EXPECT_NEAR(leave[0]["t"].get<double>(), timeUp, 0.05) << "time up sends the boss away";
    }
    // The next wave starts as the countdown ends.
    bool waveAtEnd = false;
    for (const auto& w : Events(all, "wave_started"))
      if (std::fabs(w["t"].get<double>() - nextWave) < 1e-6) waveAtEnd = true;
    EXPECT_TRUE(waveAtEnd);
  }
}

}  // namespace
}  // namespace gh::test
