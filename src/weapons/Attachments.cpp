/*
 * Fits scopes, muzzles, lasers, grips and magazines to a weapon, applies the tuning its save
 * record gives, and draws the result for the HUD. In the game scene the manager's creation loads
 * the record for its slot, shows the stored parts, adds the upgrade sums to damage and rate of
 * fire, and starts a delayed sequence that skins body and parts. In other scenes the pick
 * operations change one part at a time and, given a record, write the new id to it and save. Each
 * kind has a behaviour pointer, which the HUD reads, and a last id, which decides whether a pick
 * fits or removes.
 */
#include "weapons/Attachments.h"

#include <algorithm>

#include "persistence/SaveDataManager.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/physics/Physics.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Widgets.h"

namespace gh {

namespace {

// Replaces slot 0 and leaves the other slots alone; an empty list gains its first slot. A null
// renderer or material changes nothing, so callers can pass on the result of a lookup unchecked.
void SetFirstSlot(MeshRenderer* r, const std::shared_ptr<Material>& m) {
  if (!r || !m) return;
  if (r->materials.empty())
    r->materials.push_back(m);
  else
    r->materials[0] = m;
}

// Looks on the part's own object, not its children, and answers null for a missing part, which
// SetFirstSlot then ignores.
MeshRenderer* RendererOf(const Component* part) { return part ? part->GetComponent<MeshRenderer>() : nullptr; }

// The scope's tint goes on the mesh of its child 0.
MeshRenderer* ScopeRenderer(const ScopeAttachment* scope) {
  if (!scope || scope->transform().childCount() == 0) return nullptr;
  return scope->transform().GetChild(0)->object()->GetComponent<MeshRenderer>();
}

}  // namespace

// --- parts

void ScopeAttachment::OnAim() {
  // The index is checked against the lens's current slots, because the default of -1 or a shorter
  // material list must not become a subscript.
  if (!lens || !materialHidden || materialIndex < 0 || materialIndex >= static_cast<int>(lens->materials.size()))
    return;
  // Saved before the slot is overwritten; OnAimStop has nothing else to restore from.
  materialDefault_ = lens->materials[static_cast<std::size_t>(materialIndex)];
  lens->materials[static_cast<std::size_t>(materialIndex)] = materialHidden;
}

// Until an OnAim has passed its checks, materialDefault_ is null and the lens stays as it is.
void ScopeAttachment::OnAimStop() {
  if (!lens || !materialDefault_ || materialIndex < 0 || materialIndex >= static_cast<int>(lens->materials.size()))
    return;
  lens->materials[static_cast<std::size_t>(materialIndex)] = materialDefault_;
}

const AudioClip* MuzzleBehaviour::GetAudioClipFire() {
  // The array size is the upper bound, so integer Range has to leave that bound out: three clips
  // give index 0, 1 or 2. With the flag set but no clips, the current clip stays.
  if (useMultipleAudio && !multipleAudioClips.empty())
    audioClipFire = multipleAudioClips[static_cast<std::size_t>(Random::Range(0, static_cast<int>(multipleAudioClips.size())))];
  return audioClipFire;
}

void MuzzleBehaviour::Effect() {
  if (flashParticles) flashParticles->Emit(flashCount);
}

// Gives beamEnd a value near the weapon until the first OnLateUpdate after enabling casts the ray.
void LaserBehaviour::OnEnable() { end_ = transform().position(); }

void LaserBehaviour::OnLateUpdate() {
  const Vec3 origin = transform().position();
  const Vec3 dir = transform().forward();
  RaycastHit hit;
  // With beamLength 60, a wall 12 metres ahead ends the beam at 12; with nothing in reach it ends
  // 60 metres along forward. end_ is updated even when there is no LineRenderer to draw it.
  end_ = scene().physics().Raycast(origin, dir, hit, beamLength, mask) ? hit.point : origin + dir * beamLength;
  if (beam) beam->SetPositions({origin, end_});
}

// --- tiers

UpgradeTiers TiersOf(const WeaponData& wData, bool considerLevel) {
  // Index 0 holds the tier of level 10 and index 4 that of level 50; the bracket lookup below
  // depends on this order.
  const int32_t fields[] = {wData.level10, wData.level20, wData.level30, wData.level40, wData.level50};
  UpgradeTiers t;
  auto apply = [&](int32_t tier) {
    switch (tier) {
      case 1:
        t.reloadTime += 0.2f;
        // Integer division happens before the cast: an attackSpeed of 603 gives 397 / 5 = 79, not
        // 79.4. The gain shrinks as the weapon's own rate nears 1000.
        t.attackSpeed += static_cast<float>((1000 - wData.attackSpeed) / 5);
        break;
      case 2: t.aimingRotation += -0.2f; break;
      case 3: t.damage += 20; break;
      default: break;
    }
  };
  if (!considerLevel) {
    // Tiers add up: fields 1, 3, 3, 2, 0 give 0.2 reload time, one attack speed step, 40 damage
    // and -0.2 aiming rotation. A value other than 1, 2 or 3 adds nothing.
    for (int32_t f : fields) apply(f);
  } else if (wData.weaponLevel >= 10) {
    // Level 37 gives 37 / 10 = 3, so index 2, the level30 field; level 72 gives 7, held to 5, so
    // index 4. The test for level 10 keeps the index from falling to -1.
    apply(fields[std::min(wData.weaponLevel / 10, 5) - 1]);
  }
  return t;
}

// --- manager

void WeaponAttachmentManager::OnCreate() {
  // Kept in every scene, because the pick operations read it to decide whether to update the
  // attachment ring.
  sceneID = scene().buildIndex();
  if (sceneID != kGameSceneIndex) return;  // the menus fit parts through the pick operations
  FitFromSaveRecord();
}

// A manager whose weaponID differs from the selected id gets no record and takes the same defaults
// as one without a selection.
void WeaponAttachmentManager::FitFromSaveRecord() {
  const std::optional<PickedWeaponData> selection = SaveDataManager::LoadSelectionData(isPrimary);
  WeaponDataPtr record;
  if (selection) {
    const int id = isPrimary ? selection->primaryWeaponID : selection->secondaryWeaponID;
    // Every weapon of the game sits in the scene; only the selected one takes the slot's record.
    if (weaponID == kNoneId || weaponID == id) {
      savedWeaponData = SaveDataManager::LoadSavedWeaponData(id);
      record = savedWeaponData;
    }
  }
  if (record) {
    scopeBehaviour = record->scopeID == kNoneId ? scopeDefaultBehaviour : SelectAndSetActive(scopeArray, record->scopeID);
    muzzleBehaviour = record->muzzleID == kNoneId ? SelectAndSetInactive(muzzleArray, 0)
                                                  : SelectAndSetActive(muzzleArray, record->muzzleID);
    if (record->gripID != kNoneId) gripBehaviour = SelectAndSetActive(gripArray, record->gripID);
    // Has to precede the upgrades, which add to MyDamage: a record damage of 50 with two damage
    // tiers ends at 90. Set later, it would wipe the tiers out.
    if (links.MyDamage) *links.MyDamage = record->damage;
    PickUpgradesBasedOnSavedData(*record, false);
    // Needs the upgrade sum from the call above: a rate of 600 with one speed tier of 80 gives
    // 680.
    if (links.roundsPerMinutes)
      *links.roundsPerMinutes = static_cast<int>(static_cast<float>(record->attackSpeed) + attackSpeedUpgrades);
    StartSequence(PickMaterialOnWeapon(record->skinID));
  } else {
    // No selection, or a selection whose weapon has no record (its bundle was lost): the
    // weapon as it comes, which still has a sight and a muzzle to fire through.
    scopeBehaviour = scopeDefaultBehaviour;
    muzzleBehaviour = SelectAndSetInactive(muzzleArray, 0);
  }
  magazineBehaviour = SelectAndSetActive(magazineArray, 0);
}

// Adds to the running sums and the linked values instead of setting them, so each call stacks on
// the last. deriveDamage runs at the end, once MyDamage holds its new value.
void WeaponAttachmentManager::PickUpgradesBasedOnSavedData(const WeaponData& wData, bool considerLevel) {
  const UpgradeTiers t = TiersOf(wData, considerLevel);
  reloadTimeUpgrades += t.reloadTime;
  attackSpeedUpgrades += t.attackSpeed;
  if (links.aimingRotationMultiplier) *links.aimingRotationMultiplier += t.aimingRotation;
  if (links.MyDamage) *links.MyDamage += t.damage;
  if (links.deriveDamage) links.deriveDamage();
}

void WeaponAttachmentManager::Ring(AttachmentType t, bool pick) const {
  if (links.pickUiAttachmentCircle) links.pickUiAttachmentCircle(t, pick);
}

// lastMuzzle decides the outcome: with 2 fitted, picking 2 hides it and records kNoneId, and
// picking 2 again fits it. After a removal muzzleBehaviour still points at the hidden entry, so a
// reader that cares whether it shows must check the object's active state, as ImageWeapon::Draw
// does.
void WeaponAttachmentManager::PickMuzzle(int id, WeaponData* entry, std::shared_ptr<Material> pickedMaterial) {
  const bool menu = sceneID != kGameSceneIndex;
  if (id == lastMuzzle) {
    muzzleBehaviour = SelectAndSetInactive(muzzleArray, id);
    if (menu) Ring(AttachmentType::muzzle, false);
    id = kNoneId;
  } else {
    muzzleBehaviour = SelectAndSetActive(muzzleArray, id);
    if (entry && entry->skinID != kNoneId) SetFirstSlot(RendererOf(muzzleBehaviour), pickedMaterial);
    if (menu) Ring(AttachmentType::muzzle, true);
  }
  lastMuzzle = id;
  // By now id is kNoneId after a removal, so that is what the record stores, not the part just
  // taken off.
  if (entry) {
    entry->muzzleID = id;
    SaveDataManager::SaveWeaponData(*entry);
  }
}

// Toggles as PickMuzzle does, but the tint goes to the scope's child mesh, and scope 0 keeps its
// own material.
void WeaponAttachmentManager::PickScope(int id, WeaponData* entry, std::shared_ptr<Material> pickedMaterial) {
  const bool menu = sceneID != kGameSceneIndex;
  if (id == lastScope) {
    scopeBehaviour = SelectAndSetInactive(scopeArray, id);
    if (menu) Ring(AttachmentType::scope, false);
    id = kNoneId;
  } else {
    scopeBehaviour = SelectAndSetActive(scopeArray, id);
    if (entry && entry->skinID != kNoneId && id != 0) SetFirstSlot(ScopeRenderer(scopeBehaviour), pickedMaterial);
    if (menu) Ring(AttachmentType::scope, true);
  }
  lastScope = id;
  if (entry) {
    entry->scopeID = id;
    SaveDataManager::SaveWeaponData(*entry);
  }
}

void WeaponAttachmentManager::PickLaser(int id, WeaponData* entry, std::shared_ptr<Material> pickedMaterial) {
  const bool menu = sceneID != kGameSceneIndex;
  if (id == lastLaser) {
    laserBehaviour = SelectAndSetInactive(laserArray, id);
    if (menu) Ring(AttachmentType::laser, false);
    id = kNoneId;
  } else {
    laserBehaviour = SelectAndSetActive(laserArray, id);
    if (entry && entry->skinID != kNoneId) SetFirstSlot(RendererOf(laserBehaviour), pickedMaterial);
    if (menu) Ring(AttachmentType::laser, true);
  }
  lastLaser = id;
  if (entry) {
    entry->laserID = id;
    SaveDataManager::SaveWeaponData(*entry);
  }
}

void WeaponAttachmentManager::PickGrip(int id, WeaponData* entry) {
  const bool menu = sceneID != kGameSceneIndex;
  if (id == lastGrip) {
    gripBehaviour = SelectAndSetInactive(gripArray, id);
    if (menu) Ring(AttachmentType::grip, false);
    id = kNoneId;
  } else {
    gripBehaviour = SelectAndSetActive(gripArray, id);
    if (menu) Ring(AttachmentType::grip, true);
  }
  lastGrip = id;
  if (entry) {
    entry->gripID = id;
    SaveDataManager::SaveWeaponData(*entry);
  }
}

// Touches neither a record nor the ring, so this choice is not saved.
void WeaponAttachmentManager::PickMagazine(int id) {
  if (id == lastMag) {
    magazineBehaviour = SelectAndSetInactive(magazineArray, id);
    id = kNoneId;
  } else {
    magazineBehaviour = SelectAndSetActive(magazineArray, id);
  }
  lastMag = id;
}

// Setting lastMuzzle makes the next PickMuzzle with the same id a removal. With kNoneId every
// entry is hidden, muzzleBehaviour becomes null, and ring and tint are skipped.
void WeaponAttachmentManager::PickMuzzlePrivate(int id, const WeaponData* entry, std::shared_ptr<Material> m) {
  muzzleBehaviour = SelectAndSetActive(muzzleArray, id);
  if (id != kNoneId) Ring(AttachmentType::muzzle, true);
  if (entry && entry->skinID != kNoneId && id != kNoneId) SetFirstSlot(RendererOf(muzzleBehaviour), m);
  lastMuzzle = id;
}

void WeaponAttachmentManager::PickScopePrivate(int id, const WeaponData* entry, std::shared_ptr<Material> m) {
  scopeBehaviour = SelectAndSetActive(scopeArray, id);
  if (id != kNoneId) Ring(AttachmentType::scope, true);
  if (entry && entry->skinID != kNoneId && id != kNoneId && id != 0) SetFirstSlot(ScopeRenderer(scopeBehaviour), m);
  lastScope = id;
}

void WeaponAttachmentManager::PickLaserPrivate(int id, const WeaponData* entry, std::shared_ptr<Material> m) {
  laserBehaviour = SelectAndSetActive(laserArray, id);
  if (id != kNoneId) Ring(AttachmentType::laser, true);
  if (entry && entry->skinID != kNoneId && id != kNoneId) SetFirstSlot(RendererOf(laserBehaviour), m);
  lastLaser = id;
}

void WeaponAttachmentManager::PickGripPrivate(int id) {
  gripBehaviour = SelectAndSetActive(gripArray, id);
  if (id != kNoneId) Ring(AttachmentType::grip, true);
  lastGrip = id;
}

// The ids say which kinds to tint, the behaviour pointers which mesh to use; a kind whose pointer
// is null is passed over by the helpers.
void WeaponAttachmentManager::PickMaterialOnAllPickedAttachments(int scopeID, int laserID, int muzzleID,
                                                                 const std::shared_ptr<Material>& m) {
  if (laserID != kNoneId) SetFirstSlot(RendererOf(laserBehaviour), m);
  if (scopeID != kNoneId && scopeID != 0) SetFirstSlot(ScopeRenderer(scopeBehaviour), m);
  if (muzzleID != kNoneId) SetFirstSlot(RendererOf(muzzleBehaviour), m);
}

Sequence WeaponAttachmentManager::PickMaterialOnWeapon(int matID) {
  co_await Wait(0.1f);
  if (matID == kNoneId || !links.materialOfSkin) co_return;  // no skin: the weapon keeps its own
  const std::shared_ptr<Material> m = links.materialOfSkin(matID);
  if (!m) co_return;
  if (MeshRenderer* body = links.body) {
    // Without an idsToIgnore list every body slot takes the skin.
    for (std::size_t i = 0; i < body->materials.size(); ++i) {
      const bool ignored = links.idsToIgnore && std::find(links.idsToIgnore->begin(), links.idsToIgnore->end(),
                                                          static_cast<int>(i)) != links.idsToIgnore->end();
      if (!ignored) body->materials[i] = m;
    }
  }
  // The record names the parts to tint; without one only the body is skinned.
  if (savedWeaponData)
    PickMaterialOnAllPickedAttachments(savedWeaponData->scopeID, savedWeaponData->laserID, savedWeaponData->muzzleID, m);
}

// --- HUD picture

void ImageWeapon::OnCreate() { object()->GetComponentsInChildren<Image>(images_, true); }

namespace {
// A null picture disables the image whatever hidden says, so a part without a sprite leaves no
// blank on the HUD.
void Show(Image* image, const Sprite* sprite, bool hidden) {
  if (!image) return;
  image->sprite = sprite;
  image->SetEnabled(sprite != nullptr && !hidden);
}
}  // namespace

// A null manager counts as a weapon without parts: only the body picture stays on.
void ImageWeapon::Draw(const Sprite* spriteBody, const WeaponAttachmentManager* wam) {
  for (Image* i : images_) i->color = imageColor;
  Show(imageWeaponBody, spriteBody, false);
  const ScopeAttachment* def = wam ? wam->GetEquippedScopeDefault() : nullptr;
  const ScopeAttachment* scope = wam ? wam->GetEquippedScope() : nullptr;
  Show(imageWeaponScopeDefault, def ? def->GetSprite() : nullptr, def == nullptr);
  // When the equipped scope is the default one, the image above already shows it, so this one is
  // hidden.
  Show(imageWeaponScope, scope ? scope->GetSprite() : nullptr, scope == nullptr || scope == def);
  auto part = [](const AttachmentBehaviour* p) { return p ? p->GetSprite() : nullptr; };
  const MagazineBehaviour* mag = wam ? wam->GetEquippedMagazineBehaviour() : nullptr;
  const LaserBehaviour* laser = wam ? wam->GetEquippedLaser() : nullptr;
  const GripBehaviour* grip = wam ? wam->GetEquippedGrip() : nullptr;
  const MuzzleBehaviour* muzzle = wam ? wam->GetEquippedMuzzle() : nullptr;
  Show(imageWeaponMagazine, part(mag), mag == nullptr);
  Show(imageWeaponLaser, part(laser), laser == nullptr);
  Show(imageWeaponGrip, part(grip), grip == nullptr);
  // With no muzzle device fitted, entry 0 still serves the shots but is hidden: so is its picture.
  Show(imageWeaponMuzzle, part(muzzle), muzzle == nullptr || !muzzle->object()->activeSelf());
}

}  // namespace gh
