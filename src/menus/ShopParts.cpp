/*
 * Carries the shop's ownership, payment and panel state between the save data and the scene
 * objects. A list entry counts as owned once a stored record loads for its id, and that record
 * then replaces the entry's configured one, so labels and later saves work from it. Purchases
 * check the points, deduct them, have the points label reload, and store the changed record last.
 * Taps on the stand go through a physics ray to ShopManager, behind a static flag shared by every
 * switch. The upgrade slots and the fitted-kind counter only display what callers pass in and save
 * nothing.
 */
#include "menus/ShopParts.h"

#include <algorithm>
#include <cmath>

#include "menus/ShopManager.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Scene.h"
#include "platform/core/Singleton.h"
#include "platform/core/Tween.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "weapons/WeaponDamage.h"

namespace gh {

void Show(SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}
void Show(UiRect* r, bool on) {
  if (r) r->object()->SetActive(on);
}

// Hiding comes before showing, so passing the same rect for both leaves it visible.
void ShowScrollContent(ScrollView* scroll, UiRect* on, UiRect* off) {
  Show(off, false);
  Show(on, true);
  if (scroll) {
    scroll->content = on;
    scroll->StopMovement();
  }
}

void TintStand(Scene& scene, Material* wood, Color to) {
  if (!wood) return;
  Tweens& tw = scene.tweens();
  // Completing by target puts the wood on its previous end colour before that colour is read as
  // the new start. Without this, two quick calls would have two tweens writing the same colour.
  tw.Complete(wood);
  // The tween keeps the raw material pointer, so the material has to outlive the 0.3 s turn.
  // Setting it as the target is what lets the next call find this tween.
  tw.ColorTo(wood->color, to, 0.3f, [wood](Vec4 c) { wood->color = Color(c); }).SetTarget(wood);
}

// ---- AWeaponProperties

void AWeaponProperties::OnCreate() {
  // A manager assigned before creation is kept.
  if (!WAM) WAM = object()->GetComponent<WeaponAttachmentManager>();
}

WeaponMaterialIDSpecifics* AWeaponProperties::MatIDs() const {
  return object()->GetComponent<WeaponMaterialIDSpecifics>();
}

void AWeaponProperties::SetUiPanelBasedOnAttachments(const std::vector<SceneObject*>& buttons) const {
  // The order is the contract with the caller's button list: entry i of one belongs to entry i of
  // the other. With eight buttons the laser flag is simply not used.
  const bool flags[9] = {haveScopeDefault, haveScope01,    haveScope02,    haveScope03, haveScope04,
                         haveGrip,         haveSilencer01, haveSilencer02, haveLaser};
  const std::size_t n = std::min<std::size_t>(9, buttons.size());
  for (std::size_t i = 0; i < n; ++i) Show(buttons[i], flags[i]);
}

// ---- APointsRealtimeUpdate

void APointsRealtimeUpdate::OnCreate() { RegisterSingleton(Instance, this, SingletonPolicy::KeepFirst); }

void APointsRealtimeUpdate::OnStart() { UpdatePointsUI(); }

void APointsRealtimeUpdate::UpdatePointsUI() {
  // The reload overwrites the points held in memory, so the label shows the stored figure, also
  // right after a purchase.
  SaveDataManager::LoadCollectedPoints();
  if (PointsText) PointsText->text = ptsText + std::to_string(SaveDataManager::CollectedPoints);
}

float APointsRealtimeUpdate::CalculateFillImageXp(int32_t level, int32_t xp) {
  // Worked in 64 bits because the square of a large level would overflow 32. Level 3 needs 3 x 15
  // x 6 = 270, so 135 XP gives 0.5. The share is not capped here and passes 1 when the XP exceeds
  // the need.
  const int64_t need = static_cast<int64_t>(level) * 15 * (2 * static_cast<int64_t>(level));
  // Level 0 needs nothing: an empty bar rather than a division by zero.
  if (need <= 0) return 0;
  return static_cast<float>(xp) / static_cast<float>(need);
}

int32_t APointsRealtimeUpdate::GrowthFormula(int32_t level, float growthModifier) {
  // Level 3 with modifier 1 gives 3 x 6 = 18; the cast drops any fraction.
  return static_cast<int32_t>(static_cast<float>(level) * growthModifier * static_cast<float>(2 * level));
}
int32_t APointsRealtimeUpdate::ExponentialFormula(int32_t level, float growthModifier) {
  // Grows with the square of the level: level 3 with modifier 100 gives 900.
  return static_cast<int32_t>(static_cast<float>(level) * static_cast<float>(level) * growthModifier);
}
int32_t APointsRealtimeUpdate::FlatFormula(int32_t level, float xpPerLevel) {
  return static_cast<int32_t>(static_cast<float>(level) * xpPerLevel);
}

// ---- WeaponUIDataHolder

void WeaponUIDataHolder::OnStart() {
  // The ownership check also copies the stored record in, so the level label below already shows
  // the saved level and XP.
  if (DoIOwnThisWeapon()) {
    Show(LockObject, false);
    Show(UnlockObject, true);
    UpdateLevelLabel();
  } else {
    Show(LockObject, true);
    Show(UnlockObject, false);
  }
}

bool WeaponUIDataHolder::DoIOwnThisWeapon() {
  const WeaponDataPtr stored = SaveDataManager::LoadSavedWeaponData(weaponID);
  // Without a record the configured data stays untouched, ready to become the first record on
  // purchase.
  if (!stored) return false;
  DataOfThisWeapon = *stored;
  return true;
}

bool WeaponUIDataHolder::BuyWeapon() {
  // Having exactly the price is enough: 1600 points against 1600 leaves 0 and passes. The 64-bit
  // subtraction keeps extreme values from wrapping round.
  if (static_cast<int64_t>(SaveDataManager::CollectedPoints) - weaponPrice < 0) return false;
  SaveDataManager::AddPoints(-weaponPrice);
  Show(LockObject, false);
  if (APointsRealtimeUpdate::Instance) APointsRealtimeUpdate::Instance->UpdatePointsUI();
  DataOfThisWeapon.weaponID = weaponID;
  DataOfThisWeapon.isWeaponUnlocked = true;
  // Storing the record is what makes the weapon owned at the next visit, so id and unlocked flag
  // must be set before it.
  SaveDataManager::SaveWeaponData(DataOfThisWeapon);
  UpdateLevelLabel();
  return true;
}

// Charges without asking whether the skin is already owned, so that check belongs to the caller.
// The bought skin becomes the one set on this weapon's record, which should be the loaded one,
// since the whole record is saved.
bool WeaponUIDataHolder::BuySkin(int32_t skinPrice, int32_t skinID) {
  if (static_cast<int64_t>(SaveDataManager::CollectedPoints) - skinPrice < 0) return false;
  SaveDataManager::AddPoints(-skinPrice);
  if (APointsRealtimeUpdate::Instance) APointsRealtimeUpdate::Instance->UpdatePointsUI();
  DataOfThisWeapon.skinID = skinID;
  SaveDataManager::SaveWeaponData(DataOfThisWeapon);
  return true;
}

void WeaponUIDataHolder::SaveDataOnChange() { SaveDataManager::SaveWeaponData(DataOfThisWeapon); }

std::string WeaponUIDataHolder::GetWeaponPrice() const { return std::to_string(weaponPrice) + " PTS"; }

void WeaponUIDataHolder::TurnOnLockUnlockObject(bool lockObj, bool unlockObj) {
  Show(LockObject, lockObj);
  Show(UnlockObject, unlockObj);
}

void WeaponUIDataHolder::PickWeapon() {
  if (weaponObject) weaponObject->object()->SetActive(true);
}

void WeaponUIDataHolder::UpdateLevelLabel() {
  // The prefix comes from the points label's component, with a fixed fallback for scenes that have
  // none.
  const std::string prefix = APointsRealtimeUpdate::Instance ? APointsRealtimeUpdate::Instance->levelText : "Level ";
  if (levelText) levelText->text = prefix + std::to_string(DataOfThisWeapon.weaponLevel);
  if (FillImage)
    FillImage->fillAmount =
        APointsRealtimeUpdate::CalculateFillImageXp(DataOfThisWeapon.weaponLevel, DataOfThisWeapon.weaponXP);
}

// ---- PrimarySecondaryButton

void PrimarySecondaryButton::OnUpdate() {
  // While a finger is down the mouse is not looked at, so a press reported as both cannot flip the
  // lists twice. Only the first touch counts, and only in the frame it begins.
  if (Input::touchCount() > 0) {
    const Touch t = Input::GetTouch(0);
    if (t.phase == TouchPhase::Began) TapAt(t.position);
  } else if (Input::GetMouseButtonDown(0)) {
    // A click on the switch does what a tap does.
    TapAt(Input::mousePosition());
  }
}

void PrimarySecondaryButton::TapAt(Vec2 screen) {
  if (!cam || !ShopM) return;
  // The same screen point on the near and far planes gives the ray its direction and its length,
  // so it reaches just what the camera can show.
  const Vec3 from = cam->ScreenToWorldPoint(Vec3(screen, cam->nearClipPlane));
  const Vec3 to = cam->ScreenToWorldPoint(Vec3(screen, cam->farClipPlane));
  RaycastHit hit;
  if (!scene().physics().Raycast(from, V3::Normalized(to - from), hit, V3::Distance(to, from))) return;
  if (hit.collider && hit.collider->object()->CompareTag("BoxCollider") && CanChangeTypeNow)
    ShopM->ShowPrimarySecondaryWeapons();
}

void PrimarySecondaryButton::ShowSecondaryTutorial() {
  // Flips the lists without a ray, so it works even with the collider turned off, but still
  // respects the sub-panel flag.
  if (CanChangeTypeNow && ShopM) ShopM->ShowPrimarySecondaryWeapons();
}

// ---- SkinValueHolder

void SkinValueHolder::OnStart() {
  // A skin is locked when its id is missing from the loaded list of skin ids.
  const auto& ids = SaveDataManager::skinIDs;
  Show(lockObject, std::find(ids.begin(), ids.end(), myID) == ids.end());
}

void SkinValueHolder::TurnOffLock() { Show(lockObject, false); }

// ---- WeaponUpgradeStats

void WeaponUpgradeStats::SetStatsBasedOnData(int id, int type, bool haveData) {
  // The type is checked even for an empty slot, so callers clearing a slot must still pass 0 to 2.
  if (type < 0 || type > 2) return;
  const int i = id - 1;
  // Ids start at 1 and the lists at 0. Each list is bounds-checked by itself, so a shorter one
  // yields null and only that part of the slot is skipped.
  auto at = [i](const auto& v) { return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : nullptr; };
  TextLabel* title = at(titles);
  Image* icon = at(icons);
  SceneObject* lock = at(LockObjects);
  if (!haveData) {
    // An empty slot names the level that opens it: id 3 reads "LvL: 30".
    if (title) title->text = LevelText + std::to_string(id * 10);
    Show(lock, true);
    if (icon) icon->object()->SetActive(false);
    return;
  }
  const auto t = static_cast<UpgradeType>(type);
  const std::string& name = t == UpgradeType::speed ? asText : t == UpgradeType::damage ? dmgText : recoilText;
  const Sprite* sprite = t == UpgradeType::speed ? attacSpeed : t == UpgradeType::damage ? damage : recoil;
  const Vec2 size = t == UpgradeType::speed ? AsWidthAndHeight : t == UpgradeType::damage ? DmgWidthAndHeight : RcWidthAndHeight;
  // The scale axes do not follow the enum order: damage takes z and recoil takes y.
  const float scale = t == UpgradeType::speed ? SizeScales.x : t == UpgradeType::damage ? SizeScales.z : SizeScales.y;
  if (title) title->text = name;
  Show(lock, false);
  if (icon) {
    icon->sprite = sprite;
    if (UiRect* r = icon->rectTransform()) r->SetSize(size);
    icon->transform().SetLocalScale(Vec3(scale));
    icon->object()->SetActive(true);
  }
}

// ---- EquippedUIManager

void EquippedUIManager::OnCreate() { RegisterSingleton(Instance, this, SingletonPolicy::KeepFirst); }

// Circles stand for a count, not for particular kinds. Picking two kinds lights circles 0 and 1
// and shows "2/4"; un-picking the first kind turns off circle 1, the last one lit.
void EquippedUIManager::PickUiAttachmentCircle(AttachmentType type, bool shouldPick) {
  auto circle = [this](int i) { return i >= 0 && i < static_cast<int>(pickCircles.size()) ? pickCircles[static_cast<std::size_t>(i)] : nullptr; };
  auto& types = allPickedAttachmentTypes;
  const auto found = std::find(types.begin(), types.end(), type);
  if (!shouldPick) {
    // Never below 0: an un-pick with nothing lit changes only the label.
    if (pickId > 0) {
      Show(circle(pickId - 1), false);
      --pickId;
      if (found != types.end()) types.erase(found);
    }
  } else if (found == types.end()) {
    // A kind already listed never gets here, so picking it again does not count twice. pickId is
    // the index of the next dark circle, hence the increment after lighting it.
    Show(circle(pickId), true);
    ++pickId;
    types.push_back(type);
  }
  if (pickedValueText) pickedValueText->text = std::to_string(pickId) + "/4";
}

}  // namespace gh
