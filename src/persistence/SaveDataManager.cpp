/*
 * Keeps the player's progress in static fields and moves it to and from record files. A save
 * builds a record, turns it into JSON and hands it to FileManager; a load goes through LoadRecord,
 * which parses the text and bounds its values. Points, skins and the weapon bundle are saved from
 * memory as it stands, so load them before the first change, or the save replaces the stored
 * values with the starting ones. Write results are ignored here.
 */
#include "persistence/SaveDataManager.h"

#include <limits>

#include "persistence/FileManager.h"
#include "platform/core/Log.h"

namespace gh {
namespace {

// Adds in 64 bits, where two int32 values cannot overflow, and then clamps: 2147483640 + 32000
// gives 2147483647.
int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = int64_t(a) + int64_t(b);
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

// Loads a file into its text field and parses it; none when absent, unreadable or unparsable.
// A text that is not its record counts as an unreadable file (kept aside at the next write).
// Values out of range are bounded in memory only; the file keeps them until the next save.
template <class Record>
std::optional<Record> LoadRecord(const std::string& fileName, std::string& text) {
  // text is changed even when the load fails, so the caller's field shows the last attempt and not
  // the last good record.
  if (!FileManager::LoadFromFile(fileName, text)) return std::nullopt;
  std::string why;
  std::optional<Record> r = FromJson<Record>(text, &why);
  if (!r) {
    FileManager::ReportUnreadable(fileName, why);
    return std::nullopt;
  }
  const std::string changed = BoundLoaded(*r);
  if (!changed.empty())
    Log::Warning("Out-of-range values in " + FileManager::PathOf(fileName) + " (" + RecordName<Record>() +
                 "): " + changed);
  return r;
}

// A selection naming a weapon that its list does not offer is no selection: the game then
// starts as on a first run instead of equipping something the table does not have.
std::optional<PickedWeaponData> WithinLists(const char* fileName, std::optional<PickedWeaponData> r, bool primary,
                                            bool secondary) {
  // Until the table limits are known there is nothing to check against, and the selection passes
  // as loaded.
  const SaveTableLimits& limits = CurrentSaveTableLimits();
  if (!r || !limits.known()) return r;
  std::string bad;
  // One bad half drops the whole selection, the valid half included, and the warning names only
  // the first one found.
  if (primary && !limits.InSlot(r->primaryWeaponID, true))
    bad = "primaryWeaponID " + std::to_string(r->primaryWeaponID);
  else if (secondary && !limits.InSlot(r->secondaryWeaponID, false))
    bad = "secondaryWeaponID " + std::to_string(r->secondaryWeaponID);
  if (bad.empty()) return r;
  Log::Warning("Out-of-range values in " + FileManager::PathOf(fileName) + " (PickedWeaponData): " + bad +
               " is not in its weapon list; no selection");
  return std::nullopt;
}

// Assigning the whole record also carries over fields added to WeaponData later. The id is put
// back afterwards.
void CopyAllButId(WeaponData& to, const WeaponData& from) {
  const int32_t id = to.weaponID;
  to = from;
  to.weaponID = id;
}

// The collection record's text, kept from save to save (it is written at every wave start).
struct CollectionText {
  std::string text;
  CollectionText() { text.reserve(256); }
};
thread_local CollectionText t_collection;
}  // namespace

std::string SaveDataManager::WeaponFileName(int32_t weaponID) {
  return std::string(kWeaponFilePrefix) + std::to_string(weaponID);
}

void SaveDataManager::SaveTutorialData() {
  TutorialData data;
  data.tutorialCompleted = true;
  FileManager::WriteToFile(kTutorialFile, ToJson(data));
}

bool SaveDataManager::LoadTutorialData() { return FileManager::LoadFromFile(kTutorialFile, tutorialString); }

void SaveDataManager::SaveBundleCollection() {
  // With nothing loaded or added yet, this stores an empty bundle.
  if (!bundleCollection) bundleCollection.emplace();
  FileManager::WriteToFile(kBundleFile, ToJson(*bundleCollection));
}

BundleCollection SaveDataManager::LoadBundleCollection() {
  if (auto bundle = LoadRecord<BundleCollection>(kBundleFile, collectionString)) return std::move(*bundle);
  return BundleCollection{};
}

void SaveDataManager::AddPoints(int32_t value) {
  CollectedPoints = SaturatingAdd(CollectedPoints, value);
  SaveCollectedPoints(false);
}

// Touching the thread-local text runs its constructor, and with it the reserve, on this thread now
// instead of at the first save.
void SaveDataManager::ReserveSaveBuffers() {
  (void)t_collection.text.capacity();
  FileManager::ReserveWriteBuffers();
}

void SaveDataManager::SaveCollectedPoints(bool dataFirstTime) {
  CollectionData data;
  data.collectedPoints = CollectedPoints;
  // Once the grant is remembered in pointsFirstTime, an ordinary save with the default argument
  // cannot clear the stored flag.
  data.setDataFirstTime = pointsFirstTime || dataFirstTime;
  data.waveCount = WaveCountCurrent;
  std::string& text = t_collection.text;
  ToJson(data, text);
  FileManager::WriteToFile(kCollectionFile, text);
}

void SaveDataManager::IsFirstTimePoints() {
  // Loading first adds the grant to the stored total and shows whether it was already given. With
  // no file and zero points, 32000 is saved with the flag set; the next call finds the flag and
  // returns.
  LoadCollectedPoints();
  if (pointsFirstTime) return;
  CollectedPoints = SaturatingAdd(CollectedPoints, kFirstTimePoints);
  SaveCollectedPoints(true);
  // Remember the grant in memory too: otherwise a spend saved before the next reload would
  // write setDataFirstTime false and the grant would be given again.
  pointsFirstTime = true;
}

void SaveDataManager::LoadCollectedPoints() {
  // A failed load leaves all three fields as they were, so it does not reset points held in
  // memory.
  if (auto data = LoadRecord<CollectionData>(kCollectionFile, savedCollection)) {
    CollectedPoints = data->collectedPoints;
    pointsFirstTime = data->setDataFirstTime;
    WaveCountCurrent = data->waveCount;
  }
}

void SaveDataManager::SaveBuyData() {
  BuyData data;
  data.skinID = skinIDs;
  FileManager::WriteToFile(kBuyFile, ToJson(data));
}

void SaveDataManager::LoadBuyData() {
  if (auto data = LoadRecord<BuyData>(kBuyFile, savedBuyData)) skinIDs = std::move(data->skinID);
}

void SaveDataManager::SaveWeaponSelectionData(int32_t weaponIDPrimary, int32_t weaponIDSecondary) {
  PickedWeaponData data;
  data.primaryWeaponID = weaponIDPrimary;
  data.secondaryWeaponID = weaponIDSecondary;
  FileManager::WriteToFile(kSelectionFile, ToJson(data));
}

std::optional<PickedWeaponData> SaveDataManager::LoadWeaponSelectionData() {
  return WithinLists(kSelectionFile, LoadRecord<PickedWeaponData>(kSelectionFile, savedSelection), true, true);
}

std::optional<PickedWeaponData> SaveDataManager::LoadSelectionData(bool isPrimary) {
  // Each of these files has only one half filled in by SaveWeaponSelectionPrimarySecondary, so
  // only that half is checked; the other holds the record's default.
  if (isPrimary) return WithinLists(kPrimaryFile, LoadRecord<PickedWeaponData>(kPrimaryFile, savedWP), true, false);
  return WithinLists(kSecondaryFile, LoadRecord<PickedWeaponData>(kSecondaryFile, savedWS), false, true);
}

void SaveDataManager::SaveWeaponSelectionPrimarySecondary(int32_t weaponID, bool isPrimary) {
  PickedWeaponData data;
  if (isPrimary)
    data.primaryWeaponID = weaponID;
  else
    data.secondaryWeaponID = weaponID;
  FileManager::WriteToFile(isPrimary ? kPrimaryFile : kSecondaryFile, ToJson(data));
}

// Writes a fresh record, so the other fields in this weapon's file become the defaults of
// WeaponData.
void SaveDataManager::SaveOnlyLockUnlock(int32_t weaponID) {
  WeaponData data;
  data.weaponID = weaponID;
  data.isWeaponUnlocked = true;
  FileManager::WriteToFile(WeaponFileName(weaponID), ToJson(data));
}

void SaveDataManager::CreateAndSaveJsonFromData(int32_t weaponID, int32_t scopeID, int32_t gripID, int32_t muzzleID,
                                                int32_t skinID, int32_t damage, int32_t recoil, int32_t attackSpeed,
                                                int32_t reloadTime, int32_t weaponXP, bool isUnlocked) {
  WeaponData data;
  data.weaponID = weaponID;
  data.scopeID = scopeID;
  data.gripID = gripID;
  data.muzzleID = muzzleID;
  data.skinID = skinID;
  data.damage = damage;
  data.recoil = recoil;
  data.attackSpeed = attackSpeed;
  data.reloadTime = static_cast<float>(reloadTime);
  data.weaponXP = weaponXP;
  data.isWeaponUnlocked = isUnlocked;
  // This file is separate from the bundle: SaveWeaponData does not update it, and LoadSavedJson
  // reads only this one.
  FileManager::WriteToFile(WeaponFileName(weaponID), ToJson(data));
}

std::optional<WeaponData> SaveDataManager::LoadSavedJson(int32_t id) {
  return LoadRecord<WeaponData>(WeaponFileName(id), savedData);
}

void SaveDataManager::SaveWeaponData(const WeaponDataPtr& data) {
  if (!data) return;
  if (!bundleCollection) bundleCollection.emplace();
  if (!bundleCollection->weaponData) bundleCollection->weaponData.emplace();
  auto& list = *bundleCollection->weaponData;
  WeaponDataPtr found;
  // Empty entries are skipped and the first match wins, so a second entry with the same id would
  // stay unchanged.
  for (const WeaponDataPtr& e : list) {
    if (e && e->weaponID == data->weaponID) {
      found = e;
      break;
    }
  }
  if (found)
    CopyAllButId(*found, *data);  // data may be that very entry
  else
    list.push_back(data);
  SaveBundleCollection();
}

void SaveDataManager::SaveWeaponData(const WeaponData& data) {
  // The copy keeps the caller's object apart from the bundle: later changes to it do not reach the
  // stored list.
  SaveWeaponData(std::make_shared<WeaponData>(data));
}

WeaponDataPtr SaveDataManager::LoadSavedWeaponData(int32_t id) {
  // Each call reads the file again, so unsaved changes in the bundle are lost. Entries returned by
  // earlier calls no longer belong to it, and changing them does not affect the next
  // SaveBundleCollection.
  bundleCollection = LoadBundleCollection();
  if (!bundleCollection->weaponData) return nullptr;
  for (const WeaponDataPtr& e : *bundleCollection->weaponData)
    if (e && e->weaponID == id) return e;
  return nullptr;
}

}  // namespace gh
