// The first playable slice, played headless: waves, kills, damage and death in the arena.
#include <cmath>

#include <set>

#include "GameRun.h"
#include "platform/core/TraceEvents.h"

namespace gh::test {
namespace {

class ArenaTest : public GameRunTest {
 protected:
  std::vector<nlohmann::json> Play(double seconds, const std::string& script, std::vector<std::string> extra = {}) {
    WriteFile("in.jsonl", script);
    std::vector<std::string> args = {"--scene", "2", "--fps", "30", "--seed", "3", "--seconds", std::to_string(seconds),
                                      "--trace", (dir / "trace.jsonl").string(), "--input", (dir / "in.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = RunGame(Headless(args));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ReadTrace(dir / "trace.jsonl");
  }
};

TEST_F(ArenaTest, AWaveClearedWithKillAllStartsTheNextFourSecondsAfterTheLastBlow) {
  auto all = Play(13, "{\"t\":7.0,\"console\":\"kill_all\"}\n");
  auto waves = Events(all, "wave_started");
  ASSERT_EQ(waves.size(), 2u);
  EXPECT_EQ(waves[0]["wave"], 1);
  EXPECT_EQ(waves[0]["zombies"], 12);
  EXPECT_EQ(waves[0]["health"], 550);
  EXPECT_NEAR(waves[0]["t"].get<double>(), 5.0, 0.2) << "the first wave starts 5 s after the scene";
  auto kills = Events(all, "zombie_killed");
  ASSERT_EQ(kills.size(), 12u);
  const double lastBlow = kills.back()["t"].get<double>();
  auto counted = Events(all, "zombie_counted");
  ASSERT_EQ(counted.size(), 12u);
  EXPECT_EQ(counted.back()["killed"], 12);
  EXPECT_EQ(counted.back()["total"], 12);
  EXPECT_EQ(waves[1]["wave"], 2);
  EXPECT_EQ(waves[1]["health"], 550);
  EXPECT_NEAR(waves[1]["t"].get<double>() - lastBlow, 4.0, 0.1);
}

TEST_F(ArenaTest, ZombiesReEnterAliveSoASecondClearedWaveStartsTheThird) {
  auto all = Play(17.5, "{\"t\":7.0,\"console\":\"kill_all\"}\n{\"t\":12.0,\"console\":\"kill_all\"}\n");
  auto waves = Events(all, "wave_started");
  ASSERT_EQ(waves.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(waves[i]["wave"], i + 1);
    EXPECT_EQ(waves[i]["zombies"], 12);
  }
  // Every re-entered zombie died again in wave 2: 24 kills, the 24th counted last.
  EXPECT_EQ(Events(all, "zombie_killed").size(), 24u);
  auto counted = Events(all, "zombie_counted");
  ASSERT_EQ(counted.size(), 24u);
  EXPECT_EQ(counted.back()["killed"], 12);
  EXPECT_LT(counted.back()["t"].get<double>(), waves[2]["t"].get<double>() + 1e-9);
}

// The frame step comes from the command line alone; the "FPS" preference is only the window's.
TEST_F(ArenaTest, TheFrameStepIgnoresTheFpsPreference) {
  auto firstWave = [&](const std::string& prefs, std::vector<std::string> fps) {
    std::filesystem::create_directories(dir / "config");
    if (prefs.empty()) {
      std::filesystem::remove(dir / "config" / "prefs.json");
    } else {
      WriteFile("config/prefs.json", prefs);
    }
    std::vector<std::string> args = {"--scene", "2", "--seed", "3", "--seconds", "6", "--trace", (dir / "t.jsonl").string()};
    args.insert(args.end(), fps.begin(), fps.end());
    RunResult r = RunGame(Headless(args));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    auto all = ReadTrace(dir / "t.jsonl");
    auto waves = Events(all, "wave_started");
    EXPECT_FALSE(all.empty());
    EXPECT_EQ(waves.size(), 1u);
    return std::make_pair(all.empty() ? nlohmann::json() : all.front(), waves.empty() ? nlohmann::json() : waves.front());
  };
  auto [start, plain] = firstWave("", {});
  auto [start30, withPref30] = firstWave("{\"FPS\":30}", {});
  auto [start1000, withPref1000] = firstWave("{\"FPS\":1000}", {});
  auto [startFlag, withFlag] = firstWave("{\"FPS\":1000}", {"--fps", "30"});
  EXPECT_EQ(plain["frame"], 601) << "5 s at the default 120 frames a second";
  EXPECT_EQ(withPref30["frame"], plain["frame"]);
  EXPECT_EQ(withPref1000["frame"], plain["frame"]);
  EXPECT_EQ(withFlag["frame"], 151) << "--fps 30 steps 1/30 s whatever the preference";
  for (const auto* s : {&start, &start30, &start1000}) EXPECT_EQ((*s)["fps"], 120);
  EXPECT_EQ(startFlag["fps"], 30);
  // The first line says what the run was started with.
  EXPECT_EQ(start["event"], "run_started");
  EXPECT_EQ(start["seed"], 3);
  EXPECT_EQ(start["scene"], 2);
  EXPECT_TRUE(start["build"].is_string() && !start["build"].get<std::string>().empty()) << start.dump();
  const std::string options = start["options"].get<std::string>();
  EXPECT_NE(options.find("--seed 3"), std::string::npos) << options;
  EXPECT_NE(options.find("--headless"), std::string::npos) << options;
}

// Readers go by the catalogue: every line a run writes is listed there with exactly its fields.
TEST_F(ArenaTest, EveryTracedEventIsInTheCatalogueWithItsFields) {
  auto all = Play(14, "{\"t\":7.0,\"console\":\"kill_all\"}\n{\"t\":12.5,\"console\":\"hurt 80\"}\n"
                      "{\"t\":13.0,\"console\":\"hurt 100\"}\n"
                      "{\"t\":13.5,\"console\":\"no_such_command\"}\n");
  // The main menu too, for its own events.
  RunResult title = RunGame(Headless({"--seconds", "2.5", "--trace", (dir / "title.jsonl").string()}));
  ASSERT_EQ(title.exitCode, 0) << title.output;
  auto more = ReadTrace(dir / "title.jsonl");
  all.insert(all.end(), more.begin(), more.end());
  std::set<std::string> seen;
  for (const auto& line : all) {
    const std::string name = line["event"].get<std::string>();
    seen.insert(name);
    const TraceEvent* entry = TraceEvents::Find(name);
    ASSERT_NE(entry, nullptr) << "not in the catalogue: " << line.dump();
    std::set<std::string> want = {"t", "frame", "event"}, got;
    for (std::size_t i = 0; i < entry->fieldCount; ++i) want.insert(std::string(entry->fields[i]));
    for (const auto& [k, v] : line.items()) got.insert(k);
    EXPECT_EQ(got, want) << line.dump();
  }
  for (const char* e : {"run_started", "scene_loaded", "gates_opened", "wave_started", "zombie_killed", "zombie_counted",
                        "player_damaged", "player_died", "save_written", "console", "heartbeat", "run_ended",
                        "hurt_flash", "low_health", "wave_banner"})
    EXPECT_TRUE(seen.count(e)) << e << " never came up: the run no longer covers it";
}

TEST_F(ArenaTest, DyingSetsTheSavedWaveBackByFive) {
  // A previous game reached wave 8.
  RunResult put = SaveTool({"put", "CollectionData"}, "{\"collectedPoints\":0,\"setDataFirstTime\":true,\"waveCount\":8}");
  ASSERT_EQ(put.exitCode, 0) << put.output;
  auto all = Play(9, "{\"t\":7.0,\"console\":\"hurt 100\"}\n");
  auto waves = Events(all, "wave_started");
  ASSERT_FALSE(waves.empty());
  EXPECT_EQ(waves[0]["wave"], 8) << "the saved wave resumes";
  auto died = Events(all, "player_died");
  ASSERT_EQ(died.size(), 1u);
  EXPECT_EQ(died[0]["wave"], 8);
  EXPECT_EQ(died[0]["new_wave"], 3);
  RunResult get = SaveTool({"get", "CollectionData"});
  ASSERT_EQ(get.exitCode, 0) << get.output;
  auto rec = nlohmann::json::parse(get.output);
  EXPECT_EQ(rec["waveCount"], 3);
}

// More zombies than the designed navigation limit of 128: every one enters the wave and is there
// to be killed.
TEST_F(ArenaTest, AStressArenaBringsEveryOneOfItsZombiesIntoTheWave) {
  auto all = Play(9, "{\"t\":7.0,\"console\":\"kill_all\"}\n", {"--stress", "140"});
  auto waves = Events(all, "wave_started");
  ASSERT_EQ(waves.size(), 1u);
  EXPECT_EQ(waves[0]["zombies"], 140);
  EXPECT_EQ(Events(all, "zombie_killed").size(), 140u);
}

TEST_F(ArenaTest, ZombiesReachAndHurtAPlayerWhoStandsStill) {
  auto all = Play(45, "");
  auto hits = Events(all, "player_damaged");
  ASSERT_FALSE(hits.empty()) << "no zombie reached the player";
  int hp = 100;
  for (const auto& h : hits) {
    EXPECT_EQ(h["damage"], 5);
    hp -= 5;
    EXPECT_EQ(h["hp"], std::max(hp, 0));
  }
  // Each zombie in range strikes once a second: never more blows in a second than zombies.
  for (std::size_t i = 0; i < hits.size(); ++i) {
    int inWindow = 0;
    for (std::size_t j = i; j < hits.size() && hits[j]["t"].get<double>() < hits[i]["t"].get<double>() + 0.999; ++j)
      ++inWindow;
    EXPECT_LE(inWindow, 12);
  }
  // And they keep striking: a zombie in range hits again a second later.
  const double first = hits.front()["t"].get<double>();
  int withinTwoSeconds = 0;
  for (const auto& h : hits)
    if (h["t"].get<double>() < first + 2.05) ++withinTwoSeconds;
  EXPECT_GE(withinTwoSeconds, 2);
  if (hits.size() >= 20) {
    EXPECT_EQ(Events(all, "player_died").size(), 1u);
  }
  // Every blow shows where it came from: the zombie that struck stands at one side.
  auto flashes = Events(all, "hurt_flash");
  ASSERT_EQ(flashes.size(), hits.size());
  for (std::size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(flashes[i]["frame"], hits[i]["frame"]);
    EXPECT_NE(flashes[i]["side"], "all") << flashes[i].dump();
    EXPECT_EQ(flashes[i]["from"].get<std::string>().rfind("Zombie", 0), 0u) << flashes[i].dump();
  }
  // Low health comes on with the blow that takes it to 25, and goes with the death.
  auto low = Events(all, "low_health");
  ASSERT_GE(hits.size(), 16u);
  ASSERT_FALSE(low.empty());
  EXPECT_EQ(low[0]["on"], true);
  EXPECT_EQ(low[0]["hp"], 25);
  EXPECT_EQ(low[0]["frame"], hits[14]["frame"]);
  if (hits.size() >= 20) {
    ASSERT_EQ(low.size(), 2u);
    EXPECT_EQ(low[1]["on"], false);
    EXPECT_EQ(low[1]["hp"], 0);
  }
  // Each wave opens with its banner.
  auto waves = Events(all, "wave_started"), banners = Events(all, "wave_banner");
  ASSERT_EQ(banners.size(), waves.size());
  for (std::size_t i = 0; i < waves.size(); ++i) {
    EXPECT_EQ(banners[i]["wave"], waves[i]["wave"]);
    EXPECT_EQ(banners[i]["zombies"], waves[i]["zombies"]);
    EXPECT_EQ(banners[i]["frame"], waves[i]["frame"]);
  }
}

// A points record the game cannot read survives a game that saves: the first save moves it
// aside byte for byte, and the save tool shows what happened.
TEST_F(ArenaTest, AnUnreadablePointsRecordIsKeptAsideByTheFirstSave) {
  // Decrypts, but its points are a string: no record for the game.
  RunResult put = SaveTool({"put", "Notes"}, "{\"collectedPoints\":\"90000\",\"setDataFirstTime\":true,\"waveCount\":8}");
  ASSERT_EQ(put.exitCode, 0) << put.output;
  const auto data = dir / "data";
  std::filesystem::rename(data / "Notes", data / "CollectionData");
  const std::string original = ReadText(data / "CollectionData");

  RunResult list = SaveTool({"list"});
  ASSERT_EQ(list.exitCode, 0) << list.output;
  EXPECT_EQ(list.output, "CollectionData\tunreadable: CollectionData: member \"collectedPoints\": expected an integer\n");

  auto all = Play(9, "{\"t\":7.0,\"console\":\"hurt 100\"}\n");
  auto waves = Events(all, "wave_started");
  ASSERT_FALSE(waves.empty());
  EXPECT_EQ(waves[0]["wave"], 1) << "the loader's answer stays: no record";
  ASSERT_EQ(Events(all, "player_died").size(), 1u);
  auto aside = Events(all, "save_set_aside");
  ASSERT_EQ(aside.size(), 1u) << "only the first save moves it";
  EXPECT_EQ(aside[0]["file"], "CollectionData");

  const std::string asideName = aside[0]["to"].get<std::string>();
  EXPECT_EQ(ReadText(data / asideName), original);
  list = SaveTool({"list"});
  EXPECT_EQ(list.output, "CollectionData\n" + asideName + "\tset aside\n");
  RunResult get = SaveTool({"get", "CollectionData"});
  ASSERT_EQ(get.exitCode, 0) << get.output;
  EXPECT_EQ(nlohmann::json::parse(get.output)["waveCount"], 0);
}

}  // namespace
}  // namespace gh::test
