/*
 * Checks how saved progress moves between the static state of SaveDataManager and its record
 * files. Most tests set the statics or write a record through FileManager, call one save or load,
 * then compare memory with the decoded text of the file, because the two may differ after a failed
 * save or a bounded load. Raw and WriteRaw go around the store's encoding, to plant damaged files
 * and to compare bytes before and after a call. The statics outlive a call, so a test that needs a
 * fresh launch on existing files calls test::ResetSaveState first. The later tests cover records
 * that do not parse, which are set aside before a save replaces them, and values out of range,
 * which are corrected in memory only.
 */
#include <gtest/gtest.h>

#include <climits>

#include "TestSupport.h"
#include "persistence/FileManager.h"
#include "persistence/ProductionEncryption.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Log.h"

namespace gh {
namespace {

using S = SaveDataManager;

class SaveDataManagerTest : public test::DataDirTest {
 protected:
  // Reads through the store, so tests compare plain JSON rather than encrypted bytes. A failed
  // load is a non-fatal failure that names the record, and the test goes on with whatever text
  // holds.
  std::string Stored(const std::string& name) {
    std::string text;
    EXPECT_TRUE(FileManager::LoadFromFile(name, text)) << name;
    return text;
  }
  // Sets the attachment and level ids to kNoneId because 0 is a real id: it would name the first
  // scope, grip or skin instead of none.
  static WeaponDataPtr Weapon(int32_t id, int32_t damage) {
    auto w = std::make_shared<WeaponData>();
    w->weaponID = id;
    w->damage = damage;
    w->scopeID = w->gripID = w->muzzleID = w->skinID = w->laserID = kNoneId;
    w->level10 = w->level20 = w->level30 = w->level40 = w->level50 = kNoneId;
    return w;
  }
  // Gives the ids in file order, read from disk and not from S::bundleCollection. A bundle that
  // does not parse and one without a list both give an empty vector.
  std::vector<int32_t> StoredIds() {
    auto bundle = FromJson<BundleCollection>(Stored("BundleCollection"));
    std::vector<int32_t> ids;
    if (bundle && bundle->weaponData)
      for (const auto& e : *bundle->weaponData) ids.push_back(e->weaponID);
    return ids;
  }
};

TEST_F(SaveDataManagerTest, FirstLaunchGrantIsGivenOnce) {
  S::IsFirstTimePoints();
  EXPECT_EQ(S::CollectedPoints, 32000);
  EXPECT_EQ(Stored("CollectionData"), "{\"collectedPoints\":32000,\"setDataFirstTime\":true,\"waveCount\":0}");
  // The stored flag is now true, so a second call must not add another 32000.
  S::IsFirstTimePoints();
  EXPECT_EQ(S::CollectedPoints, 32000);
  EXPECT_EQ(Stored("CollectionData"), "{\"collectedPoints\":32000,\"setDataFirstTime\":true,\"waveCount\":0}");
}

TEST_F(SaveDataManagerTest, PointsFirstSavedByAGameStillGetTheGrant) {
  // A game that saves before the grant leaves the flag false, so the grant is still owed and is
  // added to the earned points: 700 + 32000 = 32700.
  S::CollectedPoints = 700;
  S::WaveCountCurrent = 12;
  S::SaveCollectedPoints();
  EXPECT_EQ(Stored("CollectionData"), "{\"collectedPoints\":700,\"setDataFirstTime\":false,\"waveCount\":12}");
  // Clears the statics but keeps the file, so the 700 points and wave 12 seen below can only come
  // from the record.
  test::ResetSaveState();
  S::IsFirstTimePoints();
  EXPECT_EQ(S::CollectedPoints, 32700);
  EXPECT_EQ(S::WaveCountCurrent, 12);
  EXPECT_EQ(Stored("CollectionData"), "{\"collectedPoints\":32700,\"setDataFirstTime\":true,\"waveCount\":12}");
}

TEST_F(SaveDataManagerTest, SpendingRightAfterTheGrantKeepsItGiven) {
  // The grant has to set the flag in memory as well as in the file. AddPoints writes the record
  // from the statics, so a stale false there would be saved, and the next call would grant again
  // and give 63000.
  S::IsFirstTimePoints();
  S::AddPoints(-1000);  // a purchase before anything reloads the points
  EXPECT_EQ(Stored("CollectionData"), "{\"collectedPoints\":31000,\"setDataFirstTime\":true,\"waveCount\":0}");
  S::IsFirstTimePoints();
  EXPECT_EQ(S::CollectedPoints, 31000);
}

TEST_F(SaveDataManagerTest, SaveCollectedPointsCombinesTheFirstTimeFlags) {
  struct Case {
    bool inMemory, argument, written;
  };
  // The written flag is the OR of the other two: either one being true is enough.
  for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}, Case{true, true, true}}) {
    S::pointsFirstTime = c.inMemory;
    S::SaveCollectedPoints(c.argument);
    EXPECT_EQ(FromJson<CollectionData>(Stored("CollectionData"))->setDataFirstTime, c.written);
    // The argument affects this one save only and is not kept in the static.
    EXPECT_EQ(S::pointsFirstTime, c.inMemory);
  }
}

