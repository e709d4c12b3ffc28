/*
 * Starts the real game as a child process and judges it from outside, by its exit code, its
 * printed output and the files it leaves behind. A typical test writes an input script into its
 * own temporary folder, runs the game through Headless so that saves and prefs stay there too,
 * checks the exit code, then reads the trace back as JSON events in order. Accepted command lines
 * must exit with 0; refused ones must exit with 2 and print a single line starting with "gatehold:
 * ". Tests of refusals and of the help text call RunGame directly, because they need full control
 * of the flags.
 */
#include <algorithm>
#include <sstream>

#include "GameRun.h"

namespace gh::test {
namespace {

using CommandLineTest = GameRunTest;

// The trace has a fixed frame: run_started first, scene_loaded second, run_ended last. The size is
// asserted before the events are indexed, since front, [1] and back need entries to exist.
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

// The large numbers sit just past an integer width, so a parser that wraps would accept them:
// 4294967298 is 2^32 + 2 and would become scene 2, 4294967356 is 2^32 + 60 and would become 60
// fps, and 18446744073709551616 is 2^64, one more than a 64-bit seed can hold. Blanks, plus signs
// and hex are there because the usual C conversions let them through.
TEST_F(CommandLineTest, BadFlagsAndUnreadableFilesGiveOneErrorLineAndExitTwo) {
  // Valid JSON with a time but nothing to do at that time, so the refusal has to come from
  // checking the content and not from the JSON parser.
  WriteFile("bad.jsonl", "{\"t\":1}\n");
  // 100000 nested arrays would exhaust the stack of a parser that recurses per level; the run must
  // end with exit code 2 and not with a crash.
  WriteFile("deep.jsonl", "{\"t\":1,\"key\":" + std::string(100000, '[') + std::string(100000, ']') + "}\n");
  std::filesystem::create_directories(dir / "folder");
  // Cases that a fault would let start a run carry "--frames 1" to keep it short.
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
      {"--headless", "--frames", "1", "--screenshot", (dir / "shot.png").string()},
      {"--screenshot", (dir / "shot.png").string(), "--frames", "1", "--headless"},
      {"--bad\nflag"},
      {"--bad\rflag"},
      {"--headless", "--frames", "1", "--scene", "Ar\nena"},
      {"--headless", "--frames", "1", "--scene", "4294967298"},  // not scene 2
      {"--headless", "--frames", "1", "--scene", " 2"},
      {"--headless", "--frames", "1", "--scene", "2 "},
      {"--headless", "--frames", "1", "--scene", "+2"},
      {"--headless", "--frames", "1", "--seed", " 5"},
      {"--headless", "--frames", "1", "--seed", "+5"},
      {"--headless", "--frames", "1", "--seed", "0x10"},
      {"--headless", "--frames", "1", "--seed", "18446744073709551616"},
      {"--headless", "--frames", "1", "--fps", "60 "},
      {"--headless", "--frames", "1", "--fps", "4294967356"},
      {"--headless", "--frames", "1e3"},
      {"--headless", "--frames", " 1"},
      {"--headless", "--frames", "1", "--seconds", "0x10"},
      {"--headless", "--frames", "1", "--seconds", " 1"},
      {"--headless", "--frames", "1", "--seconds", "inf"},
      {"--headless", "--frames", "1", "--seconds", "1e300"},
      {"--headless", "--input", "/dev/zero"},
      {"--headless", "--frames", "1", "--input", (dir / "folder").string()},
      {"--headless", "--frames", "1", "--input", (dir / "deep.jsonl").string()},
      {"--headless", "--frames", "1", "--stress", "0"},
      {"--headless", "--frames", "1", "--stress", "1001"},
      {"--headless", "--frames", "1", "--stress", "12", "--scene", "0"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back().substr(0, 80));
    RunResult r = RunGame(args);
    EXPECT_EQ(r.exitCode, 2);
    // Exactly one line break is allowed. The cases with a line break inside the flag or scene name
    // would give two if the message echoed them raw.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.output.rfind("gatehold: ", 0), 0u) << r.output;
  }
  // Both orders of --headless and --screenshot are in the list, so the conflict must be found
  // whichever comes first, and before a picture is written.
  EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
}

// Every scene --help offers starts, by its index and by its name.
TEST_F(CommandLineTest, HelpOffersTheScenesThatExist) {
  RunResult help = RunGame({"--help"});
  ASSERT_EQ(help.exitCode, 0);
  const std::size_t at = help.output.find("\nscenes:\n");
  ASSERT_NE(at, std::string::npos) << help.output;
  // The 9 skips the heading just found: two line breaks and the seven characters of "scenes:".
  // Reading then stops at the first entry that is not a number followed by a word, so a scene name
  // must not contain spaces.
  std::istringstream list(help.output.substr(at + 9));
  std::vector<std::pair<int, std::string>> scenes;
  int index;
  std::string name;
  while (list >> index >> name) scenes.emplace_back(index, name);
  ASSERT_FALSE(scenes.empty()) << help.output;
  // Pins index 2 to "Game", which other tests here rely on when they pass --scene 2.
  EXPECT_NE(std::find(scenes.begin(), scenes.end(), std::make_pair(2, std::string("Game"))), scenes.end());
  for (const auto& [i, n] : scenes) {
    for (const std::string& pick : {std::to_string(i), n}) {
      SCOPED_TRACE(pick);
      // Every run writes the same t.jsonl, so entry 1 is the right scene only if the trace starts
      // afresh each time.
      RunResult r = RunGame(Headless({"--frames", "1", "--scene", pick, "--trace", (dir / "t.jsonl").string()}));
      ASSERT_EQ(r.exitCode, 0) << r.output;
      auto events = ReadTrace(dir / "t.jsonl");
      ASSERT_GE(events.size(), 2u);
      EXPECT_EQ(events[1]["event"], "scene_loaded");
      EXPECT_EQ(events[1]["index"], i);
      EXPECT_EQ(events[1]["name"], n);
    }
  }
}

// Without a display the window is refused in our words, before the video library is asked.
TEST_F(CommandLineTest, TheWindowWithoutADisplayIsRefusedWithOneLine) {
  // Built without Headless because that would add --headless, and the refusal is about opening a
  // window.
  RunResult r = RunGame({"--data-dir", (dir / "data").string(), "--config-dir", (dir / "config").string(), "--frames",
                         "1"},
                        {.setEnv = {}, .unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, .stdinFile = {}});
  EXPECT_EQ(r.exitCode, 2);
  // The whole output: no word of the video library's.
  EXPECT_EQ(r.output,
            "gatehold: no display found (DISPLAY and WAYLAND_DISPLAY are unset); run with --headless to play "
            "without a window\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "refused before anything is written";
}

// Folders the run cannot write are refused at the start, not at the first save.
TEST_F(CommandLineTest, UnwritableFoldersAreRefusedAtTheStart) {
  // A folder below a regular file cannot be created by any user, so these two cases hold for root
  // as well.
  WriteFile("plain", "a file, not a folder");
  std::filesystem::create_directories(dir / "readonly");
  // Read and execute without write: the folder exists and can be entered, but nothing can be
  // created in it.
  std::filesystem::permissions(dir / "readonly", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  struct Case {
    const char* flag;
    std::filesystem::path folder;
  };
  std::vector<Case> cases = {{"--data-dir", dir / "plain/data"}, {"--config-dir", dir / "plain/config"}};
  // Permissions do not stop root.
  if (::geteuid() != 0) cases.insert(cases.end(), {{"--data-dir", dir / "readonly"}, {"--config-dir", dir / "readonly"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + " " + c.folder.string());
    // The case's flag follows a usable folder for the same flag, so it is the later value that
    // must be checked and named in the message.
    std::vector<std::string> args = {"--headless", "--frames", "1", "--data-dir", (dir / "data").string(),
                                     "--config-dir", (dir / "config").string(), c.flag, c.folder.string()};
    RunResult r = RunGame(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_EQ(r.output.rfind("gatehold: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(c.folder.string()), std::string::npos) << r.output;
  }
  // Gives write permission back so that TearDown could also delete anything that got into the
  // folder. The loop uses EXPECT and not ASSERT, so a failed case still reaches this line.
  std::filesystem::permissions(dir / "readonly", std::filesystem::perms::owner_all);
}

// The list is kept by hand: a new flag is not covered until it is added here.
TEST_F(CommandLineTest, HelpListsEveryFlag) {
  RunResult r = RunGame({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* flag : {"--headless", "--scene", "--seconds", "--frames", "--seed", "--fps", "--data-dir",
                           "--config-dir", "--input", "--trace", "--record", "--bot", "--screenshot", "--stress"})
    EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
}

TEST_F(CommandLineTest, SameSeedAndInputGiveTheSameTraceTwice) {
  WriteFile("in.jsonl",
            "{\"t\":0.5,\"console\":\"timescale 2\"}\n"
            "{\"t\":2.0,\"console\":\"timescale 0.5\"}\n"
            "{\"t\":3.5,\"console\":\"help\"}\n");
  // Returns the trace as one text, so a single comparison covers the order and the values of all
  // events. The exit code is checked with EXPECT because ASSERT returns without a value, which a
  // lambda returning a string cannot do.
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
  // Two empty traces would also be equal, so this keeps the next check meaningful.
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
  // All three script lines must have run; otherwise the traces could match simply because the
  // input was ignored.
  EXPECT_EQ(consoles, 3);
}

TEST_F(CommandLineTest, QuitFromTheConsoleEndsTheRun) {
  WriteFile("quit.jsonl", "{\"t\":1.0,\"console\":\"quit\"}\n");
  // No --seconds or --frames is given, so the script's quit is what has to end the run. At 50
  // frames per second, a quit at 1.0 s gives the 50 frames expected below.
  RunResult r = RunGame(Headless({"--fps", "50", "--input", (dir / "quit.jsonl").string(), "--trace",
                                  (dir / "t.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto events = ReadTrace(dir / "t.jsonl");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["event"], "run_ended");
  EXPECT_EQ(events.back()["frames"], 50);
}

// On a first run (no "Tutorial" save file) play leads on to the shop, a second after the press.
TEST_F(CommandLineTest, ThePlayButtonOfTheFirstSceneLeadsOnToTheShop) {
  // The tap at 1.5 s plus the one-second delay loads the shop at about 2.5 s, inside the 3 s run.
  WriteFile("tap.jsonl", "{\"t\":1.5,\"tap\":\"Canvas/Play\"}\n");
  RunResult r = RunGame(Headless({"--fps", "30", "--seconds", "3", "--input", (dir / "tap.jsonl").string(), "--trace",
                                  (dir / "t.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::vector<int> loaded;
  for (auto& e : ReadTrace(dir / "t.jsonl"))
    if (e["event"] == "scene_loaded") loaded.push_back(e["index"].get<int>());
  // Compares the whole list, so a scene loaded twice or a third scene fails too.
  EXPECT_EQ(loaded, (std::vector<int>{0, 1}));
}

TEST_F(CommandLineTest, AHugeTimeScaleNeitherHangsNorRunsAway) {
  WriteFile("in.jsonl",
            "{\"t\":0.5,\"console\":\"timescale 1e38\"}\n"
            "{\"t\":1.0,\"console\":\"timescale 100\"}\n");
  RunResult r = RunGame(Headless({"--scene", "2", "--seconds", "2", "--input", (dir / "in.jsonl").string(), "--trace",
                                  (dir / "t.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::vector<bool> ok;
  for (auto& e : ReadTrace(dir / "t.jsonl"))
    if (e["event"] == "console") ok.push_back(e["ok"].get<bool>());
  // 1e38 still fits in a float, so it has to be refused by a range check and not as an unreadable
  // number; 100 is accepted.
  EXPECT_EQ(ok, (std::vector<bool>{false, true}));
}

TEST_F(CommandLineTest, ALongConsoleLineLeavesAWholeTraceLine) {
  const std::string junk(9000, 'x');
  WriteFile("in.jsonl", "{\"t\":0.1,\"console\":\"help " + junk + "\"}\n");
  RunResult r = RunGame(
      Headless({"--seconds", "0.5", "--input", (dir / "in.jsonl").string(), "--trace", (dir / "t.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 300);
  std::vector<nlohmann::json> events;
  // ReadTrace throws on a line that is not complete JSON, so a cut or split trace line shows up
  // here as a test failure.
  ASSERT_NO_THROW(events = ReadTrace(dir / "t.jsonl"));
  auto it = std::find_if(events.begin(), events.end(), [](auto& e) { return e["event"] == "console"; });
  ASSERT_NE(it, events.end());
  // All 9005 characters must come back, so shortening the line to keep the JSON valid is not
  // enough.
  EXPECT_EQ((*it)["line"], "help " + junk);
  EXPECT_EQ(events.back()["event"], "run_ended");
}

TEST_F(CommandLineTest, AnOutOfRangeFrameRatePreferenceFallsBackToTheDefault) {
  // WriteFile does not create folders, so config must exist before the prefs file is written into
  // it.
  std::filesystem::create_directories(dir / "config");
  WriteFile("config/prefs.json", "{\"FPS\": 2147483647}\n");
  RunResult r = RunGame(Headless({"--scene", "2", "--seconds", "1", "--trace", (dir / "t.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto events = ReadTrace(dir / "t.jsonl");
  ASSERT_FALSE(events.empty());
  // An upper bound and not an exact count, so the test does not depend on the default rate.
  EXPECT_LE(events.back()["frames"].get<long long>(), 1000) << "one second at no more than 1000 frames";
  // The fallback must not be silent: the log in the data folder has to name the preference.
  const std::string log = ReadText(dir / "data/logs/gatehold.log");
  EXPECT_NE(log.find("FPS"), std::string::npos) << log;
}

}  // namespace
}  // namespace gh::test
