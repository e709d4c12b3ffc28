// --bot plays the arena unattended through the same inputs a person gives: it picks targets,
// fires, reloads, dies to the wave and presses "New game" on the death panel; with a seed the
// run replays to the same trace.
#include <string>
#include <vector>

#include "GameRun.h"

namespace gh::test {
namespace {

class BotScenarioTest : public GameRunTest {
 protected:
  std::vector<nlohmann::json> Play(const std::string& trace, double seconds) {
    // The tester, not the bot, wears the player down so the wave ends the game sooner.
    WriteFile("in.jsonl", "{\"t\":3,\"console\":\"hurt 85\"}\n");
    const RunResult r = RunGame(Headless({"--scene", "2", "--bot", "--seed", "3", "--seconds", std::to_string(seconds),
                                          "--trace", (dir / trace).string(), "--input", (dir / "in.jsonl").string()}));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ReadTrace(dir / trace);
  }
  static std::vector<nlohmann::json> Events(const std::vector<nlohmann::json>& all, const std::string& name) {
    std::vector<nlohmann::json> out;
    for (const auto& e : all)
      if (e["event"] == name) out.push_back(e);
    return out;
  }
};

TEST_F(BotScenarioTest, PlaysAGameThroughItsDeathIntoTheNextAndReplaysWithTheSeed) {
  const auto all = Play("a.jsonl", 40);
  ASSERT_FALSE(Events(all, "bot_target").empty());
  EXPECT_GT(Events(all, "shot").size(), 30u) << "a magazine and more";
  EXPECT_FALSE(Events(all, "reload_started").empty());
  EXPECT_EQ(Events(all, "console").size(), 1u) << "nothing typed on the bot's behalf";

  const auto died = Events(all, "player_died"), pressed = Events(all, "bot_panel"), loaded = Events(all, "scene_loaded");
  ASSERT_GE(died.size(), 1u) << "the wave wins";
  ASSERT_GE(pressed.size(), 1u);
  EXPECT_EQ(pressed[0]["button"], "NewGame");
  EXPECT_TRUE(pressed[0]["ok"].get<bool>());
  EXPECT_GE(pressed[0]["t"].get<double>(), died[0]["t"].get<double>() + 0.9) << "the panel is read first";
  ASSERT_GE(loaded.size(), 2u);
  EXPECT_EQ(loaded[1]["index"], 2) << "a new game in the arena";
  EXPECT_GE(Events(all, "wave_started").size(), 2u) << "the new game starts its first wave";

  // The same seed, the same game: every line alike but the first, which names its trace file.
  const auto again = Play("b.jsonl", 40);
  ASSERT_EQ(again.size(), all.size());
  for (std::size_t i = 1; i < all.size(); ++i) ASSERT_EQ(all[i], again[i]) << "line " << i + 1;
}

}  // namespace
}  // namespace gh::test
