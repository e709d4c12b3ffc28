// Runs that are watched while they go: the trace as it is written, and the data folder's lock.
#include "GameRun.h"

namespace gh::test {
namespace {

using LiveRunTest = GameRunTest;

// With no end given the run goes on until killed, and frozen it writes no more lines than these
// few, far less than a file buffer: they arrive only if each is flushed as it is written.
TEST_F(LiveRunTest, TheTraceCanBeFollowedWhileTheGameRuns) {
  WriteFile("freeze.jsonl", "{\"t\":0,\"console\":\"timescale 0\"}\n");
  LiveGame game;
  ASSERT_TRUE(game.Start(Headless({"--input", (dir / "freeze.jsonl").string()})));
  for (const char* event : {"run_started", "scene_loaded", "console"}) {
    const std::string line = game.ReadLine();
    ASSERT_FALSE(line.empty()) << "no " << event << " line while the game runs";
    EXPECT_EQ(nlohmann::json::parse(line)["event"], event);
  }
  EXPECT_TRUE(game.Running());
}

TEST_F(LiveRunTest, ASecondCopyOnTheSameDataFolderIsRefused) {
  LiveGame first;
  ASSERT_TRUE(first.Start(Headless({})));
  ASSERT_FALSE(first.ReadLine().empty()) << "the first copy did not start";

  RunResult second = RunGame(Headless({"--frames", "1"}));
  EXPECT_EQ(second.exitCode, 2);
  EXPECT_EQ(std::count(second.output.begin(), second.output.end(), '\n'), 1) << second.output;
  EXPECT_EQ(second.output.rfind("gatehold: ", 0), 0u) << second.output;
  EXPECT_NE(second.output.find((dir / "data").string()), std::string::npos) << "names the folder: " << second.output;

  // Another data folder is another player's: it runs, sharing the preferences folder.
  RunResult elsewhere = RunGame({"--headless", "--frames", "1", "--data-dir", (dir / "other").string(), "--config-dir",
                                 (dir / "config").string()});
  EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.output;
  EXPECT_TRUE(first.Running());

  // A killed run leaves its lock file; the lock went with the process.
  first.Kill();
  ASSERT_TRUE(std::filesystem::exists(dir / "data/gatehold.lock"));
  RunResult after = RunGame(Headless({"--frames", "1"}));
  EXPECT_EQ(after.exitCode, 0) << after.output;
}

}  // namespace
}  // namespace gh::test
