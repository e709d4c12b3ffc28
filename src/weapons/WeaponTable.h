#pragma once
// data/weapons.json: every weapon of the game in global-id order (primaries first, the secondary
// list from secondaryStart to the end, so ids in [secondaryStart, primaryEnd) are offered in
// both), each with its first save record as the shop configures it, price, handling, the clip
// lengths of its arms animations and its attachment arrays; and the skins with their prices.
// The scene builders make the weapons from it and the shop lists it; its ids bound what a save
// record may name (ApplySaveLimits).
#include <string>
#include <vector>

#include "persistence/SaveRecords.h"
#include "platform/core/Math.h"
#include "player/WeaponAnimationData.h"

namespace gh {

struct ScopeEntry {
  std::string name;
  std::string sprite;                         // picture on the HUD and the shop's buttons
  float fieldOfViewMultiplierAim = 1;         // camera zoom while aimed [Limit: 0.05..1]
  float fieldOfViewMultiplierAimWeapon = 1;   // weapon camera zoom while aimed [Limit: 0.05..1]
  float multiplierSpread = 1;                 // aimed spread; 0 shoots straight [Limit: 0..2]
  float multiplierMouseSensitivity = 1;       // aimed look speed [Limit: 0.05..2]
  float swayMultiplier = 1;                   // [Limit: 0..2]
  Vec3 offsetAimingLocation{0};
  Vec3 offsetAimingRotation{0};
};

struct MuzzleEntry {
  std::string name;
  std::string sprite;
  std::vector<std::string> fireSounds;  // clip names; several: one at random per shot [Limit: 1..8]
  float flashScale = 1;                 // 0: no flash (a silencer) [Limit: 0..4]
};

struct LaserEntry {
  std::string name;
  std::string sprite;
  Color beamColor{1, 0, 0, 1};
  float beamLength = 60;  // metres, shortened by what the beam meets [Limit: 0.1..500]
  float beamWidth = 0.004f;
};

struct GripEntry {
  std::string name;
  std::string sprite;
};

struct MagazineEntry {
  std::string name;
  std::string sprite;
  int ammunitionTotal = 30;  // rounds [Limit: 1..500]
};

struct WeaponAttachments {
  ScopeEntry scopeDefault;  // the built-in sight
  std::vector<ScopeEntry> scopes;       // [Limit: 0..4] the shop has four scope buttons
  std::vector<MuzzleEntry> muzzles;     // [Limit: 1..3] entry 0 is also the hidden default muzzle
  std::vector<LaserEntry> lasers;       // [Limit: 0..4]
  std::vector<GripEntry> grips;         // [Limit: 0..4]
  std::vector<MagazineEntry> magazines; // [Limit: 1..4] entry 0 is the magazine in use
};

// Seconds of each arms clip; events keep their place within the clip.
struct WeaponClipLengths {
  float fire = 0.18f, fireEmpty = 0.2f;
  float reload = 1.9f, reloadEmpty = 2.4f;
  float reloadOpen = 0.4f, reloadInsert = 0.5f, reloadClose = 0.5f;
  float inspect = 3.0f, holster = 0.45f, unholster = 0.5f, bolt = 0.9f;
};

// The record a weapon starts with when bought (weaponID is its place in the table).
struct WeaponBaseRecord {
  int damage = 50, recoil = 1, attackSpeed = 600;
  float reloadTime = 1;
  int scopeID = kNoneId, gripID = kNoneId, muzzleID = kNoneId, laserID = kNoneId, skinID = 0;
  int weaponLevel = 1;
};

struct WeaponEntry {
  std::string weaponName;
  std::string kind;     // what it is, for the shop's list ("assault rifle", "pump shotgun", ...)
  std::string tag;      // "Untagged", "RocketLauncher" or "GrenadeLauncher"
  std::string sprite;   // spriteBody
  std::string look;     // how the arms draw it: "rifle", "pistol", "shotgun", "sniper", "launcher"
  int price = 1600;
  WeaponBaseRecord record;
  bool automatic = false, boltAction = false, cycledReload = false;
  bool isShotGun = false, isSniper = false, isBazooka = false;
  int shotCount = 1;              // pellets of one round [Limit: 1..32]
  float spread = 0.25f;           // degrees [Limit: 0..30]
  float projectileImpulse = 400;  // m/s [Limit: 1..2000]
  float multiplierMovementSpeed = 1;
  Vec3 StandBulletOffset{0}, AimBulletOffset{0};
  WeaponClipLengths clips;
  WeaponAttachments attachments;

  // The first save record of weapon `id`: -99 in the unchosen tier fields.
  WeaponData FirstRecord(int id) const;
  // The shop's attachment buttons (default scope, scopes 1-4, grip, silencers 1-2).
  bool HasAttachments() const;
};

struct SkinEntry {
  std::string name;
  int price = 500;
  Color color{1};
};

struct WeaponTable {
  int primaryEnd = 12;     // SecondaryIndexSpace + the ids offered in both lists
  int secondaryStart = 8;  // SecondaryIndexSpace
  std::vector<WeaponEntry> weapons;
  std::vector<SkinEntry> skins;

  // What the save records may name.
  SaveTableLimits Limits() const;
};

// The arms' animation data of a weapon: the rifle's clips, events and sound hooks, each clip
// stretched to the table's length (its events keep their fraction of the clip), the reload
// style from the table. With the rifle's own lengths this gives TestRifleAnimation() back.
WeaponAnimationData ArmsAnimationFor(const WeaponEntry& w);

// Makes the save records bounded by this table from now on.
void ApplySaveLimits(const WeaponTable& t);

// Read by the platform's table reader (platform/core/Table.h); limits and cross-member checks
// are in WeaponTable.cpp.
template <class V> void Fields(ScopeEntry& r, V& v);
template <class V> void Fields(MuzzleEntry& r, V& v);
template <class V> void Fields(LaserEntry& r, V& v);
template <class V> void Fields(GripEntry& r, V& v);
template <class V> void Fields(MagazineEntry& r, V& v);
template <class V> void Fields(WeaponAttachments& r, V& v);
template <class V> void Fields(WeaponClipLengths& r, V& v);
template <class V> void Fields(WeaponBaseRecord& r, V& v);
template <class V> void Fields(WeaponEntry& r, V& v);
template <class V> void Fields(SkinEntry& r, V& v);
template <class V> void Fields(WeaponTable& r, V& v);

// Reads Tables::Dir()/weapons.json into out (unchanged on failure, *error naming the member).
bool LoadWeaponTable(WeaponTable& out, std::string* error);

}  // namespace gh
