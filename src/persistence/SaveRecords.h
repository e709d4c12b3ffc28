#pragma once
// The save records and their JSON text form. Each record is a plain struct whose members are
// the JSON keys, written compactly in declaration order. Reading matches members by name,
// ignores unknown ones and leaves missing ones at a new record's values; a text that is null,
// empty, not JSON, or has a member of the wrong type (or an integer outside int32) is no record.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gh {

// Marker for "none" in attachment, skin and tier fields.
inline constexpr int32_t kNoneId = -99;

struct TutorialData {
  bool tutorialCompleted = false;
};

struct CollectionData {
  int32_t collectedPoints = 0;
  bool setDataFirstTime = false;
  int32_t waveCount = 0;
};

struct BuyData {
  std::vector<int32_t> skinID;  // bought skins in buying order
};

struct PickedWeaponData {
  int32_t primaryWeaponID = 0;
  int32_t secondaryWeaponID = 0;
};

struct WeaponData {
  int32_t weaponID = 0;  // global weapon id; entries are matched by it
  int32_t scopeID = 0;
  int32_t gripID = 0;
  int32_t muzzleID = 0;
  int32_t skinID = 0;
  int32_t laserID = 0;
  int32_t damage = 0;
  int32_t recoil = 0;
  int32_t attackSpeed = 0;
  float reloadTime = 0.0f;
  int32_t weaponXP = 0;
  int32_t weaponLevel = 0;
  bool isWeaponUnlocked = false;
  int32_t level10 = 0;
  int32_t level20 = 0;
  int32_t level30 = 0;
  int32_t level40 = 0;
  int32_t level50 = 0;
  bool scopesSection = false;
  bool gripSection = false;
  bool muzzleSection = false;
  bool laserSection = false;

  bool operator==(const WeaponData&) const = default;
};

// Entries are shared so that a record handed out by a load stays alive and valid for saving
// after the bundle in memory has been replaced or has grown.
using WeaponDataPtr = std::shared_ptr<WeaponData>;

struct BundleCollection {
  // Absent (written as null) until the first weapon is saved.
  std::optional<std::vector<WeaponDataPtr>> weaponData;
};

std::string ToJson(const TutorialData& r);
std::string ToJson(const CollectionData& r);
// Into `out` (replaced, its capacity kept): the save at every wave start.
void ToJson(const CollectionData& r, std::string& out);
std::string ToJson(const BuyData& r);
std::string ToJson(const PickedWeaponData& r);
std::string ToJson(const WeaponData& r);
std::string ToJson(const BundleCollection& r);

// Shortest text that reads back to the same float, always with a fractional part (1 -> "1.0").
std::string FloatToJson(float v);

// The record's name, as log lines and the save tool show it.
template <class Record> constexpr const char* RecordName();
template <> constexpr const char* RecordName<TutorialData>() { return "TutorialData"; }
template <> constexpr const char* RecordName<CollectionData>() { return "CollectionData"; }
template <> constexpr const char* RecordName<BuyData>() { return "BuyData"; }
template <> constexpr const char* RecordName<PickedWeaponData>() { return "PickedWeaponData"; }
template <> constexpr const char* RecordName<WeaponData>() { return "WeaponData"; }
template <> constexpr const char* RecordName<BundleCollection>() { return "BundleCollection"; }

// No record: *why (when given) says why, naming the record and its first offending member:
// `CollectionData: member "collectedPoints": expected an integer`.
template <class Record>
std::optional<Record> FromJson(std::string_view text, std::string* why = nullptr);

template <> std::optional<TutorialData> FromJson<TutorialData>(std::string_view text, std::string* why);
template <> std::optional<CollectionData> FromJson<CollectionData>(std::string_view text, std::string* why);
template <> std::optional<BuyData> FromJson<BuyData>(std::string_view text, std::string* why);
template <> std::optional<PickedWeaponData> FromJson<PickedWeaponData>(std::string_view text, std::string* why);
template <> std::optional<WeaponData> FromJson<WeaponData>(std::string_view text, std::string* why);
template <> std::optional<BundleCollection> FromJson<BundleCollection>(std::string_view text, std::string* why);

// A file can hold any int32; what the game computes from a loaded record must stay sound.
// [Limit: 0..kMaxWave] waveCount; [Limit: >= 0] points, weapon levels and XP, weapon, skin and
// selection ids; attachment, skin and laser ids are -99 (none) or >= 0; tiers are -99, 0, 1, 2, 3.
inline constexpr int32_t kMaxWave = 100000;
// Brings a loaded record within those limits. Returns what was changed ("waveCount
// 2147483647 -> 100000"), empty when the record was already sound. A bundle drops entries
// with a negative id and later duplicates of an id.
std::string BoundLoaded(TutorialData& r);
std::string BoundLoaded(CollectionData& r);
std::string BoundLoaded(BuyData& r);
std::string BoundLoaded(PickedWeaponData& r);
std::string BoundLoaded(WeaponData& r);
std::string BoundLoaded(BundleCollection& r);

// What the game's tables hold, so that a loaded record names only what exists: weapon ids
// within the weapon table (and the slot's list for a selection), attachment ids within that
// weapon's arrays, skin ids within the skins. Until the tables set it (tools, tests of the
// store alone) ids are bounded by sign only.
struct SaveTableLimits {
  struct Weapon {
    int32_t scopes = 0, grips = 0, muzzles = 0, lasers = 0;
  };
  std::vector<Weapon> weapons;  // by global weapon id
  int32_t primaryEnd = 0;       // the primary list is ids [0, primaryEnd)
  int32_t secondaryStart = 0;   // the secondary list is ids [secondaryStart, weapons.size())
  int32_t skins = 0;
  bool known() const { return !weapons.empty(); }
  bool IsWeapon(int32_t id) const { return id >= 0 && id < static_cast<int32_t>(weapons.size()); }
  // Whether id is offered in the primary (true) or the secondary list.
  bool InSlot(int32_t id, bool isPrimary) const {
    return IsWeapon(id) && (isPrimary ? id < primaryEnd : id >= secondaryStart);
  }
};
void SetSaveTableLimits(SaveTableLimits limits);
const SaveTableLimits& CurrentSaveTableLimits();

}  // namespace gh
