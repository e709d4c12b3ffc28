/*
 * Reads the game's ten tables into a local set, checks the rules that span several of them, and
 * only then replaces the one shared set that CurrentGameTables hands out. A failed load therefore
 * leaves the previous tables in use.
 */
#include "scenes/GameTables.h"

#include <algorithm>
#include <set>

#include "platform/core/Log.h"
#include "platform/core/Table.h"

namespace gh {

template <class V> void Fields(ArenaTable& r, V& v) {
  v("pieces", r.pieces, TableCount{1, 512});
  v("props", r.props, TableCount{0, 512});
  v("walls", r.walls);
  v("spawns", r.spawns);
  v("level", r.level);
  v("car", r.car);
  v("touchControlls", r.touchControlls);
  // The checks below compare entries with each other, so they wait until every member has read
  // well.
  if (!v.ok()) return;
  // The builder wires the first gate as the left one and the second as the right one.
  int gates = 0;
  std::set<std::string> names;
  for (const ArenaPiece& p : r.pieces) {
    gates += p.kind == "gate";
    if (!names.insert(p.name).second) return v.Fail("pieces", "two pieces are named \"" + p.name.substr(0, 60) + "\"");
  }
  // Reserved before the props are checked, so a prop cannot take the car's name.
  names.insert(r.car.name);
  for (const ArenaProp& p : r.props)
    if (!names.insert(p.name).second) return v.Fail("props", "two pieces are named \"" + p.name.substr(0, 60) + "\"");
  if (gates != 2) v.Fail("pieces", "expected 2 gates, found " + std::to_string(gates));
}

namespace {
GameTables g_tables;
bool g_loaded = false;
}  // namespace

bool LoadGameTables(std::string* error) {
  GameTables t;
  if (!LoadTable("arena.json", t.arena, error) || !LoadTable("props.json", t.props, error) ||
      !LoadTable("zombies.json", t.zombies, error) || !LoadTable("player.json", t.player, error) ||
      !LoadTable("feel.json", t.feel, error) || !LoadTable("builder.json", t.builder, error) ||
      !LoadWeaponTable(t.weapons, error) || !LoadTable("motions.json", t.motions, error) ||
      !LoadTable("powerups.json", t.powerups, error) || !LoadTable("boss.json", t.boss, error))
    return false;
  for (const WeaponEntry& w : t.weapons.weapons)
    if (!t.motions.ForWeapon(w.weaponName)) {
      if (error) *error = "motions.json: member \"weapons\": weapon \"" + w.weaponName.substr(0, 60) + "\" of weapons.json is not listed";
      return false;
    }
  const PlayerCarried& c = t.player.carried;
  const int count = static_cast<int>(t.weapons.weapons.size());
  // The lower bound of primary comes from its range in Fields. With primaryEnd 12 but only 10
  // weapons, 9 is the highest primary accepted.
  if (c.primary >= std::min(t.weapons.primaryEnd, count) || c.secondary < t.weapons.secondaryStart || c.secondary >= count) {
    if (error)
      *error = "player.json: member \"carried\": primary " + std::to_string(c.primary) + " or secondary " +
               std::to_string(c.secondary) + " is not in its list of weapons.json";
    return false;
  }
  // Runs after the last check, so refused tables never change the save limits, and before the move
  // empties t.
  ApplySaveLimits(t.weapons);
  g_tables = std::move(t);
  g_loaded = true;
  return true;
}

// The address stays the same across loads, but a later load replaces the contents, so do not keep
// references to vector elements. A failed read is not remembered: the next call tries again.
const GameTables* CurrentGameTables() {
  if (g_loaded) return &g_tables;
  std::string error;
  if (LoadGameTables(&error)) return &g_tables;
  Log::Error("cannot read the game's tables: " + error);
  return nullptr;
}

}  // namespace gh
