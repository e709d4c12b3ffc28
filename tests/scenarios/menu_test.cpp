// The main menu in the real binary: where play leads with and without the "Tutorial" save file,
// the frame-rate choice kept between runs, the taps of its first second, and the bot getting
// through the menu screens unattended.
#include <string>
#include <vector>

#include "GameRun.h"

namespace gh::test {
namespace {

class MenuScenarioTest : public GameRunTest {
 protected:
  std::vector<nlohmann::json> Play(const std::string& script, const std::string& seconds,
                                   std::vector<std::string> extra = {}) {
    WriteFile("in.jsonl", script);
    std::vector<std::string> args = {"--seconds", seconds, "--input", (dir / "in.jsonl").string(), "--trace",
                                     (dir / "t.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = RunGame(Headless(args));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ReadTrace(dir / "t.jsonl");
  }
  static std::vector<int> Scenes(const std::vector<nlohmann::json>& all) {
    std::vector<int> out;
    for (const auto& e : Events(all, "scene_loaded")) out.push_back(e["index"].get<int>());
    return out;
  }
  void PutTutorial() {
    WriteFile("tutorial.json", "{\"tutorialCompleted\":true}");
    RunOptions o;
    o.stdinFile = (dir / "tutorial.json").string();
    RunResult r = RunProcess(GATEHOLD_SAVE_EXE, {"--data-dir", (dir / "data").string(), "put", "Tutorial"}, o);
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }
};

// No "Tutorial" file: play opens the shop a second after the press. With one: the game directly,
// which equips the saved pair.
TEST_F(MenuScenarioTest, PlayLeadsToTheShopOnAFirstRunAndIntoTheGameOnceTheTutorialIsDone) {
  for (const bool tutorial : {false, true}) {
    SCOPED_TRACE(tutorial ? "tutorial done" : "first run");
    if (tutorial) PutTutorial();
    auto all = Play("{\"t\":1.5,\"tap\":\"Canvas/Play\"}\n", "4");
    auto play = Events(all, "menu_play");
    ASSERT_EQ(play.size(), 1u);
    EXPECT_EQ(play[0]["tutorial"], tutorial);
    EXPECT_EQ(play[0]["scene"], tutorial ? 2 : 1);
    EXPECT_EQ(Scenes(all), (std::vector<int>{0, tutorial ? 2 : 1}));
    auto loaded = Events(all, "scene_loaded");
    EXPECT_NEAR(loaded.back()["t"].get<double>(), 2.5, 0.02) << "a second after the press";
    EXPECT_EQ(!Events(all, "weapon_equipped").empty(), tutorial);
  }
}

// The first launch stores 120; choosing 60 is what the next launch starts with.
TEST_F(MenuScenarioTest, TheFrameRateChoiceIsKeptBetweenRuns) {
  auto first = Play("{\"t\":1.2,\"tap\":\"Canvas/FrameRate\"}\n{\"t\":1.8,\"tap\":\"Canvas/FrameRatePanel/Fps60\"}\n", "2.5");
  auto rates = Events(first, "frame_rate");
  ASSERT_EQ(rates.size(), 2u);
  EXPECT_EQ(rates[0]["fps"], 120);
  EXPECT_EQ(rates[0]["stored"], true) << "created on the first launch";
  EXPECT_EQ(rates[1]["fps"], 60);
  EXPECT_EQ(rates[1]["stored"], true);
  EXPECT_NE(ReadText(dir / "config" / "prefs.json").find("60"), std::string::npos);

  auto second = Play("", "0.5");
  rates = Events(second, "frame_rate");
  ASSERT_EQ(rates.size(), 1u);
  EXPECT_EQ(rates[0]["fps"], 60);
  EXPECT_EQ(Events(second, "run_started")[0]["fps"], 120) << "the headless step stays the command line's";
}

// Taps and keys in the menu's first second do nothing; the same tap a moment later plays.
TEST_F(MenuScenarioTest, TheFirstSecondOfTheMenuIsDeaf) {
  auto all = Play("{\"t\":0.3,\"tap\":\"Canvas/Play\"}\n{\"t\":0.6,\"key\":\"return\",\"down\":true}\n"
                  "{\"t\":0.65,\"key\":\"return\",\"down\":false}\n{\"t\":0.9,\"tap\":\"Canvas/Backgrounds/Bg0\"}\n",
                  "2.5");
  EXPECT_TRUE(Events(all, "menu_play").empty());
  EXPECT_EQ(Events(all, "menu_background").size(), 1u) << "only the one it opened with";
  EXPECT_EQ(Scenes(all), (std::vector<int>{0}));
  auto later = Play("{\"t\":1.1,\"key\":\"return\",\"down\":true}\n{\"t\":1.15,\"key\":\"return\",\"down\":false}\n", "2.5");
  EXPECT_EQ(Events(later, "menu_play").size(), 1u);
}

// --bot gets from the main menu through the shop into a game on its own.
TEST_F(MenuScenarioTest, TheBotGetsThroughTheMenusUnattended) {
  auto all = Play("", "8", {"--bot"});
  EXPECT_EQ(Scenes(all), (std::vector<int>{0, 1, 2}));
  auto taps = Events(all, "bot_panel");
  ASSERT_GE(taps.size(), 2u);
  EXPECT_EQ(taps[0]["panel"], "main_menu");
  EXPECT_EQ(taps[0]["ok"], true);
  EXPECT_GE(taps[0]["t"].get<double>(), 1.01) << "not before the menu takes taps";
  EXPECT_FALSE(Events(all, "weapon_equipped").empty());
}

}  // namespace
}  // namespace gh::test
