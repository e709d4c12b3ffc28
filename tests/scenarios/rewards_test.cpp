// Kill rewards in a whole game: the bot plays from wave 1 with a saved loadout, answers the
// level-up panels itself, and the save files end up holding what the trace reports.
#include <map>
#include <string>
#include <vector>

#include "GameRun.h"

namespace gh::test {
namespace {

std::string WeaponRecord(int id, int damage, int attackSpeed) {
  return R"({"weaponID":)" + std::to_string(id) +
         R"(,"scopeID":-99,"gripID":-99,"muzzleID":-99,"skinID":-99,"laserID":-99,"damage":)" + std::to_string(damage) +
         R"(,"recoil":3,"attackSpeed":)" + std::to_string(attackSpeed) +
         R"(,"reloadTime":1.0,"weaponXP":0,"weaponLevel":1,"isWeaponUnlocked":true,"level10":-99,"level20":-99,)"
         R"("level30":-99,"level40":-99,"level50":-99,"scopesSection":false,"gripSection":false,"muzzleSection":false,)"
         R"("laserSection":false})";
}

class RewardsScenarioTest : public GameRunTest {
 protected:
  void Put(const std::string& name, const std::string& json) {
    const RunResult r = SaveTool({"put", name}, json);
    ASSERT_EQ(r.exitCode, 0) << name << ": " << r.output;
  }
  nlohmann::json Get(const std::string& name) {
    const RunResult r = SaveTool({"get", name});
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.output;
    return nlohmann::json::parse(r.output, nullptr, false);
  }
};

// The Ranger (id 0) and the Scout (id 8) carried at level 1, 1000 points saved. Every reward
// must come from the bot's own shots: nothing is typed.
TEST_F(RewardsScenarioTest, TheBotsGameSavesTheExperienceAndPointsTheTraceReports) {
  Put("WP", R"({"primaryWeaponID":0,"secondaryWeaponID":0})");
  Put("WS", R"({"primaryWeaponID":0,"secondaryWeaponID":8})");
  Put("CollectionData", R"({"collectedPoints":1000,"setDataFirstTime":true,"waveCount":0})");
  Put("BundleCollection", R"({"weaponData":[)" + WeaponRecord(0, 40, 600) + "," + WeaponRecord(8, 30, 400) + "]}");

  const auto trace = dir / "trace.jsonl";
  const RunResult r = RunGame(Headless({"--scene", "2", "--bot", "--fps", "60", "--seed", "3", "--seconds", "330",
                                        "--trace", trace.string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto all = ReadTrace(trace);

  int kills = 0, rewarded = 0, lastTotal = 1000, answered = 0, maxWave = 0, spent = 0;
  std::map<std::string, nlohmann::json> lastXp;  // by weapon name
  std::vector<nlohmann::json> panels, tiers;    // level-ups that open a panel; tiers chosen
  const double end = all.back()["t"].get<double>();
  for (const auto& e : all) {
    const std::string ev = e["event"];
    if (ev == "console") ADD_FAILURE() << "nothing is typed: " << e.dump();
    // Grenades the bot throws kill too, for nothing; the power-ups it buys take their price.
    if (ev == "zombie_killed") {
      if (e["cause"] == "shot") ++kills;
      else EXPECT_EQ(e["cause"], "explosion") << e.dump();
    }
    if (ev == "powerup" && e["ok"].get<bool>()) {
      spent += e["price"].get<int>();
      lastTotal -= e["price"].get<int>();
    }
    if (ev == "points") {
      ++rewarded;
      EXPECT_EQ(e["delta"], 50);
      EXPECT_EQ(e["total"].get<int>(), lastTotal + 50);
      lastTotal = e["total"];
    }
    if (ev == "xp") lastXp[e["weapon"]] = e;
    if (ev == "level_up" && e["panel"] != "") panels.push_back(e);
    if (ev == "tier_chosen") tiers.push_back(e);
    if (ev == "bot_panel" && e["panel"] == "LevelPanel") {
      EXPECT_TRUE(e["ok"].get<bool>()) << e.dump();
      ++answered;
    }
    if (ev == "wave_started") maxWave = std::max(maxWave, e["wave"].get<int>());
  }
  ASSERT_GE(kills, 8) << "the bot fights";
  EXPECT_LE(rewarded, kills) << "a kill while a reward is being settled gives nothing";
  EXPECT_GE(rewarded, kills * 3 / 4);
  // Every panel opened with time to read it was answered (one opened in the last moments may be
  // left showing when the run ends).
  int readable = 0;
  for (const auto& p : panels) readable += p["t"].get<double>() < end - 1.5 ? 1 : 0;
  ASSERT_GE(readable, 1) << "the scopes notice at level 5 at least";
  EXPECT_GE(answered, readable);
  EXPECT_LE(answered, static_cast<int>(panels.size()));
  EXPECT_GE(maxWave, 5) << "the game went on past the panels, into the fifth wave";

  const nlohmann::json points = Get("CollectionData");
  EXPECT_EQ(points["collectedPoints"].get<int>(), 1000 + 50 * rewarded - spent);

  const nlohmann::json bundle = Get("BundleCollection");
  ASSERT_TRUE(bundle["weaponData"].is_array()) << bundle.dump();
  const std::map<std::string, int> ids = {{"Ranger", 0}, {"Scout", 8}};
  ASSERT_TRUE(lastXp.count("Ranger")) << "the primary earned experience";
  for (const auto& [name, xp] : lastXp) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ids.count(name));
    nlohmann::json record;
    for (const auto& w : bundle["weaponData"])
      if (w["weaponID"] == ids.at(name)) record = w;
    ASSERT_FALSE(record.is_null());
    EXPECT_EQ(record["weaponXP"], xp["xp"]);
    EXPECT_EQ(record["weaponLevel"], xp["level"]);
  }
  nlohmann::json ranger;
  for (const auto& w : bundle["weaponData"])
    if (w["weaponID"] == 0) ranger = w;
  EXPECT_GE(ranger["weaponLevel"].get<int>(), 5);
  EXPECT_TRUE(ranger["scopesSection"].get<bool>());
  for (const auto& t : tiers) {
    SCOPED_TRACE(t.dump());
    EXPECT_EQ(t["tier"], 3) << "the bot takes the damage tier";
    if (t["weapon"] == "Ranger") {
      EXPECT_EQ(ranger["level" + std::to_string(t["level"].get<int>())], t["tier"]);
    }
  }
}

// The panel answered by hand: the tier buttons by their keys, a notice by a tap on its layer.
// The game waits meanwhile: the first wave, due 5 s of game time after the scene, comes late.
TEST_F(RewardsScenarioTest, APlayerAnswersThePanelByKeyAndByTapWhileTheGameWaits) {
  Put("WP", R"({"primaryWeaponID":0,"secondaryWeaponID":0})");
  std::string ranger = WeaponRecord(0, 40, 600);
  ranger.replace(ranger.find(R"("weaponLevel":1)"), 15, R"("weaponLevel":9)");
  Put("BundleCollection", R"({"weaponData":[)" + ranger + "]}");
  // 2430 takes level 9 to 10; 21900 = 3000 + 3630 + 4320 + 5070 + 5880 takes 10 to 15.
  WriteFile("in.jsonl", R"({"t":1.0,"console":"give_xp 2430"})"
                        "\n"
                        R"({"t":1.5,"console":"give_xp 5"})"
                        "\n"
                        R"({"t":2.0,"key":"2","down":true})"
                        "\n"
                        R"({"t":2.1,"key":"2","down":false})"
                        "\n"
                        R"({"t":2.5,"console":"give_xp 21900"})"
                        "\n"
                        R"({"t":3.5,"tap":"Canvas/LevelPanel/TapToPlay"})"
                        "\n");
  const auto trace = dir / "trace.jsonl";
  const RunResult r = RunGame(Headless({"--scene", "2", "--fps", "60", "--seed", "3", "--seconds", "8", "--trace",
                                        trace.string(), "--input", (dir / "in.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::vector<bool> consoleOk;
  std::vector<std::string> panels;
  nlohmann::json tier, wave;
  for (const auto& e : ReadTrace(trace)) {
    if (e["event"] == "console") consoleOk.push_back(e["ok"]);
    if (e["event"] == "level_up" && e["panel"] != "") panels.push_back(std::to_string(e["level"].get<int>()) + " " + e["panel"].get<std::string>());
    if (e["event"] == "tier_chosen") tier = e;
    if (e["event"] == "wave_started" && wave.is_null()) wave = e;
  }
  EXPECT_EQ(consoleOk, (std::vector<bool>{true, false, true})) << "no experience while the panel waits";
  EXPECT_EQ(panels, (std::vector<std::string>{"10 tier", "15 muzzles"}));
  ASSERT_FALSE(tier.is_null());
  EXPECT_EQ(tier["tier"], 2);
  EXPECT_EQ(tier["level"], 10);
  EXPECT_NEAR(tier["t"].get<double>(), 2.0, 0.05);
  ASSERT_FALSE(wave.is_null()) << "time runs again after the tap";
  EXPECT_GT(wave["t"].get<double>(), 5.0 + 0.9 + 0.9) << "frozen from 1.05 to 2.0 and from 2.55 to 3.5";

  const nlohmann::json bundle = Get("BundleCollection");
  ASSERT_TRUE(bundle["weaponData"].is_array()) << bundle.dump();
  const nlohmann::json& saved = bundle["weaponData"][0];
  EXPECT_EQ(saved["weaponLevel"], 15);
  EXPECT_EQ(saved["weaponXP"], 0);
  EXPECT_EQ(saved["level10"], 2);
  EXPECT_TRUE(saved["muzzleSection"].get<bool>());
  EXPECT_FALSE(saved["scopesSection"].get<bool>());
}

}  // namespace
}  // namespace gh::test
