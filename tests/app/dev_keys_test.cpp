// F3 and the console key through input scripts: a scripted press reaches them as a real one does.
#include "GameRun.h"

namespace gh::test {
namespace {

using DevKeysTest = GameRunTest;

// One press of a key: down, and up half a step later (steps far apart from frames at 120 fps).
struct Script {
  double t = 0.1;
  std::string text;
  void Press(const std::string& key, bool shift = false) {
    auto line = [&](const std::string& k, bool down, double at) {
      text += "{\"t\":" + std::to_string(at) + ",\"key\":\"" + k + "\",\"down\":" + (down ? "true" : "false") + "}\n";
    };
    if (shift) line("left shift", true, t);
    line(key, true, t);
    line(key, false, t + 0.025);
    if (shift) line("left shift", false, t + 0.03);
    t += 0.05;
  }
  void Type(const std::string& s) {
    for (char c : s) {
      if (c == ' ') Press("space");
      else if (c == '.') Press("period");
      else if (c == '_') Press("minus", true);
      else if (c >= 'A' && c <= 'Z') Press(std::string(1, static_cast<char>(c - 'A' + 'a')), true);
      else Press(std::string(1, c));
    }
  }
};

TEST_F(DevKeysTest, ScriptedKeysOpenTheConsoleTypeALineAndToggleTheOverlay) {
  Script s;
  s.Press("backquote");
  s.Type("timescale 0.5");
  s.Press("return");
  s.Type("helpx");
  s.Press("backspace");
  s.Press("return");
  s.Type("No_such");  // shift gives capitals and the underscore
  s.Press("return");
  s.Press("return");  // an empty line runs nothing
  s.Press("f3");
  s.Press("f3");
  s.Press("backquote");
  // Closed: typing runs nothing, and the quit never happens.
  s.Type("quit");
  s.Press("return");
  const double end = s.t + 0.5;
  WriteFile("in.jsonl", s.text);
  RunResult r = RunGame(Headless({"--seconds", std::to_string(end), "--input", (dir / "in.jsonl").string(), "--trace",
                                  (dir / "t.jsonl").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 400);

  std::vector<std::pair<std::string, bool>> lines, panels;
  double endTime = 0;
  for (auto& e : ReadTrace(dir / "t.jsonl")) {
    if (e["event"] == "console") lines.emplace_back(e["line"], e["ok"]);
    if (e["event"] == "dev_panel") panels.emplace_back(e["panel"], e["open"]);
    if (e["event"] == "run_ended") endTime = e["t"];
  }
  using Lines = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(lines, (Lines{{"timescale 0.5", true}, {"help", true}, {"No_such", false}}));
  EXPECT_EQ(panels, (Lines{{"console", true}, {"overlay", true}, {"overlay", false}, {"console", false}}));
  EXPECT_NEAR(endTime, end, 0.02) << "the line typed with the console closed did not run";
}

}  // namespace
}  // namespace gh::test