TEST_F(SaveDataManagerTest, AddPointsSavesAtOnceAndSaturates) {
  S::WaveCountCurrent = 4;
  S::AddPoints(50);
  EXPECT_EQ(Stored("CollectionData"), "{\"collectedPoints\":50,\"setDataFirstTime\":false,\"waveCount\":4}");
  S::AddPoints(-80);
  EXPECT_EQ(S::CollectedPoints, -30);  // no bound here: callers check before spending
  // The sum would pass INT_MAX by 40. Signed overflow is undefined in C++, so the addition must
  // stop at the limit instead of wrapping to a negative balance.
  S::CollectedPoints = INT_MAX - 10;
  S::AddPoints(50);
  EXPECT_EQ(S::CollectedPoints, INT_MAX);
  S::CollectedPoints = INT_MIN + 10;
  S::AddPoints(-50);
  EXPECT_EQ(S::CollectedPoints, INT_MIN);
  // Parses the file directly because LoadCollectedPoints would raise a negative balance to 0 and
  // hide what was written.
  EXPECT_EQ(FromJson<CollectionData>(Stored("CollectionData"))->collectedPoints, INT_MIN);
}

TEST_F(SaveDataManagerTest, LoadCollectedPointsLeavesStaticsWhenThereIsNoRecord) {
  struct Case {
    const char* what;
    std::string file;  // "" = no file
    bool raw;          // written around the store
    const char* text;  // expected savedCollection
  };
  // The text column shows how far a load got. A missing file leaves "null" in savedCollection,
  // while a file that decodes but does not parse leaves its own text there, though none of the
  // three values is taken from it.
  const Case cases[] = {
      {"missing", "", false, "null"},
      {"not base64", "garbage", true, ""},
      {"not JSON", "not json", false, "not json"},
      {"wrong type", "{\"collectedPoints\":\"many\"}", false, "{\"collectedPoints\":\"many\"}"},
      {"JSON null", "null", false, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case without the file of the one before, so the cases do not depend on their
    // order.
    FileManager::DeleteFile("CollectionData");
    if (c.raw) {
      WriteRaw("CollectionData", c.file);
    } else if (!c.file.empty()) {
      ASSERT_TRUE(FileManager::WriteToFile("CollectionData", c.file));
    }
    // Values unlike the defaults, so a loader that reset the statics on failure would be noticed.
    S::CollectedPoints = 11;
    S::pointsFirstTime = true;
    S::WaveCountCurrent = 22;
    S::LoadCollectedPoints();
    EXPECT_EQ(S::CollectedPoints, 11);
    EXPECT_TRUE(S::pointsFirstTime);
    EXPECT_EQ(S::WaveCountCurrent, 22);
    EXPECT_EQ(S::savedCollection, c.text);
  }
  // A sound record replaces all three statics. The member order does not matter, and the absent
  // setDataFirstTime loads as false over the true left by the loop.
  ASSERT_TRUE(FileManager::WriteToFile("CollectionData", "{\"waveCount\":9,\"collectedPoints\":123}"));
  S::LoadCollectedPoints();
  EXPECT_EQ(S::CollectedPoints, 123);
  EXPECT_FALSE(S::pointsFirstTime);
  EXPECT_EQ(S::WaveCountCurrent, 9);
}

TEST_F(SaveDataManagerTest, SaveWeaponDataAppendsNewIdsAndReplacesStoredOnesInPlace) {
  auto w3 = Weapon(3, 50), w1 = Weapon(1, 40), w5 = Weapon(5, 90);
  S::SaveWeaponData(w3);
  // Saved after 3 on purpose: the list keeps the order of saving and is not sorted by id.
  S::SaveWeaponData(w1);
  S::SaveWeaponData(w5);
  EXPECT_EQ(StoredIds(), (std::vector<int32_t>{3, 1, 5}));
  EXPECT_EQ((*S::bundleCollection->weaponData)[1], w1);  // the object itself was appended

  // A different object with a stored id: every field but the id is copied into the entry.
  auto update = Weapon(1, 77);
  update->weaponXP = 500;
  update->weaponLevel = 10;
  update->level10 = 3;
  update->reloadTime = 1.4f;
  update->scopesSection = true;
  S::SaveWeaponData(update);
  EXPECT_EQ(StoredIds(), (std::vector<int32_t>{3, 1, 5}));
  // Compares the pointed-to values, while the next check compares pointers. Together they show
  // that the entry took the new fields and was not swapped for the update object, so holders of w1
  // see the change.
  EXPECT_EQ(*w1, *update);  // changed in place
  EXPECT_EQ((*S::bundleCollection->weaponData)[1], w1);
  const auto stored = FromJson<BundleCollection>(Stored("BundleCollection"));
  EXPECT_EQ(*(*stored->weaponData)[1], *update);
  // 1.4f has no exact binary form. The comma in the search text makes sure the number ends at 1.4
  // and is not written out as a longer decimal.
  EXPECT_NE(Stored("BundleCollection").find("\"reloadTime\":1.4,"), std::string::npos);

  // The entry itself, changed and saved.
  w5->damage = 91;
  // Here the argument and the stored entry are the same object. The save must find it by id 5 and
  // write it again, not append a second copy, hence the size of 3 below.
  S::SaveWeaponData(w5);
  EXPECT_EQ((*FromJson<BundleCollection>(Stored("BundleCollection"))->weaponData)[2]->damage, 91);
  EXPECT_EQ(StoredIds().size(), 3u);
}

TEST_F(SaveDataManagerTest, RecordFromAnEarlierLoadStillSavesById) {
  S::SaveWeaponData(Weapon(3, 50));
  S::SaveWeaponData(Weapon(8, 20));
  // This pointer refers to an entry of the bundle that the load of weapon 8 then throws away.
  WeaponDataPtr old = S::LoadSavedWeaponData(3);
  ASSERT_TRUE(old);
  ASSERT_TRUE(S::LoadSavedWeaponData(8));  // replaces the bundle in memory
  old->weaponXP = 1234;
  // The object is no longer part of the current bundle, so a match by pointer would append a
  // duplicate of id 3. Matching by id copies the 1234 XP into the current entry instead.
  S::SaveWeaponData(old);
  EXPECT_EQ(StoredIds(), (std::vector<int32_t>{3, 8}));
  EXPECT_EQ(S::LoadSavedWeaponData(3)->weaponXP, 1234);
}

TEST_F(SaveDataManagerTest, LoadSavedWeaponDataReplacesTheBundle) {
  // No file: an empty bundle without a list, and none.
  S::bundleCollection.emplace().weaponData.emplace().push_back(Weapon(4, 1));
  // Weapon 4 exists in memory only. The lookup reads the file first, so the entry is dropped and
  // not found.
  EXPECT_EQ(S::LoadSavedWeaponData(4), nullptr);
  ASSERT_TRUE(S::bundleCollection);
  EXPECT_FALSE(S::bundleCollection->weaponData);
  EXPECT_EQ(S::collectionString, "null");

  S::SaveWeaponData(Weapon(2, 10));
  (*S::bundleCollection->weaponData)[0]->damage = 999;  // unsaved change
  // Never saved either, so the reload must lose it together with the damage of 999 and leave the
  // single stored entry.
  S::bundleCollection->weaponData->push_back(Weapon(6, 1));
  EXPECT_EQ(S::LoadSavedWeaponData(6), nullptr);  // not stored, but the bundle is still replaced
  ASSERT_EQ(S::bundleCollection->weaponData->size(), 1u);
  EXPECT_EQ((*S::bundleCollection->weaponData)[0]->damage, 10);

  WeaponDataPtr w = S::LoadSavedWeaponData(2);
  ASSERT_TRUE(w);
  EXPECT_EQ(w, (*S::bundleCollection->weaponData)[0]);  // the entry inside the bundle
  EXPECT_EQ(S::collectionString, Stored("BundleCollection"));

  WriteRaw("BundleCollection", "damaged");
  // A file that cannot be read ends like a missing one, with an empty bundle in place of the old
  // entries.
  EXPECT_EQ(S::LoadSavedWeaponData(2), nullptr);
  EXPECT_FALSE(S::bundleCollection->weaponData);
  EXPECT_EQ(w->damage, 10);  // a record handed out earlier stays alive
}

TEST_F(SaveDataManagerTest, BundleFileForms) {
  // Saving without any weapons writes the missing list as an explicit null and leaves a bundle in
  // memory.
  S::SaveBundleCollection();
  EXPECT_EQ(Stored("BundleCollection"), "{\"weaponData\":null}");
  ASSERT_TRUE(S::bundleCollection);
  S::bundleCollection.reset();
  const BundleCollection loaded = S::LoadBundleCollection();
  EXPECT_FALSE(loaded.weaponData);
  EXPECT_FALSE(S::bundleCollection);  // LoadBundleCollection does not store its result
}

TEST_F(SaveDataManagerTest, SelectionFiles) {
  // The flag picks both the file and the member: true writes WP with the primary id, false writes
  // WS with the secondary id. The other member is written as 0, so it says nothing about the other
  // slot.
  S::SaveWeaponSelectionPrimarySecondary(5, true);
  EXPECT_EQ(Stored("WP"), "{\"primaryWeaponID\":5,\"secondaryWeaponID\":0}");
  EXPECT_FALSE(Files::Exists("WS"));
  EXPECT_FALSE(S::LoadSelectionData(false));
  EXPECT_EQ(S::savedWS, "null");
  auto wp = S::LoadSelectionData(true);
  ASSERT_TRUE(wp);
  EXPECT_EQ(wp->primaryWeaponID, 5);
  EXPECT_EQ(S::savedWP, "{\"primaryWeaponID\":5,\"secondaryWeaponID\":0}");

  S::SaveWeaponSelectionPrimarySecondary(9, false);
  EXPECT_EQ(Stored("WS"), "{\"primaryWeaponID\":0,\"secondaryWeaponID\":9}");
  EXPECT_EQ(Stored("WP"), "{\"primaryWeaponID\":5,\"secondaryWeaponID\":0}");

  // WeaponSelection is a record of its own. Saving WP and WS does not fill it.
  EXPECT_FALSE(S::LoadWeaponSelectionData());
  S::SaveWeaponSelectionData(2, 10);
  EXPECT_EQ(Stored("WeaponSelection"), "{\"primaryWeaponID\":2,\"secondaryWeaponID\":10}");
  auto both = S::LoadWeaponSelectionData();
  ASSERT_TRUE(both);
  EXPECT_EQ(both->primaryWeaponID, 2);
  EXPECT_EQ(both->secondaryWeaponID, 10);
  // The file exists but holds no record, which must give no selection instead of one with ids of
  // 0.
  WriteRaw("WeaponSelection", "");
  EXPECT_FALSE(S::LoadWeaponSelectionData());
  EXPECT_EQ(S::savedSelection, "");
}

TEST_F(SaveDataManagerTest, TutorialIsDoneForAnyReadableFile) {
  EXPECT_FALSE(S::LoadTutorialData());
  S::SaveTutorialData();
  EXPECT_EQ(Stored("Tutorial"), "{\"tutorialCompleted\":true}");
  // Only whether the file can be read counts. The content is not parsed, so even a stored false
  // means the tutorial is done.
  for (const char* text : {"{\"tutorialCompleted\":true}", "{\"tutorialCompleted\":false}", "not json", ""}) {
    ASSERT_TRUE(FileManager::WriteToFile("Tutorial", text));
    EXPECT_TRUE(S::LoadTutorialData()) << text;
    EXPECT_EQ(S::tutorialString, text);
  }
  // Written around the store, so it does not read back, and the tutorial counts as not done.
  WriteRaw("Tutorial", "dGhpcyBpcyBub3QgZW5jcnlwdGVk");
  EXPECT_FALSE(S::LoadTutorialData());
}

TEST_F(SaveDataManagerTest, CustomisationWeaponFiles) {
  S::CreateAndSaveJsonFromData(3, -99, -99, -99, 0, 50, 1, 1, 1, 0, true);
  // Compares the whole text to fix the member order and the number forms. The argument 1 for
  // reloadTime comes out as 1.0 because that member is a float, while recoil and attackSpeed stay
  // integers. The level ids are written as 0, not as kNoneId.
  EXPECT_EQ(Stored("WeaponData3"),
            "{\"weaponID\":3,\"scopeID\":-99,\"gripID\":-99,\"muzzleID\":-99,\"skinID\":0,\"laserID\":0,\"damage\":50,"
            "\"recoil\":1,\"attackSpeed\":1,\"reloadTime\":1.0,\"weaponXP\":0,\"weaponLevel\":0,"
            "\"isWeaponUnlocked\":true,\"level10\":0,\"level20\":0,\"level30\":0,\"level40\":0,\"level50\":0,"
            "\"scopesSection\":false,\"gripSection\":false,\"muzzleSection\":false,\"laserSection\":false}");

  // A second save for the same id replaces the file, so scopeID goes from -99 to 1 and muzzleID
  // from -99 to 2.
  S::CreateAndSaveJsonFromData(3, 1, -99, 2, 0, 50, 1, 1, 1, 0, true);
  auto w = S::LoadSavedJson(3);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->scopeID, 1);
  EXPECT_EQ(w->muzzleID, 2);
  EXPECT_EQ(w->reloadTime, 1.0f);
  EXPECT_EQ(w->laserID, 0);
  EXPECT_EQ(w->weaponLevel, 0);
  for (int32_t level : {w->level10, w->level20, w->level30, w->level40, w->level50}) EXPECT_EQ(level, 0);
  EXPECT_EQ(S::savedData, Stored("WeaponData3"));

  S::CreateAndSaveJsonFromData(12, 0, 0, 0, 0);  // the defaults
  auto d = S::LoadSavedJson(12);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->damage, 50);
  EXPECT_EQ(d->recoil, 1);
  EXPECT_EQ(d->attackSpeed, 1);
  EXPECT_EQ(d->reloadTime, 1.0f);
  EXPECT_FALSE(d->isWeaponUnlocked);

  S::CreateAndSaveJsonFromData(2, 4, 5, 6, 7, 60, 2, 3, 4, 5, false);
  // Writes a fresh record with just the id and the unlocked flag; it does not load and change the
  // old one. The damage of 60 and the ids 4 to 7 saved above are therefore lost.
  S::SaveOnlyLockUnlock(2);
  WeaponData unlocked;
  unlocked.weaponID = 2;
  unlocked.isWeaponUnlocked = true;
  EXPECT_EQ(Stored("WeaponData2"), ToJson(unlocked));
  EXPECT_EQ(S::LoadSavedJson(2), unlocked);  // the attachment ids are gone

  EXPECT_FALSE(S::LoadSavedJson(99));
  EXPECT_EQ(S::savedData, "null");
  // The id is appended to the file name as it is, with no lower bound, so -1 makes its own file.
  S::SaveOnlyLockUnlock(-1);
  EXPECT_TRUE(Files::Exists("WeaponData-1"));
}

