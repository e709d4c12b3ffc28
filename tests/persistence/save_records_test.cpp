/*
 * Pins the JSON form of the save records in both directions: the exact text ToJson writes and
 * which texts FromJson accepts. The writing tests compare whole strings, so a change in member
 * order, spacing or number format fails them. The reading tests build records from text in any
 * member order and check that missing members keep a new record's values. Round trips through both
 * functions tie the two halves together. Texts of the wrong shape, type or range must give an
 * empty result.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstring>

#include "persistence/SaveRecords.h"

namespace gh {
namespace {

// Sets part of the record and leaves laserID, weaponXP, the levels and the section flags at their
// defaults, so kWeapon3Text also pins those defaults as 0 and false.
WeaponData Weapon3() {
  WeaponData w;
  w.weaponID = 3;
  w.scopeID = -99;
  w.gripID = -99;
  w.muzzleID = -99;
  w.skinID = 0;
  w.damage = 50;
  w.recoil = 1;
  w.attackSpeed = 1;
  w.reloadTime = 1.0f;
  w.isWeaponUnlocked = true;
  return w;
}

// Must change together with Weapon3(). It is used twice, for the record alone and inside a
// bundle's list.
const char* kWeapon3Text =
    "{\"weaponID\":3,\"scopeID\":-99,\"gripID\":-99,\"muzzleID\":-99,\"skinID\":0,\"laserID\":0,\"damage\":50,"
    "\"recoil\":1,\"attackSpeed\":1,\"reloadTime\":1.0,\"weaponXP\":0,\"weaponLevel\":0,\"isWeaponUnlocked\":true,"
    "\"level10\":0,\"level20\":0,\"level30\":0,\"level40\":0,\"level50\":0,\"scopesSection\":false,"
    "\"gripSection\":false,\"muzzleSection\":false,\"laserSection\":false}";

TEST(SaveRecords, CompactTextInRecordOrder) {
  CollectionData points{32000, true, 0};
  BuyData skins;
  BuyData bought{{4, 1, 7}};
  PickedWeaponData picked{5, 0};
  TutorialData tutorial{true};
  BundleCollection empty;
  BundleCollection one;
  one.weaponData.emplace().push_back(std::make_shared<WeaponData>(Weapon3()));
  BundleCollection noEntries;
  // An engaged but empty list writes [], while the unset optional in `empty` writes null.
  noEntries.weaponData.emplace();

  const std::pair<std::string, std::string> cases[] = {
      {ToJson(points), "{\"collectedPoints\":32000,\"setDataFirstTime\":true,\"waveCount\":0}"},
      {ToJson(CollectionData{-5, false, 2147483647}),
       "{\"collectedPoints\":-5,\"setDataFirstTime\":false,\"waveCount\":2147483647}"},
      {ToJson(skins), "{\"skinID\":[]}"},
      {ToJson(bought), "{\"skinID\":[4,1,7]}"},
      {ToJson(picked), "{\"primaryWeaponID\":5,\"secondaryWeaponID\":0}"},
      {ToJson(tutorial), "{\"tutorialCompleted\":true}"},
      {ToJson(Weapon3()), kWeapon3Text},
      {ToJson(empty), "{\"weaponData\":null}"},
      {ToJson(noEntries), "{\"weaponData\":[]}"},
      {ToJson(one), std::string("{\"weaponData\":[") + kWeapon3Text + "]}"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

// Shortest means the fewest digits that read back as the same float: FLT_TRUE_MIN is about
// 1.4e-45, yet 1.0e-45 is enough to identify it. A whole number gains ".0", placed before any
// exponent, so 1e20f becomes 1.0e+20.
TEST(SaveRecords, FloatsAreShortestWithAFractionalPart) {
  const std::pair<float, const char*> cases[] = {
      {1.0f, "1.0"},      {1.4f, "1.4"},          {0.1f, "0.1"},
      {-2.5f, "-2.5"},    {0.0f, "0.0"},          {-0.0f, "-0.0"},
      {100.0f, "100.0"},  {1e20f, "1.0e+20"},     {1e-7f, "1.0e-07"},
      {FLT_MAX, "3.4028235e+38"}, {FLT_TRUE_MIN, "1.0e-45"}, {16777216.0f, "16777216.0"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(FloatToJson(v), text) << text;
}

// 0x7F800000 is the pattern of infinity, so the loop stops short of infinities and NaNs. The odd
// step varies the low mantissa bits as well as the exponent and gives 1021 patterns, each tried
// with both signs.
TEST(SaveRecords, EveryFloatReadsBackBitForBit) {
  // A spread of bit patterns across all finite floats, both signs.
  for (uint32_t bits = 0; bits < 0x7F800000u; bits += 0x1FFFF3) {
    for (uint32_t sign : {0u, 0x80000000u}) {
      WeaponData w;
      w.reloadTime = std::bit_cast<float>(bits | sign);
      const auto back = FromJson<WeaponData>(ToJson(w));
      ASSERT_TRUE(back) << ToJson(w);
      // Bits are compared because 0.0f == -0.0f holds, so a float comparison would miss a lost
      // sign.
      ASSERT_EQ(std::bit_cast<uint32_t>(back->reloadTime), bits | sign) << FloatToJson(w.reloadTime);
    }
  }
}

TEST(SaveRecords, ReadsMembersByNameInAnyOrder) {
  const auto r = FromJson<CollectionData>(
      "{ \"waveCount\" : 7, \"unknown\": {\"a\":[1,2]}, \"collectedPoints\": 5 }");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->collectedPoints, 5);
  EXPECT_FALSE(r->setDataFirstTime);  // missing: a new record's value
  EXPECT_EQ(r->waveCount, 7);

  // A float member takes an integer token: 2 reads as 2.0f. The reverse fails, as 1.0 for an
  // integer member is among the refused texts below.
  const auto w = FromJson<WeaponData>("{\"level50\":3,\"reloadTime\":2,\"weaponID\":9,\"laserSection\":true}");
  ASSERT_TRUE(w);
  WeaponData want;
  want.weaponID = 9;
  want.reloadTime = 2.0f;
  want.level50 = 3;
  want.laserSection = true;
  EXPECT_EQ(*w, want);

  WeaponData all;
  int32_t n = 1;
  // Gives the sixteen integers distinct values of alternating sign: weaponID -1, scopeID 2, gripID
  // -3, up to level50 16. Two members swapped or dropped in either direction would then break the
  // equality.
  for (int32_t* f : {&all.weaponID, &all.scopeID, &all.gripID, &all.muzzleID, &all.skinID, &all.laserID, &all.damage,
                     &all.recoil, &all.attackSpeed, &all.weaponXP, &all.weaponLevel, &all.level10, &all.level20,
                     &all.level30, &all.level40, &all.level50})
    *f = (n % 2 ? -n : n), ++n;
  all.reloadTime = 0.35f;
  // scopesSection and muzzleSection stay false, so neighbouring flags differ and a mix-up between
  // them shows.
  all.isWeaponUnlocked = all.gripSection = all.laserSection = true;
  EXPECT_EQ(FromJson<WeaponData>(ToJson(all)), all);
}

TEST(SaveRecords, IntegersAtTheInt32Limits) {
  const auto lo = FromJson<PickedWeaponData>("{\"primaryWeaponID\":-2147483648,\"secondaryWeaponID\":2147483647}");
  ASSERT_TRUE(lo);
  EXPECT_EQ(lo->primaryWeaponID, INT32_MIN);
  EXPECT_EQ(lo->secondaryWeaponID, INT32_MAX);
}

// Covers broken syntax, a second value after the record, wrong types and numbers one past either
// int32 limit. 18446744073709551616 is 2^64, which would come out as 0 if it wrapped.
TEST(SaveRecords, TextsThatAreNoRecord) {
  const char* texts[] = {
      "null", "", " ", "{", "[]", "42", "\"text\"", "{} {}", "{\"collectedPoints\":5,}",
      "{\"collectedPoints\":\"5\"}", "{\"collectedPoints\":1.5}", "{\"collectedPoints\":1.0}",
      "{\"collectedPoints\":2147483648}", "{\"collectedPoints\":-2147483649}",
      "{\"collectedPoints\":18446744073709551616}", "{\"collectedPoints\":null}",
      "{\"setDataFirstTime\":1}", "{\"setDataFirstTime\":\"true\"}", "{\"waveCount\":[1]}",
  };
  for (const char* t : texts) EXPECT_FALSE(FromJson<CollectionData>(t)) << t;
  // An empty object is still a record, with each member at its default.
  EXPECT_TRUE(FromJson<CollectionData>("{}"));
}

TEST(SaveRecords, ListsAndNestedRecords) {
  EXPECT_EQ(FromJson<BuyData>("{\"skinID\":[4,2]}")->skinID, (std::vector<int32_t>{4, 2}));
  // For this list null counts as empty, whereas null for an integer member fails the whole record.
  EXPECT_TRUE(FromJson<BuyData>("{\"skinID\":null}")->skinID.empty());
  EXPECT_TRUE(FromJson<BuyData>("{}")->skinID.empty());
  EXPECT_FALSE(FromJson<BuyData>("{\"skinID\":[1,\"2\"]}"));
  // 4294967296 is 2^32 and would truncate to 0, so the range check must also cover list elements.
  EXPECT_FALSE(FromJson<BuyData>("{\"skinID\":[1,4294967296]}"));
  EXPECT_FALSE(FromJson<BuyData>("{\"skinID\":3}"));

  const auto bundle = FromJson<BundleCollection>("{\"weaponData\":[{\"weaponID\":3},{\"damage\":70,\"weaponID\":5}]}");
  ASSERT_TRUE(bundle && bundle->weaponData);
  ASSERT_EQ(bundle->weaponData->size(), 2u);
  EXPECT_EQ((*bundle->weaponData)[1]->weaponID, 5);
  EXPECT_EQ((*bundle->weaponData)[1]->damage, 70);
  // Here the record itself reads and its list is unset; in the next three refusals the whole
  // record fails.
  EXPECT_FALSE(FromJson<BundleCollection>("{\"weaponData\":null}")->weaponData);
  EXPECT_FALSE(FromJson<BundleCollection>("{}")->weaponData);
  EXPECT_FALSE(FromJson<BundleCollection>("{\"weaponData\":[1]}"));
  EXPECT_FALSE(FromJson<BundleCollection>("{\"weaponData\":[{\"weaponID\":\"x\"}]}"));
  EXPECT_FALSE(FromJson<BundleCollection>("{\"weaponData\":{}}"));

  EXPECT_FALSE(FromJson<WeaponData>("{\"reloadTime\":\"1\"}"));
  // 1e99 fits a double but lies beyond FLT_MAX, so it is refused, not turned into infinity.
  EXPECT_FALSE(FromJson<WeaponData>("{\"reloadTime\":1e99}"));
}

}  // namespace
}  // namespace gh
