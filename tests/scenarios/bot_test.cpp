// --bot plays the arena unattended through the same inputs a person gives: it picks targets,
// fires, reloads, and once the game is lost presses "New game" on the death panel; with a seed the
// run replays to the same trace.
#include <string>
#include <vector>

#include "GameRun.h"

namespace gh::test {
namespace {

class BotScenarioTest : public GameRunTest {
 protected:
  std::vector<nlohmann::json> Play(const std::string& trace, double seconds) {
    // Each run starts from no saves: the points of the kills are saved, and a replay must start
    // where the first run did.
    std::filesystem::remove_all(dir / "data");
    // The tester, not the bot, ends the game (kiting, the bot is seldom caught in the first wave).
    WriteFile("in.jsonl", "{\"t\":3,\"console\":\"hurt 85\"}\n{\"t\":20,\"console\":\"hurt 15\"}\n");
    const RunResult r = RunGame(Headless({"--scene", "2", "--bot", "--seed", "3", "--seconds", std::to_string(seconds),
                                          "--trace", (dir / trace).string(), "--input", (dir / "in.jsonl").string()}));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ReadTrace(dir / trace);
  }
};

TEST_F(BotScenarioTest, PlaysAGameThroughItsDeathIntoTheNextAndReplaysWithTheSeed) {
  const auto all = Play("a.jsonl", 40);
  ASSERT_FALSE(Events(all, "bot_target").empty());
  EXPECT_GT(Events(all, "shot").size(), 30u) << "a magazine and more";
  EXPECT_FALSE(Events(all, "reload_started").empty());
  EXPECT_EQ(Events(all, "console").size(), 2u) << "nothing typed on the bot's behalf";

  const auto died = Events(all, "player_died"), pressed = Events(all, "bot_panel"), loaded = Events(all, "scene_loaded");
  ASSERT_GE(died.size(), 1u);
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

// A kill by the bot's own play: a shot, or the blast of a grenade it threw before.
void ExpectItsOwn(const std::vector<nlohmann::json>& all, const nlohmann::json& kill) {
  if (kill["cause"] == "shot") return;
  EXPECT_EQ(kill["cause"], "explosion") << kill.dump();
  bool thrown = false;
  for (const auto& e : all)
    if (e["event"] == "grenade_thrown" && e["t"].get<double>() <= kill["t"].get<double>()) thrown = true;
  EXPECT_TRUE(thrown) << "a blast with no grenade thrown: " << kill.dump();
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
    std::size_t shotKills = 0;
    for (const auto& k : kills) {
      shotKills += k["cause"] == "shot" ? 1 : 0;
      ExpectItsOwn(all, k);
    }
    EXPECT_GE(shotKills, 3u) << "focused fire fells a zombie every few seconds";
    std::size_t zombie = 0, head = 0;
    for (const auto& h : Events(all, "hit"))
      if (h["tag"] == "Blood") ++zombie, head += h["head"].get<bool>() ? 1 : 0;
    EXPECT_GT(head * 2, zombie) << head << " of " << zombie << " zombie hits in the head";
  }
}

// The first three waves, 12 zombies of 550 health each, cleared by the bot's own play: no kill
// but by a shot or its own grenade, nothing typed, no death, and the fourth wave reached. One seed a case, so the
// two long runs go side by side.
class BotClearsWavesTest : public BotScenarioTest {
 protected:
  void ReachesTheFourthWaveWithRealShotsAlone(const char* seed);
};

void BotClearsWavesTest::ReachesTheFourthWaveWithRealShotsAlone(const char* seed) {
  const auto trace = dir / "waves.jsonl";
  const RunResult r =
      RunGame(Headless({"--scene", "2", "--bot", "--seed", seed, "--seconds", "175", "--trace", trace.string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto all = ReadTrace(trace);
  EXPECT_TRUE(Events(all, "console").empty());
  EXPECT_TRUE(Events(all, "player_died").empty());

  std::vector<int> waves;
  for (const auto& w : Events(all, "wave_started")) waves.push_back(w["wave"].get<int>());
  ASSERT_GE(waves.size(), 4u) << "waves started: " << waves.size();
  EXPECT_EQ(waves[0], 1);
  EXPECT_EQ(waves[3], 4);
  double fourth = 0;
  for (const auto& w : Events(all, "wave_started"))
    if (w["wave"] == 4) fourth = w["t"].get<double>();

  std::size_t kills = 0;
  for (const auto& k : Events(all, "zombie_killed")) {
    if (k["t"].get<double>() > fourth) break;
    ++kills;
    ExpectItsOwn(all, k);
  }
  EXPECT_EQ(kills, 36u) << "twelve a wave";
  // It kited rather than stood: it ran to open a gap at least once, and was rarely caught.
  std::size_t runs = 0;
  for (const auto& m : Events(all, "bot_mode")) runs += m["mode"] == "run" ? 1 : 0;
  EXPECT_GE(runs, 1u);
  EXPECT_LT(Events(all, "player_damaged").size(), 20u) << "a blow of 5 each: the whole health";
}

TEST_F(BotClearsWavesTest, WavesOneToThreeWithSeed1) { ReachesTheFourthWaveWithRealShotsAlone("1"); }
TEST_F(BotClearsWavesTest, WavesOneToThreeWithSeed8) { ReachesTheFourthWaveWithRealShotsAlone("8"); }

}  // namespace
}  // namespace gh::test