TEST_F(SaveDataManagerTest, SkinList) {
  S::SaveBuyData();  // never loaded or added to
  EXPECT_EQ(Stored("BuyData"), "{\"skinID\":[]}");
  S::skinIDs = {4, 2};
  S::SaveBuyData();
  EXPECT_EQ(Stored("BuyData"), "{\"skinID\":[4,2]}");
  // A value that is not in the file shows that loading replaces the list and does not append to
  // it.
  S::skinIDs = {9};
  S::LoadBuyData();
  EXPECT_EQ(S::skinIDs, (std::vector<int32_t>{4, 2}));
  // One element of the wrong type rejects the whole record. The list stays at 4, 2 and does not
  // take the valid 1.
  ASSERT_TRUE(FileManager::WriteToFile("BuyData", "{\"skinID\":[1,true]}"));
  S::LoadBuyData();
  EXPECT_EQ(S::skinIDs, (std::vector<int32_t>{4, 2}));
  FileManager::DeleteFile("BuyData");
  S::LoadBuyData();
  EXPECT_EQ(S::skinIDs, (std::vector<int32_t>{4, 2}));
}

TEST_F(SaveDataManagerTest, FailedSaveKeepsMemoryAndTheOldFile) {
  S::AddPoints(100);
  S::SaveWeaponData(Weapon(1, 10));
  const std::string oldPoints = Stored("CollectionData");
  const std::string oldBundle = Stored("BundleCollection");

  // Makes a save fail at its last step, when the new content would take the place of the old file.
  Files::SetFailBeforeRename(true);
  // Capture starts after the two good saves, so the count below covers just the two failing ones,
  // one error each.
  Log::Capture log;
  S::AddPoints(50);
  S::SaveWeaponData(Weapon(2, 20));
  Files::SetFailBeforeRename(false);

  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  // Memory is not rolled back: it holds 100 + 50 while the file still says 100. A later save that
  // succeeds can write the newer value.
  EXPECT_EQ(S::CollectedPoints, 150);
  EXPECT_EQ(S::bundleCollection->weaponData->size(), 2u);
  EXPECT_EQ(Stored("CollectionData"), oldPoints);
  EXPECT_EQ(Stored("BundleCollection"), oldBundle);
}

