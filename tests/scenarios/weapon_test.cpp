// The player's weapons in the arena, headless: a script that holds the trigger toward the gate
// kills zombies with real bullets, the console fills magazines and hands out weapons.
#include <string>
#include <vector>

#include "GameRun.h"

namespace gh::test {
namespace {

// Runs the whole game from a written input script and judges it only by the trace it leaves. A
// test writes in.jsonl with timed console lines and button changes, runs scene 2 with a fixed seed
// and frame rate, then counts trace events. The exit code is asserted before the trace is read, so
// a failed run shows its own output instead of confusing counts.
class WeaponScenarioTest : public GameRunTest {};

TEST_F(WeaponScenarioTest, HoldingTheTriggerTowardTheWaveKillsZombiesByShots) {
  // The player stands facing the gate; the trigger is held while the wave walks in, and
  // "ammo" refills the magazine instead of reloading.
  std::string script = R"({"t":0.1,"console":"god on"})"
                       "\n"
                       R"({"t":0.2,"console":"give_weapon 14"})"
                       "\n"
                       R"({"t":0.3,"console":"give_weapon 1.5"})"
                       "\n"
                       R"({"t":1.0,"button":0,"down":true})"
                       "\n";
  // Refills at 3, 5, ... 43 s, 21 in all. The trigger is never released, so the dry_fire count of
  // 0 below depends on this spacing.
  for (int t = 3; t < 45; t += 2) script += R"({"t":)" + std::to_string(t) + R"(,"console":"ammo"})" "\n";
  WriteFile("in.jsonl", script);
  RunResult r = RunGame(Headless({"--scene", "2", "--fps", "60", "--seed", "5", "--seconds", "45", "--trace",
                                  (dir / "trace.jsonl").string(), "--input", (dir / "in.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto all = ReadTrace(dir / "trace.jsonl");
  int shots = 0, dry = 0, bloodHits = 0, shotKills = 0, otherKills = 0;
  std::vector<bool> consoleOk;
  for (const auto& e : all) {
    const std::string ev = e["event"];
    if (ev == "shot") ++shots;
    if (ev == "dry_fire") ++dry;
    if (ev == "hit" && e["tag"] == "Blood") {
      ++bloodHits;
      // Both give_weapon commands are refused, so the blood must still come from the weapon
      // already in hand.
      EXPECT_EQ(e["weapon"], "Ranger") << e.dump();
    }
    if (ev == "zombie_killed") (e["cause"] == "shot" && e["weapon"] == "Ranger" ? shotKills : otherKills) += 1;
    // rfind from position 0 is a prefix test, so the "god on" and "ammo" lines are left out.
    if (ev == "console" && std::string(e["line"]).rfind("give_weapon", 0) == 0) consoleOk.push_back(e["ok"]);
  }
  EXPECT_EQ(consoleOk, (std::vector<bool>{false, false})) << "no weapon 14, and ids are whole numbers";
  EXPECT_GT(shots, 60) << "the magazine is filled again and again, never dry";
  EXPECT_EQ(dry, 0);
  EXPECT_GT(bloodHits, 10);
  EXPECT_GE(shotKills, 1);
  EXPECT_EQ(otherKills, 0);
}

TEST_F(WeaponScenarioTest, GiveWeaponTakesOutTheShotgunWhosePelletsSpendOneRoundEach) {
  // The trigger is released at 6.0 before the refill at 6.5, so no later shot can lower the count
  // that status reports at 6.6.
  const std::string script = R"({"t":0.5,"console":"give_weapon 2"})"
                             "\n"
                             R"({"t":2.0,"button":0,"down":true})"
                             "\n"
                             R"({"t":6.0,"button":0,"down":false})"
                             "\n"
                             R"({"t":6.5,"console":"ammo"})"
                             "\n"
                             R"({"t":6.6,"console":"status"})"
                             "\n";
  WriteFile("in.jsonl", script);
  RunResult r = RunGame(Headless({"--scene", "2", "--fps", "60", "--seed", "5", "--seconds", "7", "--trace",
                                  (dir / "trace.jsonl").string(), "--input", (dir / "in.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto all = ReadTrace(dir / "trace.jsonl");
  std::vector<int> ammoAfterShots;
  std::string equipped;
  int hits = 0;
  nlohmann::json status;
  for (const auto& e : all) {
    if (e["event"] == "weapon_equipped") equipped = e["weapon"];
    if (e["event"] == "shot" && e["weapon"] == "Thunder") ammoAfterShots.push_back(e["ammo"]);
    if (e["event"] == "hit" && e["weapon"] == "Thunder") ++hits;
    if (e["event"] == "status") status = e;
  }
  EXPECT_EQ(equipped, "Thunder");
  // With no shots the loop below would pass without checking anything, and one shot could not show
  // the count falling.
  ASSERT_GE(ammoAfterShots.size(), 2u);
  // A magazine of 8 reads 7, 6, 5 and so on. A reload in between would break the run too.
  for (std::size_t i = 0; i < ammoAfterShots.size(); ++i)
    EXPECT_EQ(ammoAfterShots[i], 7 - static_cast<int>(i)) << "one round per shot of eight pellets";
  const int shots = static_cast<int>(ammoAfterShots.size());
  // Three shots, for example, must give from 4 to 24 hits.
  EXPECT_GT(hits, shots) << "several pellets of each round strike the yard or the gate";
  EXPECT_LE(hits, 8 * shots);
  // Without a status event this is still JSON null, which equals neither value.
  EXPECT_EQ(status["weapon"], "Thunder");
  EXPECT_EQ(status["ammo"], 8) << "ammo filled the magazine";
}

}  // namespace
}  // namespace gh::test
