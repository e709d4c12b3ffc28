// A player's first run in the real binary, headless, from a fresh data folder: the main menu,
// the shop with its tutorial and six taps on the hand, the game with the two weapons the
// tutorial bought; then the runs after it. Also the intro "Plane" and the way to the
// customisation screen.
#include <string>
#include <vector>

#include "GameRun.h"

namespace gh::test {
namespace {

class FirstRunTest : public GameRunTest {
 protected:
  std::vector<nlohmann::json> Run(const std::string& script, std::vector<std::string> extra) {
    WriteFile("in.jsonl", script);
    std::vector<std::string> args = {"--fps", "60", "--seed", "2", "--input", (dir / "in.jsonl").string(), "--trace",
                                     (dir / "trace.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = RunGame(Headless(args));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ReadTrace(dir / "trace.jsonl");
  }
  static std::vector<std::string> Scenes(const std::vector<nlohmann::json>& all) {
    std::vector<std::string> out;
    for (const auto& e : Events(all, "scene_loaded")) out.push_back(e["name"]);
    return out;
  }
  // Play on the menu at 1.5 s (the shop loads at 2.5 s), then `taps` taps on the hand half a
  // second apart from 4 s on.
  static std::string MenuThenHand(int taps) {
    std::string s = R"({"t":1.5,"tap":"Canvas/Play"})" "\n";
    for (int i = 0; i < taps; ++i)
      s += R"({"t":)" + std::to_string(4.0 + 0.5 * i) + R"(,"tap":"TutorialCanvas/Hand"})" "\n";
    return s;
  }
};

TEST_F(FirstRunTest, MenuShopTutorialSixTapsAndTheGameWithTheTwoBoughtWeapons) {
  // Taps on the shop itself are swallowed by the blocker; the wheel in the game brings up the
  // secondary.
  const auto all = Run(MenuThenHand(6) + R"({"t":3.8,"tap":"Canvas/Top/ArrowRight"})" "\n" R"({"t":10.5,"wheel":1})" "\n",
                       {"--scene", "0", "--seconds", "11.5"});
  EXPECT_EQ(Scenes(all), (std::vector<std::string>{"MainMenu", "Shop", "Game"}));
  std::vector<std::string> steps;
  for (const auto& e : Events(all, "tutorial_step")) steps.push_back(std::to_string(e["step"].get<int>()) + ":" + std::string(e["action"]));
  EXPECT_EQ(steps, (std::vector<std::string>{"0:wiped", "1:pick_primary", "2:buy_primary", "3:switch", "4:pick_secondary",
                                             "5:buy_secondary", "6:play"}));
  const auto purchases = Events(all, "purchase");
  ASSERT_EQ(purchases.size(), 2u);
  EXPECT_EQ(purchases[0]["what"], "weapon:Ranger");
  EXPECT_EQ(purchases[1]["what"], "weapon:Scout");
  std::vector<std::string> equipped;
  for (const auto& e : Events(all, "weapon_equipped")) equipped.push_back(std::string(e["weapon"]) + "@" + e["index"].dump());
  EXPECT_EQ(equipped, (std::vector<std::string>{"Ranger@0", "Scout@1"}));
  EXPECT_EQ(SaveTool({"get", "Tutorial"}).exitCode, 0) << "completion is saved";
  const RunResult points = SaveTool({"get", "CollectionData"});
  EXPECT_NE(points.output.find("\"collectedPoints\":29000"), std::string::npos) << points.output;

  // The next run: play goes straight into the game, and the shop wipes nothing any more.
  const auto next = Run(R"({"t":1.5,"tap":"Canvas/Play"})" "\n", {"--scene", "0", "--seconds", "4"});
  EXPECT_EQ(Scenes(next), (std::vector<std::string>{"MainMenu", "Game"}));
  const auto shop = Run("", {"--scene", "1", "--seconds", "1"});
  const auto start = Events(shop, "tutorial_step");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0]["action"], "skipped");
  EXPECT_EQ(SaveTool({"get", "WP"}).exitCode, 0);
}

TEST_F(FirstRunTest, AFirstRunLeftMidTutorialStartsOverFromNothing) {
  const auto first = Run(MenuThenHand(3), {"--scene", "0", "--seconds", "6"});
  ASSERT_EQ(Events(first, "tutorial_step").size(), 4u);
  ASSERT_EQ(SaveTool({"get", "WP"}).exitCode, 0) << "the primary was bought";
  const auto again = Run(MenuThenHand(1), {"--scene", "0", "--seconds", "5"});
  const auto steps = Events(again, "tutorial_step");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0]["action"], "wiped");
  EXPECT_EQ(steps[1]["action"], "pick_primary") << "from step one again";
  EXPECT_NE(SaveTool({"get", "WP"}).exitCode, 0) << "the earlier purchase is gone";
  const auto points = Events(again, "purchase");
  EXPECT_TRUE(points.empty());
}

