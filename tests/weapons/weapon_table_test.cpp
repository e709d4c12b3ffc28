// The shipped weapon table, what it refuses, and the arms timings made from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "persistence/SaveRecords.h"
#include "platform/core/Table.h"
#include "player/WeaponAnimationData.h"
#include "weapons/WeaponTable.h"

namespace gh::test {
namespace {

// Loads the shipped weapon JSON as text and checks the table read from it, the messages for
// damaged copies of it, the limits it gives to save records and the arms timings derived from its
// clip lengths. The tests go through ReadTableText, either by way of Shipped or with one piece of
// the text replaced. Lookups by kind return pointers into the table, so a test keeps its table in
// a local variable for as long as it uses them.
std::string ShippedText() {
  std::ifstream in(GATEHOLD_SOURCE_DIR "/data/weapons.json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A failed read is recorded with its message but does not stop the test, so callers may go on with
// an incomplete table; the first test guards its loops and lookups with assertions of its own.
WeaponTable Shipped() {
  WeaponTable t;
  std::string error;
  EXPECT_TRUE(ReadTableText("weapons.json", ShippedText(), t, &error)) << error;
  return t;
}

// Gives the first entry of that kind together with its index, which serves as the weapon's id.
// When there is none it returns null and leaves id as it was.
const WeaponEntry* Kind(const WeaponTable& t, const std::string& kind, int* id = nullptr) {
  for (std::size_t i = 0; i < t.weapons.size(); ++i)
    if (t.weapons[i].kind == kind) {
      if (id) *id = static_cast<int>(i);
      return &t.weapons[i];
    }
  return nullptr;
}

TEST(WeaponTable, TheShippedTableHasEveryKindInItsLists) {
  const WeaponTable t = Shipped();
  ASSERT_GE(t.weapons.size(), 14u);
  EXPECT_EQ(t.secondaryStart, 8);
  // Primaries are the ids below primaryEnd and secondaries those from secondaryStart on, so 8 and
  // 12 make the lists overlap in four weapons.
  EXPECT_EQ(t.primaryEnd, 12) << "ids 8 to 11 are offered in both lists";
  for (const char* kind : {"assault rifle", "SMG", "pump shotgun", "bolt-action sniper", "LMG", "grenade launcher",
                           "rocket launcher", "carbine", "machine pistol", "sawed-off shotgun", "revolver", "pistol"}) {
    SCOPED_TRACE(kind);
    EXPECT_NE(Kind(t, kind), nullptr);
  }
  int id = -1;
  const WeaponEntry* pump = Kind(t, "pump shotgun", &id);
  ASSERT_TRUE(pump);
  EXPECT_TRUE(pump->cycledReload && pump->isShotGun);
  EXPECT_EQ(pump->shotCount, 8);
  EXPECT_LT(id, t.secondaryStart) << "a primary only";
  const WeaponEntry* sniper = Kind(t, "bolt-action sniper");
  EXPECT_TRUE(sniper->boltAction && sniper->isSniper);
  EXPECT_EQ(Kind(t, "grenade launcher")->tag, "GrenadeLauncher");
  const WeaponEntry* bazooka = Kind(t, "rocket launcher");
  EXPECT_EQ(bazooka->tag, "RocketLauncher");
  EXPECT_TRUE(bazooka->isBazooka);
  // This lookup overwrites the id that the pump shotgun left there, so the check below is about
  // the pistol.
  ASSERT_TRUE(Kind(t, "pistol", &id));
  EXPECT_GE(id, t.primaryEnd) << "pistols are secondaries only";

  // The first record of every weapon is what a bought weapon starts with.
  for (std::size_t i = 0; i < t.weapons.size(); ++i) {
    // The index is passed in and comes back as the record's weaponID.
    const WeaponData d = t.weapons[i].FirstRecord(static_cast<int>(i));
    SCOPED_TRACE(t.weapons[i].weaponName);
    EXPECT_EQ(d.weaponID, static_cast<int>(i));
    EXPECT_EQ(d.level10, kNoneId);
    EXPECT_EQ(d.level50, kNoneId);
    EXPECT_GT(d.damage, 0);
    EXPECT_FALSE(t.weapons[i].attachments.magazines.empty());
    EXPECT_FALSE(t.weapons[i].attachments.muzzles.empty()) << "entry 0 gives the flash and the fire sound";
  }
}

// One way to spoil the table: the text to replace, its replacement, and the beginning of the
// message expected for it.
struct BadWeapons {
  const char* what;
  std::string from, to;
  std::string error;
};

TEST(WeaponTable, BadInputIsRefusedNamingTheEntryAndMember) {
  const std::string good = ShippedText();
  // The numbers sit just outside what is allowed. A weapon with 3 scopes has parts 0 to 2, so
  // scopeID 3 is refused, and a secondary start of 13 lies beyond the primary end of 12, which
  // leaves no weapon in both lists.
  const BadWeapons cases[] = {
      {"a pellet count of zero", "\"shotCount\": 8", "\"shotCount\": 0",
       "weapons.json: entry weapons[2] (Thunder): member \"shotCount\": out of range 1 to 32"},
      {"an unknown tag", "\"tag\": \"RocketLauncher\"", "\"tag\": \"Rocket\"",
       "weapons.json: entry weapons[6] (Bazooka): member \"tag\": "},
      {"a magazine of no rounds", "\"ammunitionTotal\": 30", "\"ammunitionTotal\": 0",
       "weapons.json: entry weapons[0].attachments.magazines[0] (Standard): member \"ammunitionTotal\": out of range 1 to 500"},
      {"a fire sound nobody makes", "\"fireSounds\": \"gunshot_rifle\"", "\"fireSounds\": \"gunshot_rifel\"",
       "weapons.json: entry weapons[0].attachments.muzzles[0] (Flash): member \"fireSounds\": \"gunshot_rifel\" is not a gunshot"},
      {"a first record fitting a scope the weapon lacks", "\"damage\": 40, \"recoil\": 3, \"attackSpeed\": 600, "
       "\"reloadTime\": 1.0, \"scopeID\": -99", "\"damage\": 40, \"recoil\": 3, \"attackSpeed\": 600, "
       "\"reloadTime\": 1.0, \"scopeID\": 3",
       "weapons.json: entry weapons[0] (Ranger): member \"record\": scopeID 3 is not one of its 3 parts"},
      {"no weapon in both lists", "\"secondaryStart\": 8", "\"secondaryStart\": 13",
       "weapons.json: top level: member \"secondaryStart\": the secondary list starts after"},
      {"a skin the table lacks", "\"skinID\": 0, \"weaponLevel\": 1}", "\"skinID\": 9, \"weaponLevel\": 1}",
       "weapons.json: top level: member \"weapons\": weapons[0] (Ranger) skinID 9 is not one of the 6 skins"},
      {"a member left out", "\"isBazooka\": false,", "", "weapons.json: entry weapons[0] (Ranger): member \"isBazooka\": missing"},
  };
  for (const BadWeapons& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = good;
    // The first match is the one replaced, so the entry named in the expected message depends on
    // the order of the shipped file. Reordering weapons or changing these values there means
    // updating the cases.
    const auto at = text.find(c.from);
    // Stops when the shipped text no longer contains the piece; otherwise the case would not be
    // testing a damaged table at all.
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, c.from.size(), c.to);
    WeaponTable t;
    // A value the shipped table does not have, so finding it again after the refusal shows that
    // the failed read wrote nothing here.
    t.primaryEnd = -1;
    std::string error;
    EXPECT_FALSE(ReadTableText("weapons.json", text, t, &error));
    // Compares only the beginning, so a case may leave the rest of a message open, as the one with
    // the unknown tag does.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(t.primaryEnd, -1) << "left unchanged";
  }
}

TEST(WeaponTable, ItsIdsAreWhatSaveRecordsMayName) {
  const WeaponTable t = Shipped();
  const SaveTableLimits l = t.Limits();
  ASSERT_EQ(l.weapons.size(), t.weapons.size());
  EXPECT_EQ(l.skins, static_cast<int>(t.skins.size()));
  EXPECT_EQ(l.weapons[0].scopes, static_cast<int>(t.weapons[0].attachments.scopes.size()));
  EXPECT_EQ(l.weapons[0].muzzles, static_cast<int>(t.weapons[0].attachments.muzzles.size()));
  // The second argument chooses the list, true for primaries. Id 9 lies in the overlap, 12 is the
  // first past the primaries, 7 the last before the secondaries, and the table's size is one past
  // the last weapon.
  EXPECT_TRUE(l.InSlot(9, true) && l.InSlot(9, false)) << "in both lists";
  EXPECT_FALSE(l.InSlot(12, true));
  EXPECT_FALSE(l.InSlot(7, false));
  EXPECT_FALSE(l.InSlot(static_cast<int>(t.weapons.size()), false));
}

// The table's clip lengths replace the rifle's timing record: each weapon's arms clips are the
// rifle's, stretched to its lengths; the assault rifle has the rifle's own.
TEST(WeaponTable, ArmsTimingsComeFromTheClipLengths) {
  const WeaponTable t = Shipped();
  const WeaponAnimationData& rifle = TestRifleAnimation();
  const WeaponAnimationData ar = ArmsAnimationFor(*Kind(t, "assault rifle"));
  const std::pair<const ArmsClip*, const ArmsClip*> same[] = {
      {&ar.fire, &rifle.fire},       {&ar.reload, &rifle.reload},   {&ar.reloadEmpty, &rifle.reloadEmpty},
      {&ar.holster, &rifle.holster}, {&ar.bolt, &rifle.bolt},       {&ar.reloadInsert, &rifle.reloadInsert}};
  for (const auto& [got, want] : same) {
    EXPECT_FLOAT_EQ(got->length, want->length);
    // The counts must match before the loop below, which uses one index for both lists.
    ASSERT_EQ(got->events.size(), want->events.size());
    for (std::size_t i = 0; i < got->events.size(); ++i) EXPECT_FLOAT_EQ(got->events[i].time, want->events[i].time);
  }

  const WeaponEntry& lmg = *Kind(t, "LMG");
  const WeaponAnimationData a = ArmsAnimationFor(lmg);
  EXPECT_FLOAT_EQ(a.reload.length, lmg.clips.reload);
  ASSERT_EQ(a.reload.events.size(), rifle.reload.events.size());
  for (std::size_t i = 0; i < a.reload.events.size(); ++i) {
    EXPECT_EQ(a.reload.events[i].functionName, rifle.reload.events[i].functionName);
    // Stretching keeps an event at the same fraction of its clip: one at 1 second of 2 would move
    // to 1.5 seconds of 3. The ratios are compared with a small tolerance because both come from
    // rounded divisions.
    EXPECT_NEAR(a.reload.events[i].time / a.reload.length, rifle.reload.events[i].time / rifle.reload.length, 1e-5);
    EXPECT_LT(a.reload.events[i].time, a.reload.length) << "every event still falls inside its clip";
  }
  EXPECT_TRUE(ArmsAnimationFor(*Kind(t, "pump shotgun")).cycledReload);
}

}  // namespace
}  // namespace gh::test
