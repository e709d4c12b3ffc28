// The player in the arena, played headless by input scripts in both input modes: walk, run,
// jump, crouch under the low beam, look, switch weapons, fire a magazine dry, reload.
#include <string>
#include <vector>

#include "GameRun.h"

namespace gh::test {
namespace {

// Plays one sequence of moves twice in the game binary, once by keys and mouse and once by
// touches, and holds both runs to the same checks. Each test joins its script with Lines, Play
// runs the game on it and returns the trace, and CheckTheMoves picks events and status lines out
// of that trace. The checks lean on the script times: a status has to be asked for at 2.0, 6.6,
// 8.0 and 8.5, so a step moved in one script must move in the other and in the checks. The exact
// look angles differ by mode and are checked in the tests themselves.
class PlayerScenarioTest : public GameRunTest {
 protected:
  // A gtest ASSERT needs a void function, so a bad exit code is noted with EXPECT and the trace is
  // read all the same. The options in extra go after the fixed scene, frame rate and seed.
  std::vector<nlohmann::json> Play(double seconds, const std::string& script, std::vector<std::string> extra = {}) {
    WriteFile("in.jsonl", script);
    std::vector<std::string> args = {"--scene", "2", "--fps", "60", "--seed", "5", "--seconds", std::to_string(seconds),
                                     "--trace", (dir / "trace.jsonl").string(), "--input", (dir / "in.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = RunGame(Headless(args));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ReadTrace(dir / "trace.jsonl");
  }
  // The status line written nearest after time t.
  static nlohmann::json StatusAt(const std::vector<nlohmann::json>& all, double t) {
    // The first match is the nearest one because the trace runs in time order. The 1e-6 still
    // accepts a line stamped a rounding error early, such as 1.9999999 for 2.0. With no match the
    // result is a null json.
    for (const auto& e : all)
      if (e["event"] == "status" && e["t"].get<double>() >= t - 1e-6) return e;
    return {};
  }
  // What both modes must show after the same moves.
  static void CheckTheMoves(const std::vector<nlohmann::json>& all) {
    // The run began at 0.5, so this is 1.5 s into it. The spawn lies at z 14 (44 less the 30 m
    // named below), so passing 19 means more than 5 m covered.
    const auto walked = StatusAt(all, 2.0);
    ASSERT_FALSE(walked.is_null());
    EXPECT_TRUE(walked["running"].get<bool>()) << walked.dump();
    EXPECT_GT(walked["fov"].get<double>(), 104.0) << "the view widens at a run";
    EXPECT_GT(walked["pos"][2].get<double>(), 19.0) << walked.dump();

    const auto jumps = Events(all, "jump"), lands = Events(all, "land");
    ASSERT_EQ(jumps.size(), 1u);
    ASSERT_GE(lands.size(), 1u);
    const double air = lands[0]["t"].get<double>() - jumps[0]["t"].get<double>();
    EXPECT_NEAR(air, 0.9, 0.1);

    // Asked to stand at 6.45 under the beam, still down at 6.6; up by himself past it.
    const auto under = StatusAt(all, 6.6);
    ASSERT_FALSE(under.is_null());
    EXPECT_TRUE(under["crouching"].get<bool>()) << under.dump();
    EXPECT_NEAR(under["pos"][2].get<double>(), 44.0, 0.75) << "under the beam, 30 m on from the spawn";
    const auto past = StatusAt(all, 8.0);
    EXPECT_FALSE(past["crouching"].get<bool>()) << "stood up by himself past the beam: " << past.dump();
    EXPECT_GT(past["pos"][2].get<double>(), 45.0);
    // The press at 6.45 must leave no event of its own: one "on" at 5.0 and one "off" past the
    // beam. Standing up under the beam and ducking again would make four.
    const auto crouches = Events(all, "crouch");
    ASSERT_EQ(crouches.size(), 2u);
    EXPECT_TRUE(crouches[0]["on"].get<bool>());
    EXPECT_FALSE(crouches[1]["on"].get<bool>());

    // A loose bound that suits both modes, since the mouse script turns 40 degrees and the touch
    // script 15.
    const auto looked = StatusAt(all, 8.5);
    EXPECT_GT(std::abs(looked["yaw"].get<double>() - 0.0), 5.0) << looked.dump();

    // Fire is held from 9.0 to 13.0, so thirty rounds have to leave in under 4 s, more than 7.5 a
    // second, with time over for the dry click.
    const auto shots = Events(all, "shot");
    ASSERT_EQ(shots.size(), 30u) << "a magazine of the Ranger";
    EXPECT_EQ(shots.back()["ammo"], 0);
    const auto dry = Events(all, "dry_fire");
    ASSERT_EQ(dry.size(), 1u) << "one click for the press that ran dry";
    EXPECT_GT(dry[0]["t"].get<double>(), shots.back()["t"].get<double>());
    const auto started = Events(all, "reload_started"), done = Events(all, "reload_done");
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(started[0]["empty"].get<bool>());
    EXPECT_EQ(done[0]["ammo"], 30);
    // The first equip is the weapon the game starts with. The switch asked for at 14.0 falls
    // inside the reload and must be dropped, not kept for later: either way of honouring it would
    // add a third event once the one at 16.5 takes effect.
    const auto equipped = Events(all, "weapon_equipped");
    ASSERT_EQ(equipped.size(), 2u);
    EXPECT_EQ(equipped[0]["weapon"], "Ranger");
    EXPECT_EQ(equipped[1]["weapon"], "Sidearm");
    EXPECT_EQ(equipped[1]["index"], 1);
    EXPECT_GT(equipped[1]["t"].get<double>(), done[0]["t"].get<double>()) << "not during the reload";
  }
};

// Ends the last entry with a newline too, so each event is a whole line of the script file.
std::string Lines(const std::vector<std::string>& l) {
  std::string s;
  for (const auto& x : l) s += x + "\n";
  return s;
}

// Forward is held from 0.5 to 7.6 across the run, the walk and the crouch; only shift, let go at
// 3.3, separates running from walking.
TEST_F(PlayerScenarioTest, KeyboardAndMouse) {
  const std::string script = Lines({
      R"({"t":0.1,"console":"god on"})",
      R"({"t":0.5,"key":"w","down":true})",
      R"({"t":0.5,"key":"left shift","down":true})",
      R"({"t":2.0,"console":"status"})",
      R"({"t":2.5,"key":"space","down":true})",
      R"({"t":2.55,"key":"space","down":false})",
      R"({"t":3.3,"key":"left shift","down":false})",
      R"({"t":5.0,"key":"c","down":true})",
      R"({"t":5.05,"key":"c","down":false})",
      R"({"t":6.45,"key":"c","down":true})",
      R"({"t":6.5,"key":"c","down":false})",
      R"({"t":6.6,"console":"status"})",
      R"({"t":7.6,"key":"w","down":false})",
      R"({"t":8.0,"console":"status"})",
      R"({"t":8.1,"mouse":{"dx":200,"dy":30}})",
      R"({"t":8.5,"console":"status"})",
      R"({"t":9.0,"button":0,"down":true})",
      R"({"t":13.0,"button":0,"down":false})",
      R"({"t":13.5,"key":"r","down":true})",
      R"({"t":13.55,"key":"r","down":false})",
      R"({"t":14.0,"wheel":1})",
      R"({"t":16.5,"wheel":1})",
  });
  auto all = Play(17.5, script);
  // A failed ASSERT in there returns from that function alone, so the angle checks below still
  // run.
  CheckTheMoves(all);
  const auto looked = StatusAt(all, 8.5);
  EXPECT_NEAR(looked["yaw"].get<double>(), 40.0, 0.5) << "200 pixels at 0.2 degrees each";
  EXPECT_NEAR(looked["pitch"].get<double>(), 6.0, 0.5);
}

TEST_F(PlayerScenarioTest, TouchWithTheJoystickAndButtons) {
  // The floating stick: a finger lands in its area and slides up (full: a run; 0.85: a walk).
  const std::string script = Lines({
      R"({"t":0.1,"console":"god on"})",
      R"({"t":0.5,"touch":{"id":1,"x":300,"y":250,"phase":"began"}})",
      R"({"t":0.55,"touch":{"id":1,"x":300,"y":400,"phase":"moved"}})",
      R"({"t":2.0,"console":"status"})",
      R"({"t":2.5,"tap":"Canvas/Controls/Jump"})",
      R"({"t":3.3,"touch":{"id":1,"x":300,"y":377,"phase":"moved"}})",
      R"({"t":5.0,"tap":"Canvas/Controls/Crouch"})",
      R"({"t":5.0,"touch":{"id":1,"x":300,"y":400,"phase":"moved"}})",
      R"({"t":6.45,"tap":"Canvas/Controls/Crouch"})",
      R"({"t":6.6,"console":"status"})",
      R"({"t":7.6,"touch":{"id":1,"phase":"ended"}})",
      R"({"t":8.0,"console":"status"})",
      R"({"t":8.1,"touch":{"id":2,"x":1300,"y":700,"phase":"began"}})",
      R"({"t":8.2,"touch":{"id":2,"x":1400,"y":700,"phase":"moved"}})",
      R"({"t":8.3,"touch":{"id":2,"phase":"ended"}})",
      R"({"t":8.5,"console":"status"})",
      R"({"t":9.0,"press":"Canvas/Controls/Fire"})",
      R"({"t":13.0,"release":"Canvas/Controls/Fire"})",
      R"({"t":13.5,"tap":"Canvas/Controls/Reload"})",
      R"({"t":14.0,"tap":"Canvas/Controls/SwitchWeapon"})",
      R"({"t":16.5,"tap":"Canvas/Controls/SwitchWeapon"})",
  });
  auto all = Play(17.5, script, {"--touch"});
  CheckTheMoves(all);
  EXPECT_NEAR(StatusAt(all, 8.5)["yaw"].get<double>(), 15.0, 0.5) << "100 pixels of the look finger at 0.15";
}

}  // namespace
}  // namespace gh::test
