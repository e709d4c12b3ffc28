#pragma once
// The weapon inventory of the player's rig. Its children are every weapon of the game in weapon-id
// order (each with a WeaponBehaviour); the player carries two of them, picked by the saved loadout:
// entry 0 the primary, entry 1 the secondary.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class BulletOffsets;
class WeaponBehaviour;

class Inventory : public Component {
 public:
  // The weapons carried when no pick is saved.
  int defaultPrimaryId = 0;
  int defaultSecondaryId = 1;
  // Given each newly equipped weapon's bullet offsets; none: the spawn point stays put.
  BulletOffsets* BOFFS = nullptr;
  // Delay of the weapon level label refresh after a change, seconds.
  float levelLabelDelay = 0.5f;

  // Builds the carried list from the saved picks, hides both and equips entry `index`.
  // A saved id with no child falls back to the default (one warning).
  void Init(int index);
  // Nothing for an index outside the list or the one equipped; returns the equipped weapon.
  WeaponBehaviour* Equip(int index);
  WeaponBehaviour* GetEquipped() const { return equipped_; }
  int GetEquippedIndex() const { return equippedIndex_; }
  // The entry after / before the equipped one, wrapping around (the equipped one itself for a
  // list of one; -1 for an empty list).
  int GetNextIndex() const;
  int GetLastIndex() const;
  int Count() const { return static_cast<int>(carried_.size()); }
  WeaponBehaviour* Get(int index) const;
  // Adds child weapon `id` to the carried list (once, hidden); its carried index, -1 without
  // that child.
  int Add(int id);
  // Every child weapon, carried or not.
  int ChildCount() const { return transform().childCount(); }
  WeaponBehaviour* ChildWeapon(int id) const;

  // The weapon taken out at creation is announced on the first frame, after the scene's load.
  void OnStart() override;

 private:
  Sequence RefreshLevelLabel();

  std::vector<WeaponBehaviour*> carried_;
  WeaponBehaviour* equipped_ = nullptr;
  int equippedIndex_ = -1;
  bool initialising_ = false;
};

}  // namespace gh
