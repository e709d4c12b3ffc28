// --record: a scripted session written as an input script replays to the same trace.
#include <map>

#include "GameRun.h"

namespace gh::test {
namespace {

class RecordTest : public GameRunTest {
 protected:
  RunResult Run(const std::string& input, const std::string& trace, const std::string& record = "") {
    // Each run saves into a folder of its own: a reached wave must not carry into the replay.
    const std::string data = (dir / std::string("data-").append(trace)).string();
    // The tutorial is done: the menu's play leads straight into the arena.
    WriteFile("tutorial.json", "{\"tutorialCompleted\":true}");
    RunOptions put;
    put.stdinFile = (dir / "tutorial.json").string();
    if (RunProcess(GATEHOLD_SAVE_EXE, {"--data-dir", data, "put", "Tutorial"}, put).exitCode != 0) ADD_FAILURE() << "no Tutorial file";
    std::vector<std::string> args = {"--seed",  "5", "--seconds", "13", "--input", (dir / input).string(), "--trace",
                                     (dir / trace).string(), "--data-dir", data};
    if (!record.empty()) {
      args.push_back("--record");
      args.push_back((dir / record).string());
    }
    return RunGame(Headless(args));
  }
  // The trace without the options of its first line (they name the files).
  std::vector<std::string> TraceLines(const std::string& name) {
    std::vector<std::string> out;
    for (auto e : ReadTrace(dir / name)) {
      if (e["event"] == "run_started") e.erase("options");
      out.push_back(e.dump());
    }
    return out;
  }
};

TEST_F(RecordTest, ARecordedSessionReplaysToTheSameTrace) {
  // The main menu's play button leads into the arena; every kind of event on the way.
  WriteFile("session.jsonl",
            "{\"t\":0.2,\"mouse\":{\"x\":100,\"y\":120}}\n"
            "{\"t\":0.3,\"mouse\":{\"dx\":7.25,\"dy\":-3}}\n"
            "{\"t\":0.35,\"mouse\":{\"x\":90,\"y\":100,\"dx\":-10,\"dy\":-20}}\n"
            "{\"t\":0.5,\"key\":\"w\",\"down\":true}\n"
            "{\"t\":0.6,\"wheel\":1}\n"
            "{\"t\":0.7,\"touch\":{\"id\":1,\"x\":50,\"y\":60,\"phase\":\"began\"}}\n"
            "{\"t\":0.8,\"touch\":{\"id\":1,\"x\":55,\"y\":61,\"phase\":\"moved\"}}\n"
            "{\"t\":0.9,\"touch\":{\"id\":1,\"phase\":\"ended\"}}\n"
            "{\"t\":1.0,\"axis\":\"Horizontal\",\"value\":0.5}\n"
            "{\"t\":1.1,\"button\":1,\"down\":true}\n"
            "{\"t\":1.15,\"button\":1,\"down\":false}\n"
            "{\"t\":1.2,\"key\":\"w\",\"down\":false}\n"
            "{\"t\":2.0,\"tap\":\"Canvas/Play\"}\n"
            "{\"t\":8.0,\"key\":\"a\",\"down\":true}\n"
            "{\"t\":8.5,\"console\":\"timescale 1.5\"}\n"
            "{\"t\":9.0,\"key\":\"a\",\"down\":false}\n"
            "{\"t\":10.0,\"console\":\"kill_all\"}\n"
            "{\"t\":11.0,\"console\":\"hurt 10\"}\n");
  RunResult first = Run("session.jsonl", "first.jsonl", "recorded.jsonl");
  ASSERT_EQ(first.exitCode, 0) << first.output;

  // The recording holds each event once, at the frame it took effect (1/120 s steps).
  std::map<std::string, int> kinds;
  std::vector<nlohmann::json> recorded = ReadTrace(dir / "recorded.jsonl");
  for (const auto& e : recorded) {
    for (const char* k : {"key", "button", "mouse", "wheel", "touch", "axis", "tap", "console"})
      if (e.contains(k)) ++kinds[k];
  }
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"axis", 1}, {"button", 2}, {"console", 3}, {"key", 4}, {"mouse", 3},
                                               {"tap", 1}, {"touch", 3}, {"wheel", 1}}));
  ASSERT_EQ(recorded.size(), 18u);
  for (const auto& e : recorded) {
    if (e.contains("console") && e["console"] == "kill_all") {
      EXPECT_NEAR(e["t"].get<double>(), 10.0, 1.0 / 120 + 1e-6) << "unscaled time, whatever the time scale";
    }
    if (e.contains("tap")) {
      EXPECT_EQ(e["tap"], "Canvas/Play");
      EXPECT_NEAR(e["t"].get<double>(), 2.0, 1.0 / 120 + 1e-6);
    }
  }

  RunResult replay = Run("recorded.jsonl", "replay.jsonl", "again.jsonl");
  ASSERT_EQ(replay.exitCode, 0) << replay.output;
  const auto a = TraceLines("first.jsonl"), b = TraceLines("replay.jsonl");
  ASSERT_GT(a.size(), 20u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(ReadText(dir / "recorded.jsonl"), ReadText(dir / "again.jsonl")) << "a replay records itself again";

  // The input reaches the trace: without it the run stays on the main menu.
  WriteFile("none.jsonl", "");
  RunResult idle = Run("none.jsonl", "idle.jsonl");
  ASSERT_EQ(idle.exitCode, 0) << idle.output;
  EXPECT_NE(TraceLines("idle.jsonl"), a);
}

}  // namespace
}  // namespace gh::test