// The faults that lost progress: a record that does not read is never written over unread.
class UnreadableRecordTest : public SaveDataManagerTest {
 protected:
  // The rfind call with position 0 is a prefix test. It returns every copy set aside for the
  // record, so a size of 1 also rules out a second one.
  std::vector<std::string> Aside(const std::string& name) {
    std::vector<std::string> out;
    for (const auto& n : Files::List())
      if (n.rfind(name + ".unreadable-", 0) == 0) out.push_back(n);
    return out;
  }
  // Gives the text form the store itself reads, so a test can alter it before planting it with
  // WriteRaw.
  std::string Encrypted(const std::string& text) {
    return ProductionEncryption::EncryptString(text, ProductionEncryption::key());
  }
};

TEST_F(UnreadableRecordTest, NinetyThousandPointsWithALineBreakAreKept) {
  // The line break follows the encoded text, as an editor might leave it. The record must still
  // decode, or 90000 points would be taken for a missing file and replaced by the grant.
  WriteRaw("CollectionData", Encrypted("{\"collectedPoints\":90000,\"setDataFirstTime\":true,\"waveCount\":7}") + "\n");
  const std::string before = Raw("CollectionData");
  S::IsFirstTimePoints();
  EXPECT_EQ(S::CollectedPoints, 90000);
  EXPECT_EQ(S::WaveCountCurrent, 7);
  EXPECT_EQ(Raw("CollectionData"), before) << "no grant, nothing written";
}

