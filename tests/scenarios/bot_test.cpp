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

  // The same seed, the same game: every line alike but the first, which names its trace file,
  // and the wall-clock time of the navmesh rebuilds.
  const auto again = Play("b.jsonl", 40);
  ASSERT_EQ(again.size(), all.size());
  auto timeless = [](nlohmann::json e) {
    if (e["event"] == "navmesh_rebuilt") e.erase("ms");
    return e;
  };
  for (std::size_t i = 1; i < all.size(); ++i) ASSERT_EQ(timeless(all[i]), timeless(again[i])) << "line " << i + 1;
}

// Its own aim alone: the first wave's zombies fall to shots of the held weapon, the near ones
// mostly to the head, and nothing is typed for it.
TEST_F(BotScenarioTest, KillsWithRealShotsAloneAimingForTheHead) {
  for (const char* seed : {"1", "5"}) {
    SCOPED_TRACE(std::string("seed ") + seed);
    const auto trace = dir / (std::string("shots") + seed + ".jsonl");
    const RunResult r = RunGame(Headless({"--scene", "2", "--bot", "--seed", seed, "--seconds", "30", "--trace", trace.string()}));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto all = ReadTrace(trace);
    EXPECT_TRUE(Events(all, "console").empty());
    const auto kills = Events(all, "zombie_killed");
    EXPECT_GE(kills.size(), 3u) << "focused fire fells a zombie every few seconds";
    for (const auto& k : kills) EXPECT_EQ(k["cause"], "shot") << k.dump();
    std::size_t zombie = 0, head = 0;
    for (const auto& h : Events(all, "hit"))
      if (h["tag"] == "Blood") ++zombie, head += h["head"].get<bool>() ? 1 : 0;
    EXPECT_GT(head * 2, zombie) << head << " of " << zombie << " zombie hits in the head";
  }
}

}  // namespace
}  // namespace gh::test
