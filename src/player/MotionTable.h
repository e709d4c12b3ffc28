#pragma once
// data/motions.json: the feel preset and the item animation data of every weapon, as the table
// reader reads them (named curve sets referred to by name, so a set is written once), and the
// records the motions use, resolved from them once the table has read.
//
// A curve is a flat list of keys [t0, v0, t1, v1, ...] with increasing times (smooth tangents
// are derived from the neighbours, flat at the ends); an empty list is a curve of no keys (0
// everywhere). A spring is [damping, stiffness, mass, speed]. A set name "" is no set.
#include <string>
#include <vector>

#include "platform/core/Table.h"
#include "player/MotionData.h"

namespace gh {

struct CurveSetEntry {
  std::string name;
  float locationMultiplier = 1;
  std::vector<float> locationSpring;
  std::vector<float> locationX, locationY, locationZ;
  float rotationMultiplier = 1;
  std::vector<float> rotationSpring;
  std::vector<float> rotationX, rotationY, rotationZ;
};

struct StanceEntry {
  Vec3 offsetLocation{0}, offsetRotation{0};
  std::vector<float> offsetLocationSpring, offsetRotationSpring;
  std::string swayLookHorizontal, swayLookVertical, swayMovementHorizontal, swayMovementVertical;
  std::vector<float> swaySpring;
  std::string jumping, falling, landing;
};

struct FeelEntry {
  StanceEntry standing, crouching, aiming, running;
};

struct RecoilEntry {
  float standingStateMultiplier = 1;
  std::string standingState;
  float aimingStateMultiplier = 1;
  std::string aimingState;
};

struct ItemEntry {
  std::string name;
  Vec3 standingLocation{0}, standingRotation{0}, aimingLocation{0}, aimingRotation{0};
  Vec3 runningLocation{0}, runningRotation{0}, crouchingLocation{0}, crouchingRotation{0};
  Vec3 actionLocation{0}, actionRotation{0};
  bool lowered = false;  // false: no lower data
  std::vector<float> lowerSpring;
  Vec3 lowerLocation{0}, lowerRotation{0};
  std::string leaningItemStanding, leaningItemAiming, leaningCameraStanding, leaningCameraAiming;
  RecoilEntry cameraRecoil, weaponRecoil;  // both state names "": no recoil data
};

struct WeaponItemEntry {
  std::string name;  // a weapon of weapons.json
  std::string item;  // an entry of items
};

struct MotionsTable {
  std::vector<CurveSetEntry> curveSets;
  FeelEntry camera, item;
  std::vector<ItemEntry> items;
  std::vector<WeaponItemEntry> weapons;

  // Resolved once read.
  FeelPreset preset;
  std::vector<ItemAnimationData> itemData;  // in the order of items

  // The item animation data of a weapon by its name, or null when the table does not list it.
  const ItemAnimationData* ForWeapon(std::string_view weaponName) const;
};

// Reads the table, then resolves the names (an unknown set or item name fails the read).
void Fields(MotionsTable& r, TableReader& v);

// A curve from a flat key list (see above).
AnimationCurve CurveFromKeys(const std::vector<float>& keys);

}  // namespace gh