TEST_F(UnreadableRecordTest, TheFirstRunGrantDoesNotWriteOverAnUnreadablePointsFile) {
  ProductionEncryption::Key other = ProductionEncryption::key();
  // Changes every byte of the key, so the record below is well formed but cannot be decrypted with
  // the store's own key.
  for (auto& b : other) b ^= 0x11;
  const std::string otherKey =
      cipher_detail::EncryptWithIv("{\"collectedPoints\":90000,\"setDataFirstTime\":true,\"waveCount\":7}", other,
                                   std::array<uint8_t, 16>{});
  // Three ways to be unreadable: encrypted under another key, decrypted but with a string where an
  // integer belongs, and text that is no record at all.
  for (const std::string& original : {otherKey, Encrypted("{\"collectedPoints\":\"90000\"}"), std::string("AAAA\n")}) {
    SCOPED_TRACE(original);
    // Removes the copies from earlier cases, so the size check counts just the one made by this
    // case.
    for (const auto& a : Aside("CollectionData")) std::filesystem::remove(Path(a));
    // A failed load leaves the statics alone, so without this reset the 32000 from the case before
    // would still be there when the next grant is added.
    test::ResetSaveState();
    WriteRaw("CollectionData", original);
    S::IsFirstTimePoints();
    EXPECT_EQ(S::CollectedPoints, 32000) << "the loader's answer stays: no record";
    const auto aside = Aside("CollectionData");
    ASSERT_EQ(aside.size(), 1u);
    // The original is kept byte for byte, so it can still be read if the right key or a repair
    // turns up.
    EXPECT_EQ(Raw(aside[0]), original);
    EXPECT_EQ(Stored("CollectionData"), "{\"collectedPoints\":32000,\"setDataFirstTime\":true,\"waveCount\":0}");
  }
}

