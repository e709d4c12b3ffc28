// The shop in the real game binary, headless: from the main menu through the shop into the game
// with the loadout bought there, by the bot and by taps a person makes; and past the shop once
// the tutorial is done.
#include <string>
#include <vector>

#include "GameRun.h"

namespace gh::test {
namespace {

// Runs the game from the menu or the shop and checks that what is bought there is what the arena
// hands the player. Run starts the binary with a fixed frame rate and seed and returns its trace;
// Scenes reduces that trace to the order of scenes loaded. The tests compare purchase, selection
// and equip events with one another, then read the save files through SaveTool to see that the
// choice and the points were stored. A "Tutorial" file has to be put before Run, as the menu's
// route depends on it.
class ShopScenarioTest : public GameRunTest {
 protected:
  std::vector<nlohmann::json> Run(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--fps", "60", "--seed", "4", "--trace", (dir / "trace.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = RunGame(Headless(args));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ReadTrace(dir / "trace.jsonl");
  }
  // The whole list is compared, so a scene loaded twice or out of order fails as surely as a
  // missing one.
  static std::vector<int> Scenes(const std::vector<nlohmann::json>& all) {
    std::vector<int> out;
    for (const auto& e : Events(all, "scene_loaded")) out.push_back(e["index"]);
    return out;
  }
};

TEST_F(ShopScenarioTest, TheBotGoesFromTheMenuThroughTheShopAndPlaysWithWhatItBought) {
  const auto all = Run({"--scene", "0", "--bot", "--seconds", "14"});
  EXPECT_EQ(Scenes(all), (std::vector<int>{0, 1, 2})) << "no tutorial file: the shop comes first";
  // One purchase for each slot. Which weapons the bot picks is left open; the checks below only
  // ask that the events, the game and the save agree.
  const auto purchases = Events(all, "purchase");
  ASSERT_EQ(purchases.size(), 2u);
  for (const auto& p : purchases) EXPECT_EQ(p["ok"], true) << p.dump();
  const auto picks = Events(all, "selection");
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0]["slot"], "primary");
  EXPECT_EQ(picks[1]["slot"], "secondary");
  const auto equipped = Events(all, "weapon_equipped");
  ASSERT_FALSE(equipped.empty());
  // A purchase names its goods with a "weapon:" prefix while the equip event has the bare name, so
  // the prefix is added before comparing.
  const std::string bought = purchases[0]["what"];
  EXPECT_EQ("weapon:" + std::string(equipped[0]["weapon"]), bought) << "the game holds the bought primary";
  EXPECT_EQ(equipped[0]["index"], 0);
  const RunResult wp = SaveTool({"get", "WP"});
  EXPECT_NE(wp.output.find("\"primaryWeaponID\":" + std::to_string(picks[0]["id"].get<int>())), std::string::npos)
      << wp.output;
}

TEST_F(ShopScenarioTest, TappedPurchasesBecomeTheGamesPrimaryAndSecondary) {
  // A person's taps past the tutorial: Ranger, buy, the arrow to the secondary list, Scout, buy,
  // play; in the game the wheel brings up the secondary.
  ASSERT_EQ(SaveTool({"put", "Tutorial"}, R"({"tutorialCompleted":true})").exitCode, 0);
  // Script time in seconds and the object to tap. The order matters: a weapon is picked before
  // Buy, and the arrow comes between the two purchases so that the second goes to the secondary
  // slot.
  const char* taps[][2] = {{"1.5", "Canvas/Scroll/Weapons/Ranger"}, {"1.8", "Canvas/Buttons/Buy"},
                           {"2.1", "Canvas/Top/ArrowRight"},       {"2.4", "Canvas/Scroll/Weapons/Scout"},
                           {"2.7", "Canvas/Buttons/Buy"},          {"3.0", "Canvas/Buttons/Play"}};
  std::string script;
  for (const auto& t : taps) script += std::string(R"({"t":)") + t[0] + R"(,"tap":")" + t[1] + "\"}\n";
  // Five seconds after the tap on Play, by when the arena must be loaded, and two before the run
  // ends.
  script += R"({"t":8.0,"wheel":1})" "\n";
  WriteFile("in.jsonl", script);
  const auto all = Run({"--scene", "1", "--seconds", "10", "--input", (dir / "in.jsonl").string()});
  EXPECT_EQ(Scenes(all), (std::vector<int>{1, 2}));
  const auto purchases = Events(all, "purchase");
  ASSERT_EQ(purchases.size(), 2u);
  EXPECT_EQ(purchases[0]["what"], "weapon:Ranger");
  EXPECT_EQ(purchases[0]["price"], 1600);
  EXPECT_EQ(purchases[1]["what"], "weapon:Scout");
  const auto picks = Events(all, "selection");
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0]["id"], 0);
  EXPECT_EQ(picks[1]["slot"], "secondary");
  EXPECT_EQ(picks[1]["id"], 8);
  // Name and slot index in one string, so a right weapon in the wrong slot fails too.
  std::vector<std::string> equipped;
  for (const auto& e : Events(all, "weapon_equipped")) equipped.push_back(std::string(e["weapon"]) + "@" + e["index"].dump());
  EXPECT_EQ(equipped, (std::vector<std::string>{"Ranger@0", "Scout@1"}));
  // No points are put beforehand, so the sum starts from the 32000 the game itself gives.
  const RunResult points = SaveTool({"get", "CollectionData"});
  EXPECT_NE(points.output.find("\"collectedPoints\":29000"), std::string::npos) << "32000 - 1600 - 1400: " << points.output;
}

// The same bot and starting scene as in the first test; the saved file alone makes it skip scene 1
// and buy nothing.
TEST_F(ShopScenarioTest, WithTheTutorialDoneTheMenuGoesStraightToTheGame) {
  ASSERT_EQ(SaveTool({"put", "Tutorial"}, R"({"tutorialCompleted":true})").exitCode, 0);
  const auto all = Run({"--scene", "0", "--bot", "--seconds", "6"});
  EXPECT_EQ(Scenes(all), (std::vector<int>{0, 2}));
  EXPECT_TRUE(Events(all, "purchase").empty());
}

}  // namespace
}  // namespace gh::test
