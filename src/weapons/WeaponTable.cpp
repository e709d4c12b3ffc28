/*
 * Reads the weapon table, checks it, and turns it into what other code needs: first save records,
 * save limits and arms animations. Each Fields overload lists the keys of one struct with their
 * allowed ranges, and the reader visits nested structs through the same overloads. Checks that
 * span several fields come after the plain reads and are skipped once something has failed.
 * LoadWeaponTable fills the table, and the other functions work from the filled entries.
 */
#include "weapons/WeaponTable.h"

#include <set>
#include <sstream>

#include "platform/core/Table.h"

namespace gh {

namespace {

// Pictures the weapons and the platform draw (WeaponAssets.h, platform/ui/Sprite.h).
#define GH_WEAPON_SPRITES                                                                                   \
  "weapon_pistol", "weapon_smg", "weapon_rifle", "weapon_shotgun", "weapon_sniper", "weapon_rocket_launcher", \
      "weapon_grenade_launcher", "weapon_lmg"
#define GH_PART_SPRITES "scope", "bullet", "crosshair", "circle", "ring", "rect", "soft_circle", "flame", "recoil"

// Has to match the names in kShots in WeaponAssets.cpp: a gunshot missing here is refused in the
// table even if its sound is registered.
constexpr const char* kGunshots[] = {"gunshot_pistol", "gunshot_rifle",  "gunshot_smg",
                                     "gunshot_shotgun", "gunshot_sniper", "gunshot_silenced"};

// Limits quoted table text to 60 characters plus three dots, so a very long value cannot swamp the
// message.
std::string Clipped(const std::string& s) { return s.size() > 60 ? s.substr(0, 60) + "..." : s; }

}  // namespace

// The key, the member and its limits stand together in one call. A new setting must also be copied
// in Apply in WeaponBuild.cpp to reach the scope.
template <class V> void Fields(ScopeEntry& r, V& v) {
  v("name", r.name);
  v("sprite", r.sprite, {GH_PART_SPRITES});
  v("fieldOfViewMultiplierAim", r.fieldOfViewMultiplierAim, {0.05, 1});
  v("fieldOfViewMultiplierAimWeapon", r.fieldOfViewMultiplierAimWeapon, {0.05, 1});
  v("multiplierSpread", r.multiplierSpread, {0, 2});
  v("multiplierMouseSensitivity", r.multiplierMouseSensitivity, {0.05, 2});
  v("swayMultiplier", r.swayMultiplier, {0, 2});
  v("offsetAimingLocation", r.offsetAimingLocation, {-1, 1});
  v("offsetAimingRotation", r.offsetAimingRotation, {-90, 90});
}

template <class V> void Fields(MuzzleEntry& r, V& v) {
  v("name", r.name);
  v("sprite", r.sprite, {GH_PART_SPRITES});
  // Words separated by spaces: the reader has no list of words.
  std::string sounds;
  v("fireSounds", sounds);
  v("flashScale", r.flashScale, {0, 4});
  // After a failed read the string may not hold the table's value, so it is not split into words.
  if (!v.ok()) return;
  std::istringstream words(sounds);
  std::vector<std::string> list;
  // Extraction skips any run of whitespace, so double spaces produce no empty words.
  for (std::string w; words >> w;) {
    bool known = false;
    for (const char* g : kGunshots) known = known || w == g;
    if (!known) return v.Fail("fireSounds", "\"" + Clipped(w) + "\" is not a gunshot");
    list.push_back(w);
  }
  if (list.empty() || list.size() > 8) return v.Fail("fireSounds", "expected 1 to 8 gunshots");
  // Assigned after all words have passed, so a refused list never reaches the entry half filled.
  r.fireSounds = std::move(list);
}

template <class V> void Fields(LaserEntry& r, V& v) {
  v("name", r.name);
  v("sprite", r.sprite, {GH_PART_SPRITES});
  v("beamColor", r.beamColor);
  v("beamLength", r.beamLength, {0.1, 500});
  v("beamWidth", r.beamWidth, {0.0005, 0.1});
}

template <class V> void Fields(GripEntry& r, V& v) {
  v("name", r.name);
  v("sprite", r.sprite, {GH_PART_SPRITES});
}

template <class V> void Fields(MagazineEntry& r, V& v) {
  v("name", r.name);
  v("sprite", r.sprite, {GH_PART_SPRITES});
  v("ammunitionTotal", r.ammunitionTotal, {1, 500});
}

// At least one muzzle and one magazine are required: Weapon::Fire returns without a muzzle, and
// without a magazine the ammunition total is 0. The other lists may be empty.
template <class V> void Fields(WeaponAttachments& r, V& v) {
  v("scopeDefault", r.scopeDefault);
  v("scopes", r.scopes, TableCount{0, 4});
  v("muzzles", r.muzzles, TableCount{1, 3});
  v("lasers", r.lasers, TableCount{0, 4});
  v("grips", r.grips, TableCount{0, 4});
  v("magazines", r.magazines, TableCount{1, 4});
}

template <class V> void Fields(WeaponClipLengths& r, V& v) {
  // The lower bound keeps clip lengths above zero, so Stretch never squeezes a clip to nothing.
  const TableRange seconds{0.02, 10};
  v("fire", r.fire, seconds);
  v("fireEmpty", r.fireEmpty, seconds);
  v("reload", r.reload, seconds);
  v("reloadEmpty", r.reloadEmpty, seconds);
  v("reloadOpen", r.reloadOpen, seconds);
  v("reloadInsert", r.reloadInsert, seconds);
  v("reloadClose", r.reloadClose, seconds);
  v("inspect", r.inspect, seconds);
  v("holster", r.holster, seconds);
  v("unholster", r.unholster, seconds);
  v("bolt", r.bolt, seconds);
}

template <class V> void Fields(WeaponBaseRecord& r, V& v) {
  // The top id 3 fits the longest part list, four entries. The range also lets through negatives
  // other than kNoneId; the WeaponEntry check refuses those, since it knows the marker and the
  // real part counts.
  const TableRange idOrNone{-99, 3};
  v("damage", r.damage, {0, 100000});
  v("recoil", r.recoil, {0, 100});
  v("attackSpeed", r.attackSpeed, {1, 2000});
  v("reloadTime", r.reloadTime, {0.1, 10});
  v("scopeID", r.scopeID, idOrNone);
  v("gripID", r.gripID, idOrNone);
  v("muzzleID", r.muzzleID, idOrNone);
  v("laserID", r.laserID, idOrNone);
  v("skinID", r.skinID, {0, 63});
  v("weaponLevel", r.weaponLevel, {1, 100});
}

template <class V> void Fields(WeaponEntry& r, V& v) {
  v("name", r.weaponName);  // "name", so a fault names the weapon
  v("kind", r.kind);
  v("tag", r.tag, {"Untagged", "RocketLauncher", "GrenadeLauncher"});
  v("sprite", r.sprite, {GH_WEAPON_SPRITES});
  v("look", r.look, {"rifle", "pistol", "shotgun", "sniper", "launcher"});
  v("price", r.price, {0, 1000000});
  v("record", r.record);
  v("automatic", r.automatic);
  v("boltAction", r.boltAction);
  v("cycledReload", r.cycledReload);
  v("isShotGun", r.isShotGun);
  v("isSniper", r.isSniper);
  v("isBazooka", r.isBazooka);
  v("shotCount", r.shotCount, {1, 32});
  v("spread", r.spread, {0, 30});
  v("projectileImpulse", r.projectileImpulse, {1, 2000});
  v("multiplierMovementSpeed", r.multiplierMovementSpeed, {0.1, 2});
  v("StandBulletOffset", r.StandBulletOffset, {-2, 2});
  v("AimBulletOffset", r.AimBulletOffset, {-2, 2});
  v("clips", r.clips);
  v("attachments", r.attachments);
  if (!v.ok()) return;
  // The fitted ids of the first record must name parts the weapon has.
  const WeaponAttachments& a = r.attachments;
  // Pairs each fitted id with the size of the list it indexes. With two scopes, ids 0 and 1 pass
  // and 2 fails; kNoneId passes whatever the size. The sign is tested before the cast, as a
  // negative number would become a huge unsigned one.
  const std::pair<const char*, std::pair<int, std::size_t>> ids[] = {
      {"scopeID", {r.record.scopeID, a.scopes.size()}},
      {"gripID", {r.record.gripID, a.grips.size()}},
      {"muzzleID", {r.record.muzzleID, a.muzzles.size()}},
      {"laserID", {r.record.laserID, a.lasers.size()}},
  };
  for (const auto& [name, id] : ids)
    if (id.first != kNoneId && (id.first < 0 || static_cast<std::size_t>(id.first) >= id.second))
      return v.Fail("record", std::string(name) + " " + std::to_string(id.first) + " is not one of its " +
                                  std::to_string(id.second) + " parts");
  // Weapon::Fire chooses the rocket pool by tag, while isBazooka governs just the cooldown, so the
  // two must agree. The reverse is not demanded: a RocketLauncher without the flag is accepted.
  if (r.isBazooka && r.tag != "RocketLauncher") v.Fail("tag", "a bazooka fires rockets: expected \"RocketLauncher\"");
}

template <class V> void Fields(SkinEntry& r, V& v) {
  v("name", r.name);
  v("price", r.price, {0, 1000000});
  v("color", r.color);
}

template <class V> void Fields(WeaponTable& r, V& v) {
  v("secondaryStart", r.secondaryStart, {1, 64});
  v("primaryEnd", r.primaryEnd, {1, 64});
  v("weapons", r.weapons, TableCount{2, 64});
  v("skins", r.skins, TableCount{1, 64});
  if (!v.ok()) return;
  // The bounds must satisfy secondaryStart <= primaryEnd < n. With 12 weapons, 7 and 8 pass, while
  // a primaryEnd of 12 is refused.
  const int n = static_cast<int>(r.weapons.size());
  if (r.secondaryStart > r.primaryEnd)
    return v.Fail("secondaryStart", "the secondary list starts after the primary list ends: no weapon in both");
  if (r.primaryEnd >= n) return v.Fail("primaryEnd", "no weapon is a secondary only");
  std::set<std::string> names;
  for (int i = 0; i < n; ++i) {
    const WeaponEntry& w = r.weapons[static_cast<std::size_t>(i)];
    // The second member of insert's result is false when the name is already in the set, which
    // reveals a duplicate in one pass.
    if (!names.insert(w.weaponName).second)
      return v.Fail("weapons", "two weapons are named \"" + Clipped(w.weaponName) + "\"");
    // The field's own range allows up to 63; the real number of skins is known only here, once the
    // whole table is read. With 5 skins, skinID 4 passes and 5 fails.
    if (w.record.skinID >= static_cast<int>(r.skins.size()))
      return v.Fail("weapons", "weapons[" + std::to_string(i) + "] (" + Clipped(w.weaponName) + ") skinID " +
                                   std::to_string(w.record.skinID) + " is not one of the " +
                                   std::to_string(r.skins.size()) + " skins");
  }
}

// Takes the id from the caller because an entry does not know its own place in the table.
WeaponData WeaponEntry::FirstRecord(int id) const {
  WeaponData d;
  d.weaponID = id;
  d.scopeID = record.scopeID;
  d.gripID = record.gripID;
  d.muzzleID = record.muzzleID;
  d.skinID = record.skinID;
  d.laserID = record.laserID;
  d.damage = record.damage;
  d.recoil = record.recoil;
  d.attackSpeed = record.attackSpeed;
  d.reloadTime = record.reloadTime;
  d.weaponLevel = record.weaponLevel;
  // The level slots start as kNoneId rather than 0, since 0 is a valid part index.
  d.level10 = d.level20 = d.level30 = d.level40 = d.level50 = kNoneId;
  return d;
}

bool WeaponEntry::HasAttachments() const {
  const WeaponAttachments& a = attachments;
  // One muzzle is the required minimum and offers no choice, so muzzles count from the second on.
  // Magazines and the default scope are not considered.
  return !a.scopes.empty() || !a.grips.empty() || a.muzzles.size() > 1 || !a.lasers.empty();
}

SaveTableLimits WeaponTable::Limits() const {
  SaveTableLimits l;
  l.primaryEnd = primaryEnd;
  l.secondaryStart = secondaryStart;
  l.skins = static_cast<int32_t>(skins.size());
  for (const WeaponEntry& w : weapons) {
    const WeaponAttachments& a = w.attachments;
    // The values are positional: scopes, grips, muzzles, lasers. Entries keep the table's order,
    // so an index here is the index of the weapon.
    l.weapons.push_back({static_cast<int32_t>(a.scopes.size()), static_cast<int32_t>(a.grips.size()),
                         static_cast<int32_t>(a.muzzles.size()), static_cast<int32_t>(a.lasers.size())});
  }
  return l;
}

// The limits are worked out from the table at this moment, so call it after loading, and again if
// the table changes.
void ApplySaveLimits(const WeaponTable& t) { SetSaveTableLimits(t.Limits()); }

bool LoadWeaponTable(WeaponTable& out, std::string* error) { return LoadTable("weapons.json", out, error); }

namespace {

// Scales event times and the sound delay by the same factor, so they stay at the same fraction of
// the clip. Stretching 2 s to 3 s gives k = 1.5 and moves an event from 0.5 to 0.75 s. The clip's
// old length must not be zero, and it is replaced after k has been taken from it.
void Stretch(ArmsClip& c, float length) {
  const float k = length / c.length;
  for (ArmsClipEvent& e : c.events) e.time *= k;
  c.soundDelay *= k;
  c.length = length;
}

}  // namespace

// Starts from the test rifle's animation for whichever weapon is passed and fits its clips to that
// weapon's lengths. Weapons thus differ here in name, reload style and timing; a clip added to
// WeaponClipLengths needs its own Stretch call, or it keeps the rifle's length.
WeaponAnimationData ArmsAnimationFor(const WeaponEntry& w) {
  WeaponAnimationData d = TestRifleAnimation();
  d.name = w.weaponName;
  d.cycledReload = w.cycledReload;
  const WeaponClipLengths& c = w.clips;
  Stretch(d.fire, c.fire);
  Stretch(d.fireEmpty, c.fireEmpty);
  Stretch(d.reload, c.reload);
  Stretch(d.reloadEmpty, c.reloadEmpty);
  Stretch(d.reloadOpen, c.reloadOpen);
  Stretch(d.reloadInsert, c.reloadInsert);
  Stretch(d.reloadClose, c.reloadClose);
  Stretch(d.inspect, c.inspect);
  Stretch(d.holster, c.holster);
  Stretch(d.unholster, c.unholster);
  Stretch(d.bolt, c.bolt);
  return d;
}

}  // namespace gh