TEST_F(UnreadableRecordTest, OneBadEntryDoesNotCostTheOtherWeapons) {
  const std::string bundle =
      "{\"weaponData\":[{\"weaponID\":0,\"damage\":50},{\"weaponID\":3,\"reloadTime\":\"1\"},{\"weaponID\":5}]}";
  ASSERT_TRUE(FileManager::WriteToFile("BundleCollection", bundle));
  const std::string original = Raw("BundleCollection");
  Log::Capture log;
  // Weapon 0 is sound, yet it is not found: the string in the second entry fails the parse of the
  // whole bundle, and no part of it is loaded.
  EXPECT_EQ(S::LoadSavedWeaponData(0), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "Failed to read from " + Path("BundleCollection") +
                                     " with exception: BundleCollection: member \"weaponData[1].reloadTime\": "
                                     "expected a number");
  // The bundle in memory is empty after the failed load, so this save writes weapon 8 alone.
  // Without setting the old file aside first, weapons 0, 3 and 5 would be gone for good.
  S::SaveWeaponData(Weapon(8, 60));
  EXPECT_EQ(StoredIds(), std::vector<int32_t>{8});
  const auto aside = Aside("BundleCollection");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(Raw(aside[0]), original);
  std::string text;
  // The copy still decodes under its new name, because the name plays no part in the encryption.
  ASSERT_TRUE(FileManager::LoadFromFile(aside[0], text));
  EXPECT_EQ(text, bundle) << "the other weapons can be recovered";
}

// One line naming the file and the first member that does not fit.
TEST_F(SaveDataManagerTest, AFailedParseIsOneLineNamingTheMember) {
  struct Case {
    const char* file;
    const char* text;
    const char* why;
  };
  // The first record has two bad members and only the earlier one is reported. In the second,
  // 4294967296 is 2^32, which would wrap to 0 in 32 bits, so it has to be refused as out of range.
  // Nested members are named by their index, as in weaponData[1].
  const Case cases[] = {
      {"CollectionData", "{\"collectedPoints\":\"90000\",\"waveCount\":\"x\"}",
       "CollectionData: member \"collectedPoints\": expected an integer"},
      {"CollectionData", "{\"waveCount\":4294967296}", "CollectionData: member \"waveCount\": integer out of range"},
      {"CollectionData", "{\"collectedPoints\":1,", "CollectionData: not valid JSON"},
      {"CollectionData", "null", "CollectionData: no record (null)"},
      {"BuyData", "{\"skinID\":[1,\"2\"]}", "BuyData: member \"skinID\": [1]: expected an integer"},
      {"WP", "[5]", "PickedWeaponData: expected a JSON object"},
      {"WeaponData4", "{\"scopesSection\":1}", "WeaponData: member \"scopesSection\": expected true or false"},
      {"BundleCollection", "{\"weaponData\":[{},7]}", "BundleCollection: member \"weaponData[1]\": expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(FileManager::WriteToFile(c.file, c.text));
    // Starts after the write, so the single line expected below comes from the load.
    Log::Capture log;
    const std::string f = c.file;
    // Each record has its own loader. Those that return a value must also return it empty.
    if (f == "CollectionData") S::LoadCollectedPoints();
    if (f == "BuyData") S::LoadBuyData();
    if (f == "WP") {
      EXPECT_FALSE(S::LoadSelectionData(true));
    }
    if (f == "WeaponData4") {
      EXPECT_FALSE(S::LoadSavedJson(4));
    }
    if (f == "BundleCollection") {
      EXPECT_FALSE(S::LoadBundleCollection().weaponData);
    }
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.lines()[0].text, "Failed to read from " + Path(c.file) + " with exception: " + c.why);
  }
}