TEST_F(FirstRunTest, TheIntroFliesOverTheArenaAndEndsInTheShop) {
  struct Case {
    const char* name;
    std::string script;
    double loadedBy;
  } cases[] = {{"watched", "", 8.5}, {"skipped", R"({"t":2.0,"tap":"Canvas/Skip"})" "\n", 3.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto all = Run(c.script, {"--scene", "Plane", "--seconds", "10"});
    ASSERT_EQ(Scenes(all), (std::vector<std::string>{"Plane", "Shop"}));
    const double at = Events(all, "scene_loaded")[1]["t"];
    EXPECT_LT(at, c.loadedBy);
    EXPECT_GT(at, c.loadedBy - 1.0) << "after the one-second fade";
  }
}

TEST_F(FirstRunTest, TheMenusLoadoutButtonOpensTheCustomisationScreen) {
  const auto all = Run(R"({"t":1.5,"tap":"Canvas/Loadout"})" "\n" R"({"t":4.0,"tap":"Canvas/Buttons/Menu"})" "\n",
                       {"--scene", "0", "--seconds", "7"});
  EXPECT_EQ(Scenes(all), (std::vector<std::string>{"MainMenu", "Customize", "MainMenu"}));
}

// --bot on the customisation screen: buys the weapon shown, fits an attachment, buys a secondary
// and plays; what it did is in the screen's own store.
TEST_F(FirstRunTest, TheBotBuysFitsAndPlaysOnTheCustomisationScreen) {
  const auto all = Run("", {"--scene", "Customize", "--bot", "--seconds", "7"});
  EXPECT_EQ(Scenes(all), (std::vector<std::string>{"Customize", "Game"}));
  const auto purchases = Events(all, "purchase");
  ASSERT_EQ(purchases.size(), 2u);
  int spent = 0;
  for (const auto& p : purchases) {
    EXPECT_EQ(p["ok"], true);
    EXPECT_GE(p["price"].get<int>(), 250);
    EXPECT_LE(p["price"].get<int>(), 859);
    spent += p["price"].get<int>();
  }
  for (const auto& e : Events(all, "bot_panel")) EXPECT_EQ(e["ok"], true) << e.dump();
  const RunResult selection = SaveTool({"get", "WeaponSelection"});
  EXPECT_NE(selection.output.find("\"primaryWeaponID\":0"), std::string::npos) << selection.output;
  EXPECT_NE(selection.output.find("\"secondaryWeaponID\":8"), std::string::npos) << selection.output;
  const RunResult fitted = SaveTool({"get", "WeaponData0"});
  EXPECT_EQ(fitted.output.find("\"scopeID\":-99"), std::string::npos) << "a scope fitted: " << fitted.output;
  const RunResult points = SaveTool({"get", "CollectionData"});
  EXPECT_NE(points.output.find("\"collectedPoints\":" + std::to_string(32000 - spent)), std::string::npos) << points.output;
  EXPECT_NE(SaveTool({"get", "WP"}).exitCode, 0) << "the shop's loadout is not this screen's";
}

}  // namespace
}  // namespace gh::test
