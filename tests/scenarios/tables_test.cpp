// The game's tuning tables: a run on a table that does not read is refused before it starts.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GameRun.h"

namespace gh::test {
namespace {

// Breaks one table at a time and checks that the game refuses to start, saying which file, entry
// and member is at fault. Tables makes a fresh copy of the shipped data in the test's folder with
// one edit, and the game is pointed at it with --tables. Each case must give exit code 2, one line
// of output and no trace file. A last run on an unedited copy shows that the refusals come from
// the edits and not from the copying. The copy has to be deleted before each call of Tables.
class TablesTest : public GameRunTest {
 protected:
  // A copy of the shipped tables with one text replaced in one of them.
  std::filesystem::path Tables(const std::string& file, const std::string& from, const std::string& to) {
    const std::filesystem::path t = dir / "tables";
    // Without an overwrite option this throws when a file is already there, which is why the
    // callers remove the folder first.
    std::filesystem::copy(GATEHOLD_SOURCE_DIR "/data", t, std::filesystem::copy_options::recursive);
    // An empty file name asks for the plain copy.
    if (file.empty()) return t;
    std::ifstream in(t / file);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    // Closed before the file is removed or rewritten; Windows refuses to remove a file that is
    // still open.
    in.close();
    // Only the first occurrence is replaced, so a text that appears more than once has to be made
    // longer until its first match is the wanted one, as the Barrel1 case does by including the
    // name and position.
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // The failure is already noted; the untouched copy goes back, and the run on it then fails the
    // exit code check as well.
    if (at == std::string::npos) return t;
    // A marker, not a replacement text: the file itself is deleted. The search above still comes
    // first, so such a case needs a text the file contains, such as "{".
    if (to == "<removed>") {
      std::filesystem::remove(t / file);
    } else {
      s.replace(at, from.size(), to);
      std::ofstream(t / file) << s;
    }
    return t;
  }
};

// One edit and the refusal it must cause. The line may stop early, after "member "kind": " for
// instance, where the rest of the message is left open.
struct BadTable {
  const char* what;
  std::string file, from, to;
  std::string line;  // the one line on stderr
};

TEST_F(TablesTest, ARunOnABadTableIsRefusedWithTheFileEntryAndMember) {
  // The texts must match the shipped tables to the space, and the expected lines carry positions
  // in them: "pieces[4] (WallNorthWest)" changes if a piece is added before that wall. Cutting
  // "size" from three numbers to two tests the shape of a value, "speed" at -5 its range of 0 to
  // 50, and "cameraLnad" or "Viperr" a name that no longer matches. The crystal case takes out one
  // entry of five across a line break, so the reader finds 4.
  const BadTable cases[] = {
      {"arena: a size of two numbers", "arena.json", "\"size\": [47, 4, 1]", "\"size\": [47, 4]",
       "gatehold: cannot read the game's tables: arena.json: entry pieces[4] (WallNorthWest): member \"size\": "
       "expected 3 numbers"},
      {"arena: a prop of a kind the builder does not make", "arena.json", "\"kind\": \"watertank\"",
       "\"kind\": \"windmill\"",
       "gatehold: cannot read the game's tables: arena.json: entry props[32] (WaterTank): member \"kind\": "},
      {"arena: a prop named like a piece", "arena.json", "\"name\": \"CarYard\"", "\"name\": \"Bunker0\"",
       "gatehold: cannot read the game's tables: arena.json: top level: member \"props\": two pieces are "
       "named \"Bunker0\""},
      {"arena: buttresses closer than the walls allow", "arena.json", "\"buttressSpacing\": 8",
       "\"buttressSpacing\": 0.5",
       "gatehold: cannot read the game's tables: arena.json: entry walls: member \"buttressSpacing\": out of range"},
      {"arena: gates pushed in further than the yard allows", "arena.json", "\"gatePush\": 0.6", "\"gatePush\": 9",
       "gatehold: cannot read the game's tables: arena.json: entry level: member \"gatePush\": out of range"},
      {"zombies: a negative chase speed", "zombies.json", "\"speed\": 5", "\"speed\": -5",
       "gatehold: cannot read the game's tables: zombies.json: entry chase: member \"speed\": out of range 0 to 50"},
      {"props: a barrel turned past a full circle", "props.json", "\"name\": \"Barrel1\", \"at\": [11, 0, 36], \"yaw\": 0",
       "\"name\": \"Barrel1\", \"at\": [11, 0, 36], \"yaw\": 400",
       "gatehold: cannot read the game's tables: props.json: entry barrels[1] (Barrel1): member \"yaw\": out of range "
       "-360 to 360"},
      {"weapons: a shotgun without pellets", "weapons.json", "\"shotCount\": 8", "\"shotCount\": 0",
       "gatehold: cannot read the game's tables: weapons.json: entry weapons[2] (Thunder): member \"shotCount\": "
       "out of range 1 to 32"},
      {"motions: a stance naming a curve set that is not there", "motions.json", "\"landing\": \"cameraLand\"",
       "\"landing\": \"cameraLnad\"",
       "gatehold: cannot read the game's tables: motions.json: top level: member \"camera\": no curve set is named "
       "\"cameraLnad\""},
      {"motions: a curve key without its value", "motions.json", "\"locationZ\": [0, 0, 1, -0.035, 10, -0.06]",
       "\"locationZ\": [0, 0, 1, -0.035, 10]",
       "gatehold: cannot read the game's tables: motions.json: top level: member \"curveSets\": set \"recoilItem\": "
       "a curve needs time, value pairs"},
      {"motions: a weapon of weapons.json left out", "motions.json", "{\"name\": \"Viper\", \"item\": \"pistol\"}",
       "{\"name\": \"Viperr\", \"item\": \"pistol\"}",
       "gatehold: cannot read the game's tables: motions.json: member \"weapons\": weapon \"Viper\" of weapons.json "
       "is not listed"},
      {"motions: a spring of three numbers", "motions.json", "\"swaySpring\": [14, 120, 1, 1]",
       "\"swaySpring\": [14, 120, 1]",
       "gatehold: cannot read the game's tables: motions.json: entry camera.standing: member \"swaySpring\": expected 4 "
       "to 4 entries, found 3"},
      {"powerups: a grenade whose least push is above its most", "powerups.json", "\"minForce\": 1500",
       "\"minForce\": 3000",
       "gatehold: cannot read the game's tables: powerups.json: entry grenade: member \"minForce\": above maxForce"},
      {"powerups: a mine that pays the player", "powerups.json", "\"mine\": 10", "\"mine\": -10",
       "gatehold: cannot read the game's tables: powerups.json: entry prices: member \"mine\": out of range"},
      {"boss: four crystals", "boss.json",
       "{\"name\": \"CrystalNorthEast\", \"at\": [30, 0, 26]},\n    {\"name\": \"CrystalMiddle\", \"at\": [0, 0, -14]}",
       "{\"name\": \"CrystalNorthEast\", \"at\": [30, 0, 26]}",
       "gatehold: cannot read the game's tables: boss.json: top level: member \"crystals\": expected 5 to 5 entries, found 4"},
      {"boss: a creature too small to see", "boss.json", "\"scale\": 1.8", "\"scale\": 0.1",
       "gatehold: cannot read the game's tables: boss.json: top level: member \"scale\": out of range 0.2 to 5"},
      {"zombies: the table is gone", "zombies.json", "{", "<removed>",
       "gatehold: cannot read the game's tables: zombies.json: "},
  };
  for (const BadTable& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the last case's edit, so that each run sees one fault and not the sum of them.
    std::filesystem::remove_all(dir / "tables");
    // A trace left by a case that wrongly ran would otherwise be blamed on the next one.
    std::filesystem::remove(dir / "trace.jsonl");
    const auto tables = Tables(c.file, c.from, c.to);
    RunResult r = RunGame(Headless({"--scene", "2", "--frames", "10", "--tables", tables.string(), "--trace",
                                    (dir / "trace.jsonl").string()}));
    EXPECT_EQ(r.exitCode, 2) << r.output;
    // rfind with position 0 can match only at the start, so this asks that the output begins with
    // the line.
    EXPECT_EQ(r.output.rfind(c.line, 0), 0u) << r.output;
    // One newline in all: the first fault ends the reading, with no second message after it.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "trace.jsonl")) << "nothing ran";
  }
  // The same copy untouched plays.
  std::filesystem::remove_all(dir / "tables");
  RunResult r = RunGame(Headless({"--scene", "2", "--frames", "10", "--tables", Tables("", "", "").string()}));
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
}  // namespace gh::test