// Loaded values are bounded in memory with one line; the file keeps them until a sound value
// is saved.
TEST_F(SaveDataManagerTest, OutOfRangeValuesAreBoundedOnLoadOnly) {
  struct Case {
    const char* text;
    int32_t points, wave;
    const char* note;
  };
  // Wave counts are held to 0..100000, so 100001 is the first value cut. Points are only raised to
  // 0, and INT32_MAX passes unchanged. A null note means the record is sound and nothing may be
  // logged.
  const Case cases[] = {
      {"{\"collectedPoints\":5,\"waveCount\":2147483647}", 5, 100000, "waveCount 2147483647 -> 100000"},
      {"{\"collectedPoints\":5,\"waveCount\":100001}", 5, 100000, "waveCount 100001 -> 100000"},
      {"{\"collectedPoints\":5,\"waveCount\":-2147483648}", 5, 0, "waveCount -2147483648 -> 0"},
      {"{\"collectedPoints\":-7,\"waveCount\":3}", 0, 3, "collectedPoints -7 -> 0"},
      {"{\"collectedPoints\":2147483647,\"waveCount\":100000}", INT32_MAX, 100000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(FileManager::WriteToFile("CollectionData", c.text));
    const std::string before = Raw("CollectionData");
    Log::Capture log;
    S::LoadCollectedPoints();
    EXPECT_EQ(S::CollectedPoints, c.points);
    EXPECT_EQ(S::WaveCountCurrent, c.wave);
    // Bounding must not rewrite the record.
    EXPECT_EQ(Raw("CollectionData"), before);
    if (c.note) {
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
      EXPECT_TRUE(log.Contains(c.note)) << log.lines()[0].text;
      EXPECT_TRUE(log.Contains(Path("CollectionData"))) << log.lines()[0].text;
    } else {
      EXPECT_TRUE(log.lines().empty());
    }
  }
  // Saves what the last case left in memory. Its JSON had no setDataFirstTime, so the flag is
  // written as false.
  S::SaveCollectedPoints();
  EXPECT_EQ(Stored("CollectionData"), "{\"collectedPoints\":2147483647,\"setDataFirstTime\":false,\"waveCount\":100000}");
}

TEST_F(SaveDataManagerTest, IdsOutOfTheirRangeAreBoundedOnLoad) {
  ASSERT_TRUE(FileManager::WriteToFile("WP", "{\"primaryWeaponID\":-3,\"secondaryWeaponID\":9}"));
  EXPECT_EQ(S::LoadSelectionData(true)->primaryWeaponID, 0);
  // Negative skin ids are dropped, not replaced, and the rest keep their order.
  ASSERT_TRUE(FileManager::WriteToFile("BuyData", "{\"skinID\":[2,-1,4,-2147483648]}"));
  S::LoadBuyData();
  EXPECT_EQ(S::skinIDs, (std::vector<int32_t>{2, 4}));
  ASSERT_TRUE(FileManager::WriteToFile(
      "BundleCollection",
      "{\"weaponData\":[{\"weaponID\":2,\"scopeID\":-5,\"gripID\":-99,\"level10\":4,\"level20\":3,\"weaponLevel\":-1},"
      "{\"weaponID\":-1},{\"weaponID\":2,\"damage\":999},{\"weaponID\":6,\"muzzleID\":1}]}"));
  const std::string before = Raw("BundleCollection");
  Log::Capture log;
  // Four entries become two: the one with id -1 and the second one with id 2 are dropped. In the
  // first entry, scopeID -5 and level10 4 become kNoneId, weaponLevel -1 becomes 0, and level20 3
  // is still accepted.
  const WeaponDataPtr w = S::LoadSavedWeaponData(2);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->scopeID, kNoneId);
  EXPECT_EQ(w->gripID, kNoneId);
  EXPECT_EQ(w->level10, kNoneId);
  EXPECT_EQ(w->level20, 3);
  EXPECT_EQ(w->weaponLevel, 0);
  EXPECT_EQ(w->damage, 0) << "the first entry of an id wins";
  ASSERT_EQ(S::bundleCollection->weaponData->size(), 2u);
  EXPECT_EQ(S::LoadSavedWeaponData(6)->muzzleID, 1);
  // Each lookup reads the file again. As the file is not corrected, the same warning comes back on
  // the second load.
  EXPECT_EQ(log.Count(LogLevel::Warning), 2u) << "one line per load";
  EXPECT_EQ(Raw("BundleCollection"), before);
}

