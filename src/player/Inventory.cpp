/*
 * Keeps the list of carried weapons and switches which one is active. Init rebuilds the list from
 * the saved picks and takes the first weapon out through Equip, which also hands over the bullet
 * offsets and starts the delayed label refresh. Until Init or Add has filled the list, Equip
 * changes nothing.
 */
#include "player/Inventory.h"

#include <string>

#include "game/BulletOffsets.h"
#include "game/GameMode.h"
#include "game/WeaponBehaviour.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Trace.h"

namespace gh {

WeaponBehaviour* Inventory::ChildWeapon(int id) const {
  const Transform& t = transform();
  if (id < 0 || id >= t.childCount()) return nullptr;
  return t.GetChild(id)->object()->GetComponent<WeaponBehaviour>();
}

void Inventory::Init(int index) {
  carried_.clear();
  equipped_ = nullptr;
  equippedIndex_ = -1;
  auto pick = [this](bool primary, int fallback) {
    int id = fallback;
    if (auto saved = SaveDataManager::LoadSelectionData(primary))
      id = primary ? saved->primaryWeaponID : saved->secondaryWeaponID;
    WeaponBehaviour* w = ChildWeapon(id);
    // When the failed id is the default itself, a second lookup would fail too, so the result
    // stays null and Init skips that entry. Without a primary, the secondary then becomes entry 0.
    if (!w && id != fallback) {
      Log::Warning("Inventory: no weapon with id " + std::to_string(id) + "; weapon " + std::to_string(fallback) +
                   " is carried instead");
      w = ChildWeapon(fallback);
    }
    return w;
  };
  WeaponBehaviour* primary = pick(true, defaultPrimaryId);
  WeaponBehaviour* secondary = pick(false, defaultSecondaryId);
  for (WeaponBehaviour* w : {primary, secondary}) {
    if (!w) continue;
    w->isPrimary = w == primary;
    w->object()->SetActive(false);
    carried_.push_back(w);
  }
  // Keeps Equip from emitting its trace event here; OnStart emits it instead.
  initialising_ = true;
  Equip(index);
  initialising_ = false;
}

void Inventory::OnStart() {
  if (equipped_)
    Trace::Emit(TraceEvents::WeaponEquipped, {{"weapon", equipped_->GetWeaponName()}, {"index", equippedIndex_}});
}

WeaponBehaviour* Inventory::Get(int index) const {
  return index >= 0 && index < Count() ? carried_[static_cast<std::size_t>(index)] : nullptr;
}

WeaponBehaviour* Inventory::Equip(int index) {
  // Init resets the equipped index to -1, so that its own request for entry 0 is not taken for a
  // repeat.
  if (index < 0 || index >= Count() || index == equippedIndex_) return equipped_;
  if (equipped_) equipped_->object()->SetActive(false);
  equipped_ = carried_[static_cast<std::size_t>(index)];
  equippedIndex_ = index;
  equipped_->object()->SetActive(true);
  if (BOFFS) {
    const Vec3 a = equipped_->StandBulletOffset, b = equipped_->AimBulletOffset;
    BOFFS->GetOffsetsFromInventory(a.x, a.y, a.z, b.x, b.y, b.z);
  }
  if (!initialising_)
    Trace::Emit(TraceEvents::WeaponEquipped, {{"weapon", equipped_->GetWeaponName()}, {"index", index}});
  if (isActiveAndEnabled()) StartSequence(RefreshLevelLabel());
  return equipped_;
}

Sequence Inventory::RefreshLevelLabel() {
  co_await Wait(levelLabelDelay);
  GameMode::Of(scene()).weaponLevelLabel.Raise();
}

int Inventory::Add(int id) {
  WeaponBehaviour* w = ChildWeapon(id);
  if (!w) return -1;
  for (int i = 0; i < Count(); ++i)
    if (carried_[static_cast<std::size_t>(i)] == w) return i;
  w->object()->SetActive(false);
  carried_.push_back(w);
  return Count() - 1;
}

int Inventory::GetNextIndex() const {
  if (carried_.empty()) return -1;
  // With two carried and entry 1 equipped, (1 + 1) % 2 gives 0.
  return equippedIndex_ < 0 ? 0 : (equippedIndex_ + 1) % Count();
}

int Inventory::GetLastIndex() const {
  if (carried_.empty()) return -1;
  // Covers both the wrap from entry 0 and the -1 of nothing equipped; either gives the last entry.
  return equippedIndex_ <= 0 ? Count() - 1 : equippedIndex_ - 1;
}

}  // namespace gh
