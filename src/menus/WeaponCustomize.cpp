/*
 * Runs a loadout screen in which picking, buying and fitting attachments end in the save store. A
 * pick shows the model and looks for a record under the weapon's global id: without one the buy
 * button appears and nothing is saved, with one the selection and a fresh record are written.
 * isPrimary decides which list, index and picked field the methods work on, and
 * PickPrimarySecondary flips it. Records are written from the attachment manager of the weapon
 * itself, after its stored attachments have been fitted. The switch component turns taps on a 3D
 * collider into the flip, which CanChangeTypeNow blocks while the attachments are open.
 */
#include "menus/WeaponCustomize.h"

#include "menus/ShopParts.h"
#include "persistence/SaveDataManager.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "weapons/Attachments.h"

namespace gh {
namespace {

// Negative and too large indexes give null, so ids read from a store can be passed in unchecked. T
// has to be a type that nullptr converts to.
template <class T>
T At(const std::vector<T>& v, int i) {
  return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : nullptr;
}

// Needs both a record and its flag; a weapon without a record counts as locked.
bool Unlocked(int32_t globalId) {
  const auto r = SaveDataManager::LoadSavedJson(globalId);
  return r && r->isWeaponUnlocked;
}

}  // namespace

// ---- _WeaponLockStatus

void _WeaponLockStatus::OnCreate() { weaponPrice = Random::Range(kMinPrice, kMaxPrice + 1); }

bool _WeaponLockStatus::BuyWeapon() {
  // The difference is taken in 64 bits, so it cannot overflow. An exact match is enough: 500
  // points at a price of 500 leave 0 and pass, 499 leave -1 and are refused.
  if (static_cast<int64_t>(SaveDataManager::CollectedPoints) - weaponPrice < 0) return false;
  SaveDataManager::AddPoints(-weaponPrice);
  TurnLockPanel(false);
  if (APointsRealtimeUpdate::Instance) APointsRealtimeUpdate::Instance->UpdatePointsUI();
  // The record goes under the panel's own weaponID, which the wiring has to keep equal to the
  // global id BuyWeaponButton finds the panel by. Otherwise the weapon would still have no record
  // after its purchase.
  SaveDataManager::SaveOnlyLockUnlock(weaponID);
  return true;
}

void _WeaponLockStatus::TurnLockPanel(bool onOrOff) {
  Show(UI_LockPanel, onOrOff);
  Show(levelObj, !onOrOff);
}

// ---- AMainWeaponCustomize

SceneObject* AMainWeaponCustomize::PanelOf(bool primaryList, int id) const {
  return At(primaryList ? PrimaryWeaponsUI_Panels : SecondaryWeaponsUI_Panels, id);
}

// Looks in the primary list for secondaries too, since that one is indexed by global id: secondary
// 2 is found at 10. The price shown and charged is therefore the one drawn by that panel, not by
// the panel in the secondary list.
_WeaponLockStatus* AMainWeaponCustomize::LockStatusAt(int32_t globalId) const {
  SceneObject* p = PanelOf(true, globalId);
  return p ? p->GetComponent<_WeaponLockStatus>() : nullptr;
}

AWeaponProperties* AMainWeaponCustomize::ShownModel() const {
  return isPrimary ? At(AllWeapons, pickedWeaponID) : At(SecondaryWeapons, pickedSecondaryWeaponID);
}

void AMainWeaponCustomize::OnCreate() {
  // A panel left open when the last visit ended must not keep the lists locked.
  APrimarySecondarySwitch::CanChangeTypeNow = true;
  if (AWeaponProperties* m = At(AllWeapons, pickedWeaponID)) WAM = m->WAM;
  if (const auto sel = SaveDataManager::LoadWeaponSelectionData()) {
    // The secondary pick first, so that the selection this writes keeps the stored one.
    pickedSecondaryWeaponID = sel->secondaryWeaponID - DiffBTWPrimaryAndSecondary;
    // pickedWeaponID is still the old one here, so the true makes the call store the id it is
    // given as the primary pick.
    PickWeaponPrivate(sel->primaryWeaponID, true);
    pickedWeaponID = sel->primaryWeaponID;
    TapPanel(PanelOf(true, sel->primaryWeaponID));
    // The secondary list is not on show yet; its stored pick is tapped at the first flip to it.
    haveDataAndCanHighlightImageOfSecondaryAtStart = true;
  } else {
    PickWeaponPrivate(0, false);
    HighlightSelectedItem(imageToHighlightAtStart);
  }
  for (int i = 0; i < static_cast<int>(AllWeapons.size()); ++i)
    if (SceneObject* p = PanelOf(true, i))
      if (auto* lock = p->GetComponent<_WeaponLockStatus>()) {
        lock->TurnLockPanel(true);
        if (Unlocked(i)) lock->TurnLockPanel(false);
      }
  // These panels count from 0 in their own list while records go by global id, so panel 1 asks for
  // record 9.
  for (int s = 0; s < static_cast<int>(SecondaryWeaponsUI_Panels.size()); ++s)
    if (SceneObject* p = PanelOf(false, s))
      if (auto* lock = p->GetComponent<_WeaponLockStatus>()) {
        lock->TurnLockPanel(true);
        if (Unlocked(ConvertSecondaryListIDToPrimaryListID(s))) lock->TurnLockPanel(false);
      }
  SaveDataManager::IsFirstTimePoints();
  ShowListContent();
}

void AMainWeaponCustomize::OnStart() { SaveDataManager::LoadCollectedPoints(); }

// Runs whatever the scene bound to the panel's button, as a press would. Child 0 has to be that
// button; a panel without children or without a Button there is skipped.
void AMainWeaponCustomize::TapPanel(SceneObject* panel) {
  if (!panel || panel->transform().childCount() == 0) return;
  if (auto* b = panel->transform().GetChild(0)->object()->GetComponent<Button>()) b->onClick.Invoke();
}

// The hiding covers AllWeapons alone, so a secondary model has to be in that list as well or it
// would stay visible after the next pick. A null model hides everything and leaves the customise
// button on.
void AMainWeaponCustomize::ShowOnly(AWeaponProperties* model) {
  for (AWeaponProperties* m : AllWeapons)
    if (m) m->object()->SetActive(false);
  if (model) model->object()->SetActive(true);
  Show(CustomizeBTN, !(model && model->isWithoutAttachments));
}

// True means locked, and the caller must then return before saving. The test is whether a record
// exists, so writing one for a locked weapon would make it count as bought from then on.
bool AMainWeaponCustomize::ShowBuyIfLocked(int32_t g) {
  if (SaveDataManager::LoadSavedJson(g)) return false;
  Show(CustomizeBTN, false);
  Show(SkinsBTN, false);
  Show(BuyBTN, true);
  if (BuyBtnPtsText)
    if (_WeaponLockStatus* lock = LockStatusAt(g)) BuyBtnPtsText->text = lock->GetWeaponPrice();
  return true;
}

// Both ids are stored as global ids: secondary index 2 is written as 10, and OnCreate subtracts
// the difference again.
void AMainWeaponCustomize::SaveSelectionAndRecord(int32_t primaryForSelection) {
  SaveDataManager::SaveWeaponSelectionData(primaryForSelection,
                                           ConvertSecondaryListIDToPrimaryListID(pickedSecondaryWeaponID));
  CheckPrimaryBeforeSave();
}

// Shows weapon id of the current list without making it the picked one; setting the picked fields
// is left to the caller. PickWeapon is the variant that sets them.
void AMainWeaponCustomize::PickWeaponPrivate(int id, bool iHaveSavedData) {
  ShowOnly(isPrimary ? At(AllWeapons, id) : At(SecondaryWeapons, id));
  if (WeaponNameMainTitleUI)
    if (SceneObject* p = PanelOf(isPrimary, id)) WeaponNameMainTitleUI->text = p->name;
  const int32_t g = isPrimary ? id : ConvertSecondaryListIDToPrimaryListID(id);
  if (ShowBuyIfLocked(g)) return;
  Show(BuyBTN, false);
  Show(CustomizeBTN, true);
  Show(SkinsBTN, true);
  // Without saved data the primary id comes from pickedWeaponID, because id may be a secondary
  // index when the secondary list is showing.
  SaveDataManager::SaveWeaponSelectionData(iHaveSavedData ? id : pickedWeaponID,
                                           ConvertSecondaryListIDToPrimaryListID(pickedSecondaryWeaponID));
  SaveRecord(g);
}

WeaponAttachmentManager* AMainWeaponCustomize::FittedManagerOf(int32_t g) {
  AWeaponProperties* model = At(AllWeapons, g);
  WeaponAttachmentManager* m = model ? model->WAM : nullptr;
  if (!m || g < 0) return m;
  // Grows on demand: for weapon 9 an empty vector becomes ten entries, all false but the one set
  // next.
  if (fitted_.size() <= static_cast<std::size_t>(g)) fitted_.resize(static_cast<std::size_t>(g) + 1, false);
  if (!fitted_[static_cast<std::size_t>(g)]) {
    // Set before loading, so the stored ids are fitted once per visit. Later calls leave the
    // manager alone and do not undo what the player has fitted since.
    fitted_[static_cast<std::size_t>(g)] = true;
    // A record with only the id and the unlocked flag (a purchase's) carries no attachments.
    WeaponData lockOnly;
    lockOnly.weaponID = g;
    lockOnly.isWeaponUnlocked = true;
    BoundLoaded(lockOnly);  // as a load reads it back
    // A record equal to the purchase-only one is passed over, which leaves the manager's own
    // starting attachments in place. The comparison works because lockOnly went through the same
    // bounding as a loaded record.
    if (const auto r = SaveDataManager::LoadSavedJson(g); r && !(*r == lockOnly)) {
      m->PickScopePrivate(r->scopeID);
      m->PickGripPrivate(r->gripID);
      m->PickMuzzlePrivate(r->muzzleID);
    }
  }
  return m;
}

void AMainWeaponCustomize::SaveRecord(int32_t g) {
  WeaponAttachmentManager* m = FittedManagerOf(g);
  // A weapon without a manager of its own is saved from the manager last set in WAM, or with
  // kNoneId for each attachment when that is null too.
  if (!m) m = WAM;
  SaveDataManager::CreateAndSaveJsonFromData(g, m ? m->lastScope : kNoneId, m ? m->lastGrip : kNoneId,
                                             m ? m->lastMuzzle : kNoneId, 0, 50, 1, 1, 1, 0, true);
}

// id is an index into the list on show. It is stored first because ShownModel and ShownGlobalId
// read it, and it stays picked even if the weapon turns out to be locked.
void AMainWeaponCustomize::PickWeapon(int id) {
  (isPrimary ? pickedWeaponID : pickedSecondaryWeaponID) = id;
  ShowOnly(ShownModel());
  if (WeaponNameMainTitleUI)
    if (SceneObject* p = PanelOf(isPrimary, id)) WeaponNameMainTitleUI->text = p->name;
  if (ShowBuyIfLocked(ShownGlobalId())) return;
  // Comes after the lock check, so that looking at a locked weapon does not hide its panel in the
  // other list.
  IfPickedDisableInPrimarySecondary(id);
  Show(BuyBTN, false);
  Show(SkinsBTN, true);
  SaveSelectionAndRecord(pickedWeaponID);
}

// Keeps one weapon from being picked in both lists by hiding its panel in the other one. Primary
// 10 hides secondary panel 2, primary 3 hides nothing and brings back the last hidden panel, and
// secondary 1 hides primary panel 9.
void AMainWeaponCustomize::IfPickedDisableInPrimarySecondary(int id) {
  const int D = DiffBTWPrimaryAndSecondary;
  if (isPrimary) {
    // A primary below D is in no other list; the panel hidden for the earlier pick comes back.
    SceneObject* now = id >= D ? PanelOf(false, id - D) : nullptr;
    if (lastDisabledSecondary && lastDisabledSecondary != now) lastDisabledSecondary->SetActive(true);
    Show(now, false);
    lastDisabledSecondary = now;
  } else {
    SceneObject* now = PanelOf(true, id + D);
    if (lastDisabledPrimary && lastDisabledPrimary != now) lastDisabledPrimary->SetActive(true);
    Show(now, false);
    lastDisabledPrimary = now;
  }
}

void AMainWeaponCustomize::HighlightSelectedItem(Image* image) {
  Tweens& tw = scene().tweens();
  if (lastHighlightedImage && lastHighlightedImage != image) {
    // The tween runs on after lastHighlightedImage has changed, so the lambda captures this local
    // pointer instead of the member.
    Image* last = lastHighlightedImage;
    // Ends a fade still running on this image; two tweens would otherwise write its colour at
    // once. SetTarget below is what lets Complete find it.
    tw.Complete(last);
    tw.ColorTo(last->color, DefaultSelectColor, 0.15f, [last](Vec4 c) { last->color = Color(c); }).SetTarget(last);
  }
  if (image) {
    tw.Complete(image);
    tw.ColorTo(image->color, SelectedItemColor, 0.15f, [image](Vec4 c) { image->color = Color(c); }).SetTarget(image);
  }
  lastHighlightedImage = image;
  (isPrimary ? imageToHighlightAtStart : imageSecondaryWeaponHighlight) = image;
}

void AMainWeaponCustomize::BuyWeaponButton() {
  const int32_t g = ShownGlobalId();
  _WeaponLockStatus* lock = LockStatusAt(g);
  // A weapon that already has a record is not charged again when the button is pressed twice.
  if (!lock || SaveDataManager::LoadSavedJson(g)) return;
  const int32_t price = lock->weaponPrice;
  const bool ok = lock->BuyWeapon();
  SceneObject* panel = PanelOf(true, g);
  Trace::Emit(TraceEvents::Purchase, {{"what", "weapon:" + (panel ? panel->name : std::to_string(g))}, {"price", price}, {"ok", ok}});
  if (AsClick) AsClick->PlayOneShot(AudioClips::Get(ok ? "purchase" : "refusal"));
  if (!ok) return;
  // The list's own panel of a secondary shows the weapon unlocked too.
  if (!isPrimary)
    if (SceneObject* own = PanelOf(false, pickedSecondaryWeaponID))
      if (auto* ownLock = own->GetComponent<_WeaponLockStatus>()) ownLock->TurnLockPanel(false);
  // Repeats the pick that stopped at the lock check. Now that a record exists it goes through,
  // swaps the buttons and stores the selection.
  PickWeapon(isPrimary ? pickedWeaponID : pickedSecondaryWeaponID);
}

void AMainWeaponCustomize::PickPrimarySecondary() {
  // Flipped before anything else, since the calls below choose their list by it.
  isPrimary = !isPrimary;
  if (!isPrimary) {
    PickWeaponPrivate(pickedSecondaryWeaponID, false);
    if (haveDataAndCanHighlightImageOfSecondaryAtStart) {
      haveDataAndCanHighlightImageOfSecondaryAtStart = false;
      // Done at the first flip only, and only after a stored selection was loaded; later flips
      // highlight the image remembered for the list.
      TapPanel(PanelOf(false, pickedSecondaryWeaponID));
    } else {
      HighlightSelectedItem(imageSecondaryWeaponHighlight);
    }
    if (primaryText) primaryText->text = secondaryString;
  } else {
    PickWeaponPrivate(pickedWeaponID, false);
    if (imageToHighlightAtStart) HighlightSelectedItem(imageToHighlightAtStart);
    if (primaryText) primaryText->text = primaryString;
  }
  ShowListContent();
}

void AMainWeaponCustomize::ShowListContent() {
  Show(AttachmentsContent, false);
  ShowScrollContent(scrollRect, isPrimary ? WeaponsContent : WeaponsSecondaryContent,
                    isPrimary ? WeaponsSecondaryContent : WeaponsContent);
}

void AMainWeaponCustomize::CustomizeButton() {
  // A tap on the 3D switch would otherwise change the weapon underneath the open attachments.
  // ShowWeaponsButton allows it again.
  APrimarySecondarySwitch::CanChangeTypeNow = false;
  Show(arrowLeftPrimary, false);
  Show(arrowRightPrimary, false);
  Show(CustomizeBTN, false);
  Show(WeaponsBTN, true);
  TintStand(scene(), WoodMat.get(), WoodColorGray);
  AWeaponProperties* model = ShownModel();
  if (model) model->SetUiPanelBasedOnAttachments(weaponAttachmentsObject);
  Show(WeaponsContent, false);
  Show(WeaponsSecondaryContent, false);
  Show(AttachmentsContent, true);
  if (AttachmentsContent) AttachmentsContent->anchoredPosition.x = 0;
  if (scrollRect) {
    scrollRect->content = AttachmentsContent;
    scrollRect->StopMovement();
  }
  // Makes the attachment buttons act on the shown weapon. Fitting the stored ids now matters
  // because changing one attachment rewrites the whole record.
  if (model) WAM = FittedManagerOf(ShownGlobalId());
}

void AMainWeaponCustomize::ShowWeaponsButton() {
  APrimarySecondarySwitch::CanChangeTypeNow = true;
  Show(arrowLeftPrimary, true);
  Show(arrowRightPrimary, true);
  Show(WeaponsBTN, false);
  Show(CustomizeBTN, true);
  TintStand(scene(), WoodMat.get(), WoodColor);
  ShowListContent();
}

// The pick comes first, since the save reads the ids back from the manager. The other attachment
// buttons follow the same order.
void AMainWeaponCustomize::PickMuzzle(int id) {
  if (WAM) WAM->PickMuzzle(id);
  CheckPrimaryBeforeSave();
}
void AMainWeaponCustomize::PickScope(int id) {
  if (WAM) WAM->PickScope(id);
  CheckPrimaryBeforeSave();
}
void AMainWeaponCustomize::PickLaser(int id) {
  if (WAM) WAM->PickLaser(id);
  CheckPrimaryBeforeSave();
}
void AMainWeaponCustomize::PickGrip(int id) {
  if (WAM) WAM->PickGrip(id);
  CheckPrimaryBeforeSave();
}
void AMainWeaponCustomize::PickMagazine(int id) {
  if (WAM) WAM->PickMagazine(id);
  CheckPrimaryBeforeSave();
}

// Saves the weapon on show, from either list, despite the name.
void AMainWeaponCustomize::CheckPrimaryBeforeSave() { SaveRecord(ShownGlobalId()); }

void AMainWeaponCustomize::PlayButton() {
  if (coverScreen) coverScreen();
  StartSequence(LeaveFor(kGameScene));
}

void AMainWeaponCustomize::LoadMainMenu() {
  if (coverScreen) coverScreen();
  StartSequence(LeaveFor(kMainMenuScene));
}

Sequence AMainWeaponCustomize::LeaveFor(int sceneIndex) {
  // Gives the cover time to close before the load starts.
  co_await Wait(kLeaveDelay);
  AsyncOperation* op = SceneManager::LoadSceneAsync(sceneIndex);
  while (op && !op->isDone) co_await NextFrame();
}

// ---- APrimarySecondarySwitch

void APrimarySecondarySwitch::OnUpdate() {
  // Touch is tried first and the mouse only without one, so a touch also reported as a mouse press
  // cannot flip the lists twice in a frame. Acting on Began ignores holding and dragging.
  if (Input::touchCount() > 0) {
    const Touch t = Input::GetTouch(0);
    if (t.phase == TouchPhase::Began) TapAt(t.position);
  } else if (Input::GetMouseButtonDown(0)) {
    TapAt(Input::mousePosition());
  }
}

void APrimarySecondarySwitch::TapAt(Vec2 screen) {
  if (!cam || !coll) return;
  // The ray runs from the near to the far clip plane under the tapped point, so nothing beyond the
  // view is hit. If it reports another collider than the switch's, the tap is dropped.
  const Vec3 from = cam->ScreenToWorldPoint(Vec3(screen, cam->nearClipPlane));
  const Vec3 to = cam->ScreenToWorldPoint(Vec3(screen, cam->farClipPlane));
  RaycastHit hit;
  if (!scene().physics().Raycast(from, V3::Normalized(to - from), hit, V3::Distance(to, from))) return;
  if (hit.collider == coll) Tapped();
}

void APrimarySecondarySwitch::Tapped() {
  if (CanChangeTypeNow && AWC) AWC->PickPrimarySecondary();
}

}  // namespace gh