// Once the tables are read, a record may name only what they hold: the limits here are those
// of a small table (four weapons, primaries 0..2, secondaries 1..3, weapon 1 with two scopes
// and a muzzle, three skins).
TEST_F(SaveDataManagerTest, IdsOutsideTheTablesAreBoundedOnLoad) {
  SaveTableLimits limits;
  // One row per weapon id, holding its attachment counts. Row 1 allows scopes 0 and 1 and muzzle
  // 0, and a count of 0 allows no id at all.
  limits.weapons = {{1, 1, 1, 1}, {2, 0, 1, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};
  // The end is exclusive, so primaries are 0..2. Secondaries run from 1 to the last weapon, 3,
  // which puts weapons 1 and 2 in both lists.
  limits.primaryEnd = 3;
  limits.secondaryStart = 1;
  limits.skins = 3;
  SetSaveTableLimits(limits);
  // The limits are shared by all loads and would leak into later tests. A destructor also restores
  // them when a failed ASSERT returns early.
  struct Restore {
    ~Restore() { SetSaveTableLimits({}); }
  } restore;

  struct Selection {
    const char* file;
    const char* text;
    bool kept;
  };
  // Only the member that belongs to the file is checked: the first WP record is kept although its
  // secondary id 0 is outside 1..3.
  const Selection selections[] = {
      {"WP", "{\"primaryWeaponID\":2,\"secondaryWeaponID\":0}", true},
      {"WP", "{\"primaryWeaponID\":3,\"secondaryWeaponID\":0}", false},  // a secondary only
      {"WP", "{\"primaryWeaponID\":40,\"secondaryWeaponID\":0}", false},
      {"WS", "{\"primaryWeaponID\":0,\"secondaryWeaponID\":1}", true},   // in both lists
      {"WS", "{\"primaryWeaponID\":0,\"secondaryWeaponID\":0}", false},  // a primary only
      {"WS", "{\"primaryWeaponID\":0,\"secondaryWeaponID\":4}", false},
  };
  for (const Selection& c : selections) {
    SCOPED_TRACE(std::string(c.file) + " " + c.text);
    ASSERT_TRUE(FileManager::WriteToFile(c.file, c.text));
    Log::Capture log;
    // An id outside its list discards the whole selection, so the caller gets none and not a
    // corrected id.
    EXPECT_EQ(S::LoadSelectionData(std::string(c.file) == "WP").has_value(), c.kept);
    EXPECT_EQ(log.Count(LogLevel::Warning), c.kept ? 0u : 1u);
    if (!c.kept) {
      EXPECT_TRUE(log.Contains(Path(c.file))) << log.lines()[0].text;
    }
  }

  ASSERT_TRUE(FileManager::WriteToFile("BuyData", "{\"skinID\":[2,3,0,7]}"));
  // With three skins the ids 3 and 7 are dropped, and 2 and 0 stay in file order.
  S::LoadBuyData();
  EXPECT_EQ(S::skinIDs, (std::vector<int32_t>{2, 0}));

  ASSERT_TRUE(FileManager::WriteToFile(
      "BundleCollection",
      "{\"weaponData\":[{\"weaponID\":1,\"scopeID\":1,\"gripID\":0,\"muzzleID\":0,\"laserID\":-99,\"skinID\":3},"
      "{\"weaponID\":4},{\"weaponID\":3,\"scopeID\":0,\"gripID\":0,\"muzzleID\":0,\"laserID\":0,\"skinID\":2}]}"));
  const std::string before = Raw("BundleCollection");
  Log::Capture log;
  // A bad attachment or skin id only resets that field to kNoneId, but an entry whose weapon is
  // not in the table is dropped as a whole.
  const WeaponDataPtr w = S::LoadSavedWeaponData(1);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->scopeID, 1) << "within its two scopes";
  EXPECT_EQ(w->gripID, kNoneId) << "weapon 1 has no grips";
  EXPECT_EQ(w->muzzleID, 0);
  EXPECT_EQ(w->laserID, kNoneId);
  EXPECT_EQ(w->skinID, kNoneId) << "three skins: 0..2";
  EXPECT_EQ(S::bundleCollection->weaponData->size(), 2u) << "weapon 4 is not in the table";
  // Row 3 has one of each attachment, so id 0 is the only valid one, and skin 2 is the last of
  // three. This guards against a check that is off by one.
  const WeaponDataPtr sound = S::LoadSavedWeaponData(3);
  ASSERT_TRUE(sound);
  EXPECT_EQ(std::vector<int32_t>({sound->scopeID, sound->gripID, sound->muzzleID, sound->laserID, sound->skinID}),
            std::vector<int32_t>({0, 0, 0, 0, 2}))
      << "a sound entry is untouched";
  EXPECT_EQ(log.Count(LogLevel::Warning), 2u) << "one line per load";
  // The index in the message is the position in the file, which helps to find the entry there.
  EXPECT_TRUE(log.Contains("weaponData[1]: dropped, weaponID 4 is not in the table of 4 weapons"));
  EXPECT_TRUE(log.Contains("gripID 0 -> -99 (0 in the table)"));
  EXPECT_EQ(Raw("BundleCollection"), before);
}

}  // namespace
}  // namespace gh
