#include <algorithm>

#include "GameRun.h"

namespace gh::test {
namespace {

using CommandLineTest = GameRunTest;

TEST_F(CommandLineTest, HeadlessRunOfFixedFramesWritesATraceAndExitsZero) {
  RunResult r = RunGame(Headless({"--frames", "600", "--trace", (dir / "out.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto events = ReadTrace(dir / "out.jsonl");
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front()["event"], "run_started");
  EXPECT_EQ(events[1]["event"], "scene_loaded");
  EXPECT_EQ(events.back()["event"], "run_ended");
  EXPECT_EQ(events.back()["frames"], 600);
}

TEST_F(CommandLineTest, BadFlagsAndUnreadableFilesGiveOneErrorLineAndExitTwo) {
  WriteFile("bad.jsonl", "{\"t\":1}\n");
  const std::vector<std::vector<std::string>> cases = {
      {"--bad-flag"},
      {"--headless", "--frames"},
      {"--headless", "--frames", "-3"},
      {"--headless", "--fps", "0"},
      {"--headless", "--seconds", "soon"},
      {"--headless", "--scene", "NoSuchScene"},
      {"--headless", "--input", (dir / "missing.jsonl").string()},
      {"--headless", "--input", (dir / "bad.jsonl").string()},
      {"--headless", "--trace", (dir / "no/such/dir/t.jsonl").string()},
      {"--headless", "--record"},
      {"--headless", "--record", (dir / "no/such/dir/r.jsonl").string()},
      {"--screenshot", "shot.jpg"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    RunResult r = RunGame(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_EQ(r.output.rfind("gatehold: ", 0), 0u) << r.output;
  }
}

TEST_F(CommandLineTest, HelpListsEveryFlag) {
  RunResult r = RunGame({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* flag : {"--headless", "--scene", "--seconds", "--frames", "--seed", "--fps", "--data-dir",
                           "--config-dir", "--input", "--trace", "--record", "--bot", "--screenshot"})
    EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
}

TEST_F(CommandLineTest, SameSeedAndInputGiveTheSameTraceTwice) {
  WriteFile("in.jsonl",
            "{\"t\":0.5,\"console\":\"timescale 2\"}\n"
            "{\"t\":2.0,\"console\":\"timescale 0.5\"}\n"
            "{\"t\":3.5,\"console\":\"help\"}\n");
  auto run = [&](const std::string& seed, const std::string& name) {
    RunResult r = RunGame(Headless({"--seconds", "6", "--seed", seed, "--input", (dir / "in.jsonl").string(),
                                    "--trace", (dir / name).string()}));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The first line names the options, and so the trace file: everything but that must match.
    auto lines = ReadTrace(dir / name);
    std::string text;
    for (auto& e : lines) {
      if (e["event"] == "run_started") e.erase("options");
      text += e.dump() + "\n";
    }
    return text;
  };
  std::string a = run("9", "a.jsonl"), b = run("9", "b.jsonl"), c = run("10", "c.jsonl");
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c) << "the seed reaches the game";
  auto events = ReadTrace(dir / "a.jsonl");
  int consoles = 0;
  for (auto& e : events)
    if (e["event"] == "console") {
      ++consoles;
      EXPECT_TRUE(e["ok"].get<bool>());
    }
  EXPECT_EQ(consoles, 3);
}

TEST_F(CommandLineTest, QuitFromTheConsoleEndsTheRun) {
  WriteFile("quit.jsonl", "{\"t\":1.0,\"console\":\"quit\"}\n");
  RunResult r = RunGame(Headless({"--fps", "50", "--input", (dir / "quit.jsonl").string(), "--trace",
                                  (dir / "t.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto events = ReadTrace(dir / "t.jsonl");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["event"], "run_ended");
  EXPECT_EQ(events.back()["frames"], 50);
}

TEST_F(CommandLineTest, ThePlayButtonOfTheFirstSceneOpensTheArena) {
  WriteFile("tap.jsonl", "{\"t\":0.5,\"tap\":\"Canvas/Play\"}\n");
  RunResult r = RunGame(Headless({"--fps", "30", "--seconds", "1", "--input", (dir / "tap.jsonl").string(), "--trace",
                                  (dir / "t.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::vector<int> loaded;
  for (auto& e : ReadTrace(dir / "t.jsonl"))
    if (e["event"] == "scene_loaded") loaded.push_back(e["index"].get<int>());
  EXPECT_EQ(loaded, (std::vector<int>{0, 2}));
}

}  // namespace
}  // namespace gh::test
