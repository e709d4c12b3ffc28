/*
 * Runs the weapon shop: two weapon lists, the picked weapon's model and stats, buying, and the
 * skin, attachment and stats panels. PickWeapon is the centre: it caches the model's WAM and
 * MatIDs and the picked id, which the panels and buy steps then work on, so a pick has to come
 * before them. An owned pick is stored as the slot's selection, which SelectionPick restores after
 * each flip of the list. Opening a panel locks the flip through a flag shared with the keyboard,
 * and closing it unlocks. Records and purchases go through SaveDataManager.
 */
#include "menus/ShopManager.h"

#include <algorithm>
#include <cstdio>

#include "persistence/SaveDataManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Widgets.h"
#include "weapons/WeaponDamage.h"

namespace gh {
namespace {

// A float in general format with up to 7 significant digits (120, 0.8, 1.4).
std::string General(float v) {
  // Seven digits hide float noise: 0.8f, a little above 0.8 once widened, prints as 0.8.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

bool Contains(const std::vector<int32_t>& v, int32_t id) { return std::find(v.begin(), v.end(), id) != v.end(); }

}  // namespace

void ShopManager::OnCreate() {
  // A panel left open when the last visit ended must not keep the lists locked.
  PrimarySecondaryButton::CanChangeTypeNow = true;
  // Loaded before any pick, because PickMaterialOnWeapon checks skinIDs and saves the purchases
  // again when it adds one.
  SaveDataManager::LoadBuyData();
  SaveDataManager::bundleCollection = SaveDataManager::LoadBundleCollection();
}

void ShopManager::OnStart() {
  timeAtStart = Time::time();
  Show(CustomizeBTN, false);
  Show(SkinsBTN, false);
  Show(statsBTN, false);
  SaveDataManager::IsFirstTimePoints();
  if (APointsRealtimeUpdate::Instance) APointsRealtimeUpdate::Instance->UpdatePointsUI();
  DisableWeaponUIBasedOnPicks();
  // SelectionPick reads isPrimary only after its wait, so it follows the slot set by the flip
  // below.
  StartSequence(SelectionPick());
  // The call flips isPrimary before showing anything, so the list opened first is the opposite of
  // the field's initial value.
  ShowPrimarySecondaryWeapons();
}

// An entry's weaponID doubles as its index in AllWeaponsUI, as ids go straight into this lookup.
// An id outside the list gives null, which callers test.
WeaponUIDataHolder* ShopManager::EntryAt(int id) const {
  return id >= 0 && id < static_cast<int>(AllWeaponsUI.size()) ? AllWeaponsUI[static_cast<std::size_t>(id)] : nullptr;
}

AWeaponProperties* ShopManager::ModelAt(int id) const {
  return id >= 0 && id < static_cast<int>(AllWeapons.size()) ? AllWeapons[static_cast<std::size_t>(id)] : nullptr;
}

void ShopManager::ShowPrimarySecondaryWeapons() {
  isPrimary = !isPrimary;
  Show(CustomizeBTN, false);
  Show(SkinsBTN, false);
  Show(statsBTN, false);
  for (AWeaponProperties* m : AllWeapons)
    if (m) m->object()->SetActive(false);
  for (std::size_t i = 0; i < AllWeaponsUI.size(); ++i) {
    WeaponUIDataHolder* e = AllWeaponsUI[i];
    if (!e) continue;
    const int id = static_cast<int>(i);
    // Indexes from PrimaryIndexEnd up to SecondaryIndexSpace, if there are such, belong to neither
    // list.
    e->object()->SetActive(isPrimary ? id < PrimaryIndexEnd : id >= SecondaryIndexSpace);
  }
  if (PrimaryTitleText) PrimaryTitleText->text = isPrimary ? primary : secondary;
  if (WeaponsContent) {
    WeaponsContent->SetSize(Vec2(isPrimary ? weaponsContentPrimarySize : weaponsContentSecondarySize,
                                 WeaponsContent->size().y));
    // Scroll position and leftover speed go back to rest, or the new list would open at the old
    // one's offset.
    WeaponsContent->anchoredPosition.x = 0;
  }
  if (scrollRect) scrollRect->StopMovement();
  // Has to follow the loop above, which shows every entry of the slot again. It returns early when
  // the other slot has nothing stored, hence the layout call after it.
  DisableWeaponUIBasedOnPicks();
  LayoutWeaponEntries();
  StartSequence(SelectionPick());
}

// Places the first shown entry at half a spacing and the rest one spacing apart; hidden ones take
// no room. A spacing of 200 gives 100, 300, 500. A spacing of 0 or less leaves the positions
// alone.
void ShopManager::LayoutWeaponEntries() {
  if (entrySpacing <= 0) return;
  float x = entrySpacing * 0.5f;
  for (WeaponUIDataHolder* e : AllWeaponsUI) {
    if (!e || !e->object()->activeSelf()) continue;
    if (UiRect* r = EnsureRect(e->object())) r->anchoredPosition.x = x;
    x += entrySpacing;
  }
}

void ShopManager::DisableWeaponUIBasedOnPicks() {
  // The weapon stored for the other slot is not offered in this list.
  const auto other = SaveDataManager::LoadSelectionData(!isPrimary);
  if (!other) return;
  const int id = isPrimary ? other->secondaryWeaponID : other->primaryWeaponID;
  if (WeaponUIDataHolder* e = EntryAt(id)) e->object()->SetActive(false);
  LayoutWeaponEntries();
}

// Restores the slot's stored weapon as if it had been picked by hand. With no selection, record or
// entry it ends without picking.
Sequence ShopManager::SelectionPick() {
  co_await Wait(0.05f);
  const auto sel = SaveDataManager::LoadSelectionData(isPrimary);
  if (!sel) co_return;
  const WeaponDataPtr record = SaveDataManager::LoadSavedWeaponData(isPrimary ? sel->primaryWeaponID : sel->secondaryWeaponID);
  if (!record) co_return;
  if (WeaponUIDataHolder* e = EntryAt(record->weaponID)) PickWeapon(e);
}

void ShopManager::PickWeapon(WeaponUIDataHolder* entry) {
  if (!entry) return;
  Show(CustomizeBTN, false);
  Show(SkinsBTN, false);
  Show(statsBTN, false);
  for (AWeaponProperties* m : AllWeapons)
    if (m) m->object()->SetActive(false);
  entry->PickWeapon();
  AWeaponProperties* model = entry->GetAttachmentManager();
  WAM = model ? model->WAM : nullptr;
  MatIDs = model ? model->MatIDs() : nullptr;
  pickedWeaponID = entry->weaponID;

  // Highlight in the list.
  if (Image* img = entry->GetHighlightPickedImage()) {
    Tweens& tw = scene().tweens();
    // The old highlight starts fading out before the new one begins. When the same entry is picked
    // again, completing its image ends that fade at once and the highlight runs anew.
    if (lastHighlightedImage) {
      Image* last = lastHighlightedImage;
      tw.Complete(last);
      tw.ColorTo(last->color, DefaultSelectColor, 0.15f, [last](Vec4 c) { last->color = Color(c); }).SetTarget(last);
    }
    tw.Complete(img);
    tw.ColorTo(img->color, SelectedItemColor, 0.15f, [img](Vec4 c) { img->color = Color(c); }).SetTarget(img);
    lastHighlightedImage = img;
  }
  PlayClickSound();

  if (WeaponNameMainTitleUI)
    if (WeaponUIDataHolder* named = EntryAt(pickedWeaponID)) WeaponNameMainTitleUI->text = named->object()->name;

  FillStats(entry);
  LoadLocksOnAttachments(entry);
  PickMaterialOnWeapon(MatIDs, entry->DataOfThisWeapon.skinID);

  // Each 50 levels light one more star: level 0 gives 0 / 50 + 1 = 1, level 49 still 1, level 120
  // gives 3. Stars past the count turn black.
  const int stars = entry->DataOfThisWeapon.weaponLevel / 50 + 1;
  for (std::size_t i = 0; i < weaponStars.size(); ++i)
    if (Image* s = weaponStars[i]) s->color = static_cast<int>(i) < stars ? Color(1, 1, 1, 1) : Color(0, 0, 0, 1);

  // Only an owned weapon is saved as the slot's selection; looking at another leaves the stored
  // one in place.
  if (entry->DoIOwnThisWeapon()) {
    ShowOwnedButtons(entry);
    FitStoredAttachments(entry);
    SaveSelection();
  } else {
    Show(CustomizeBTN, false);
    Show(SkinsBTN, false);
    Show(statsBTN, false);
    Show(BuyBTN, true);
    if (BuyBtnPriceText) BuyBtnPriceText->text = entry->GetWeaponPrice();
  }
}

void ShopManager::ShowOwnedButtons(WeaponUIDataHolder* entry) {
  const AWeaponProperties* model = entry->GetAttachmentManager();
  Show(CustomizeBTN, !(model && model->isWithoutAttachments));
  Show(SkinsBTN, true);
  Show(statsBTN, true);
  Show(BuyBTN, false);
}

void ShopManager::SaveSelection() {
  SaveDataManager::SaveWeaponSelectionPrimarySecondary(pickedWeaponID, isPrimary);
  Trace::Emit(TraceEvents::Selection, {{"slot", isPrimary ? "primary" : "secondary"}, {"id", pickedWeaponID}});
}

void ShopManager::FitStoredAttachments(WeaponUIDataHolder* entry) {
  // WAM must be the picked entry's, so this belongs after PickWeapon has set it. An id without a
  // material passes a null skin.
  if (!WAM || !entry) return;
  const WeaponData& d = entry->DataOfThisWeapon;
  const std::shared_ptr<Material> skin = GetMaterialBasedOnId(d.skinID);
  WAM->PickMuzzlePrivate(d.muzzleID, &d, skin);
  WAM->PickScopePrivate(d.scopeID, &d, skin);
  WAM->PickLaserPrivate(d.laserID, &d, skin);
  WAM->PickGripPrivate(d.gripID);
}

// Adds up the upgrades chosen at five levels, where 1 is speed, 2 recoil and 3 damage, as in
// LoadStatsDataAndSetToUI. Choices 3, 3 and 2 give damage +40 and recoil -0.2; other values add
// nothing, and a null record returns the defaults.
ShopManager::Bonuses ShopManager::BonusesOf(const WeaponData* r) {
  Bonuses b;
  if (!r) return b;
  for (int32_t v : {r->level10, r->level20, r->level30, r->level40, r->level50}) {
    if (v == 3) b.damage += 20;
    if (v == 2) b.recoil += -0.2f;
    if (v == 1) {
      b.reload += 0.2f;
      // Integer division, worked from the record's own attackSpeed: 800 gives (1000 - 800) / 5 =
      // 40, and 1000 gives nothing.
      b.fireRate += static_cast<float>((1000 - r->attackSpeed) / 5);
    }
  }
  return b;
}

void ShopManager::FillStats(WeaponUIDataHolder* entry) {
  Tweens& tw = scene().tweens();
  for (Image* f : {damageFill, recoilFill, rangeFill, fireRateFill})
    if (f) tw.Complete(f);
  if (const auto sel = SaveDataManager::LoadSelectionData(isPrimary))
    savedWeaponData = SaveDataManager::LoadSavedWeaponData(isPrimary ? sel->primaryWeaponID : sel->secondaryWeaponID);
  const Bonuses b = BonusesOf(savedWeaponData.get());
  const WeaponData& d = entry->DataOfThisWeapon;
  if (damageText) damageText->text = General(static_cast<float>(d.damage) + b.damage);
  if (recoilText) recoilText->text = General(static_cast<float>(d.recoil) + b.recoil);
  // rangeText and rangeFill show the reload time.
  if (rangeText) rangeText->text = General(d.reloadTime + b.reload);
  if (fireRateText) fireRateText->text = General(static_cast<float>(d.attackSpeed) + b.fireRate);
  auto fill = [&tw](Image* img, float to) {
    if (!img) return;
    tw.FloatFrom([img] { return img->fillAmount; }, to, 0.3f, [img](float v) { img->fillAmount = v; }).SetTarget(img);
  };
  // Bars take a share of 1: damage 250 fills 0.25, a reload time of 1.4 fills 0.7 and an
  // attackSpeed of 800 fills 0.4. Only the recoil bar includes the upgrade bonus.
  fill(damageFill, static_cast<float>(d.damage) / 1000.0f);
  fill(recoilFill, static_cast<float>(d.recoil) + b.recoil);
  fill(rangeFill, d.reloadTime * 0.5f);
  fill(fireRateFill, static_cast<float>(d.attackSpeed) / 2000.0f);
}

void ShopManager::BuyWeapon() {
  WeaponUIDataHolder* entry = PickedEntry();
  if (entry) {
    const bool ok = entry->BuyWeapon();
    Trace::Emit(TraceEvents::Purchase,
                {{"what", "weapon:" + entry->object()->name}, {"price", entry->weaponPrice}, {"ok", ok}});
    if (ok) {
      ShowOwnedButtons(entry);
      entry->TurnOnLockUnlockObject(false, true);
      SaveSelection();
    }
  }
  PlayClickSound();
}

void ShopManager::LoadSceneAsyncButton(int id) {
  // Covering starts before the wait in LeaveFor, so it has 1.5 s to finish before loading begins.
  if (coverScreen) coverScreen();
  StartSequence(LeaveFor(id));
}

Sequence ShopManager::LeaveFor(int id) {
  co_await Wait(1.5f);
  AsyncOperation* op = SceneManager::LoadSceneAsync(id);
  while (op && !op->isDone) co_await NextFrame();
}

void ShopManager::PlayClickSound() {
  // Silent while the screen sets itself up (the first second picks without a finger).
  if (Time::time() - timeAtStart < 1.0f) return;
  if (!AsClick) return;
  AsClick->SetPitch(Random::Range(0.8f, 1.3f));
  AsClick->PlayOneShot(AsClick->clip());
}

// ---- common steps of the panels

void ShopManager::ChangeScrollContent(UiRect* on, UiRect* off) { ShowScrollContent(scrollRect, on, off); }

// The tint stays on the wood material until undone, so each panel that dims has to undim when it
// closes.
void ShopManager::DimStand(bool dim) { TintStand(scene(), WoodMat.get(), dim ? WoodColorGray : WoodColor); }

// Calls pair up: panels lock on opening and unlock on closing. The flag is static and outlives the
// screen, hence the reset in OnCreate.
void ShopManager::BlockSwitch(bool block) {
  PrimarySecondaryButton::CanChangeTypeNow = !block;
  Show(ArrowLeft, !block);
  Show(ArrowRight, !block);
}

void ShopManager::HighLightObject(Image* image, bool isAttachmentOrSkin) {
  // A reference to the slot, so the assignment at the end updates the right member. Skins and
  // attachments keep separate highlights.
  Image*& last = isAttachmentOrSkin ? lastHighlightedAttachment : lastHighlightedSkin;
  Tweens& tw = scene().tweens();
  if (last) {
    tw.Complete(last);
    last->color = DefaultSelectColor;
  }
  if (!image) return;
  tw.Complete(image);
  tw.ColorTo(image->color, SelectedItemColor, 0.15f, [image](Vec4 c) { image->color = Color(c); }).SetTarget(image);
  last = image;
}

// ---- skins

std::shared_ptr<Material> ShopManager::GetMaterialBasedOnId(int id) const {
  return id >= 0 && id < static_cast<int>(skinMaterials.size()) ? skinMaterials[static_cast<std::size_t>(id)] : nullptr;
}

void ShopManager::PickMaterialOnWeaponBasedOnID(WeaponMaterialIDSpecifics* ids, int id) {
  const std::shared_ptr<Material> m = GetMaterialBasedOnId(id);
  // The body is expected as the second child, index 1; a model with fewer children is left alone.
  if (!ids || !m || ids->transform().childCount() < 2) return;
  MeshRenderer* body = ids->transform().GetChild(1)->object()->GetComponent<MeshRenderer>();
  if (!body) return;
  // The larger count is used so that no submesh goes without and no existing slot is cut: 3
  // submeshes with 1 material give 3 slots. Slots named by Ignores keep what they had.
  const int slots = std::max(body->mesh ? body->mesh->subMeshCount() : 1, static_cast<int>(body->materials.size()));
  body->materials.resize(static_cast<std::size_t>(slots));
  for (int i = 0; i < slots; ++i)
    if (!ids->Ignores(i)) body->materials[static_cast<std::size_t>(i)] = m;
}

void ShopManager::PickMaterialOnWeapon(WeaponMaterialIDSpecifics* ids, int id) {
  // A record's "no skin" (or an id past the skins) leaves the model as it is and buys nothing.
  if (!GetMaterialBasedOnId(id)) return;
  PickMaterialOnWeaponBasedOnID(ids, id);
  pickedSkinID = id;
  // An id applied here is recorded as owned, so previews go through PickMaterialOnWeaponBasedOnID
  // instead.
  if (!Contains(SaveDataManager::skinIDs, id)) {
    SaveDataManager::skinIDs.push_back(id);
    SaveDataManager::SaveBuyData();
  }
}

void ShopManager::PickMaterialToAllAttachments(int materialID, WeaponUIDataHolder* entry) {
  if (!WAM || !entry) return;
  const WeaponData& d = entry->DataOfThisWeapon;
  WAM->PickMaterialOnAllPickedAttachments(d.scopeID, d.laserID, d.muzzleID, GetMaterialBasedOnId(materialID));
}

void ShopManager::EmitSkinApplied(int id) const {
  Trace::Emit(TraceEvents::SkinApplied, {{"weapon", pickedWeaponID}, {"skin", id}});
}

void ShopManager::SkinsButton() {
  // Closing the stats panel shows the buttons and unlocks the flip again, so it comes before the
  // lines that hide and lock them.
  TurnOffInfo();
  BlockSwitch(true);
  Show(CustomizeBTN, false);
  Show(SkinsBTN, false);
  Show(statsBTN, false);
  DimStand(true);
  ChangeScrollContent(SkinsContent, WeaponsContent);
  Show(skinsBackBTN, true);
  if (pickedSkinID >= 0 && pickedSkinID < static_cast<int>(skinsUiObject.size()))
    if (SkinValueHolder* s = skinsUiObject[static_cast<std::size_t>(pickedSkinID)])
      HighLightObject(s->GetHighlightPickedImage(), false);
  PlayClickSound();
}

void ShopManager::PickSkin(SkinValueHolder* skin) {
  if (!skin) return;
  SaveDataManager::LoadBuyData();
  HighLightObject(skin->GetHighlightPickedImage(), false);
  if (AWeaponProperties* model = ModelAt(pickedWeaponID)) MatIDs = model->MatIDs();
  WeaponUIDataHolder* entry = PickedEntry();
  if (!Contains(SaveDataManager::skinIDs, skin->myID)) {
    // A preview: on screen only until the skin is bought.
    PickMaterialOnWeaponBasedOnID(MatIDs, skin->myID);
    PickMaterialToAllAttachments(skin->myID, entry);
    Show(skinsBuyBTN, true);
    if (BuyBtnSkinsText) BuyBtnSkinsText->text = std::to_string(skin->myPrice) + " PTS";
  } else if (MatIDs && entry) {
    PickMaterialOnWeapon(MatIDs, skin->myID);
    Show(skinsBuyBTN, false);
    // The record takes the new skin before it is saved and before FitStoredAttachments, which
    // reads skinID from it to pick the parts' material.
    entry->DataOfThisWeapon.skinID = skin->myID;
    entry->SaveDataOnChange();
    FitStoredAttachments(entry);
    EmitSkinApplied(skin->myID);
  }
  // Kept for a preview too, since BuySkinBtn buys this one.
  currentlyPickedSkinHolder = skin;
  PlayClickSound();
}

void ShopManager::BuySkinBtn() {
  SkinValueHolder* skin = currentlyPickedSkinHolder;
  WeaponUIDataHolder* entry = PickedEntry();
  if (skin && entry) {
    const bool ok = entry->BuySkin(skin->myPrice, skin->myID);
    const std::string name = skin->myID >= 0 && skin->myID < static_cast<int>(skinNames.size())
                                 ? skinNames[static_cast<std::size_t>(skin->myID)]
                                 : std::to_string(skin->myID);
    Trace::Emit(TraceEvents::Purchase, {{"what", "skin:" + name}, {"price", skin->myPrice}, {"ok", ok}});
    if (ok) {
      // PickSkin reloads the purchases, so the id must be added and saved first; otherwise the
      // skin just bought would show as a preview.
      if (!Contains(SaveDataManager::skinIDs, skin->myID)) SaveDataManager::skinIDs.push_back(skin->myID);
      SaveDataManager::SaveBuyData();
      PickSkin(skin);
      skin->TurnOffLock();
    }
  }
  PlayClickSound();
}

void ShopManager::ExitSkins() {
  BlockSwitch(false);
  Show(CustomizeBTN, true);
  Show(SkinsBTN, true);
  Show(statsBTN, true);
  Show(skinsBuyBTN, false);
  DimStand(false);
  ChangeScrollContent(WeaponsContent, SkinsContent);
  Show(skinsBackBTN, false);
  if (MatIDs) {
    // A previewed skin gives way to the last owned one.
    PickMaterialOnWeapon(MatIDs, pickedSkinID);
    FitStoredAttachments(PickedEntry());
  }
  PlayClickSound();
}

// ---- attachments

void ShopManager::CustomizeButton() {
  TurnOffInfo();
  BlockSwitch(true);
  Show(CustomizeBTN, false);
  Show(WeaponsBTN, true);
  Show(SkinsBTN, false);
  Show(statsBTN, false);
  DimStand(true);
  if (AWeaponProperties* model = ModelAt(pickedWeaponID)) model->SetUiPanelBasedOnAttachments(weaponAttachmentsObject);
  ChangeScrollContent(AttachmentsContent, WeaponsContent);
  PlayClickSound();
}

void ShopManager::WeaponsButton() {
  BlockSwitch(false);
  Show(CustomizeBTN, true);
  Show(WeaponsBTN, false);
  Show(SkinsBTN, true);
  Show(statsBTN, true);
  DimStand(false);
  ChangeScrollContent(WeaponsContent, AttachmentsContent);
  PlayClickSound();
}

void ShopManager::PickMuzzle(int id) {
  WeaponUIDataHolder* e = PickedEntry();
  // The entry's own record is passed by address, not a copy. Muzzle, scope and laser also get the
  // weapon's skin material, while the grip gets none.
  if (WAM && e) WAM->PickMuzzle(id, &e->DataOfThisWeapon, GetMaterialBasedOnId(e->DataOfThisWeapon.skinID));
}
void ShopManager::PickScope(int id) {
  WeaponUIDataHolder* e = PickedEntry();
  if (WAM && e) WAM->PickScope(id, &e->DataOfThisWeapon, GetMaterialBasedOnId(e->DataOfThisWeapon.skinID));
}
void ShopManager::PickLaser(int id) {
  WeaponUIDataHolder* e = PickedEntry();
  if (WAM && e) WAM->PickLaser(id, &e->DataOfThisWeapon, GetMaterialBasedOnId(e->DataOfThisWeapon.skinID));
}
void ShopManager::PickGrip(int id) {
  WeaponUIDataHolder* e = PickedEntry();
  if (WAM && e) WAM->PickGrip(id, &e->DataOfThisWeapon);
}
void ShopManager::PickMagazine(int id) {
  if (WAM) WAM->PickMagazine(id);
}

void ShopManager::LoadLocksOnAttachments(WeaponUIDataHolder* entry) {
  if (!entry) return;
  // The lock and text objects are shared by all weapons, so marks left by the last one are cleared
  // first.
  for (auto* v : {&scopeSectionLocks, &gripSectionLocks, &muzzleSectionLocks, &laserSectionLocks})
    for (SceneObject* o : *v) Show(o, false);
  for (auto* v : {&scopeSectionTexts, &gripSectionTexts, &muzzleSectionTexts, &laserSectionTexts})
    for (SceneObject* o : *v) Show(o, true);
  const WeaponData& d = entry->DataOfThisWeapon;
  struct Section {
    bool flag;
    int threshold;
    std::vector<SceneObject*>*locks, *texts;
  };
  const Section sections[] = {{d.scopesSection, 5, &scopeSectionLocks, &scopeSectionTexts},
                              {d.gripSection, 25, &gripSectionLocks, &gripSectionTexts},
                              {d.muzzleSection, 15, &muzzleSectionLocks, &muzzleSectionTexts},
                              {d.laserSection, 35, &laserSectionLocks, &laserSectionTexts}};
  for (const Section& s : sections) {
    // A section opens by its flag or by level. At level 20 with no flags, scopes (5) and muzzles
    // (15) are open, grips (25) and lasers (35) locked.
    if (s.flag || d.weaponLevel >= s.threshold) continue;
    for (SceneObject* o : *s.locks) Show(o, true);
    for (SceneObject* o : *s.texts) Show(o, false);
  }
}

// ---- stats panel

void ShopManager::InfoButton() {
  BlockSwitch(true);
  if (AttachmentsContent && AttachmentsContent->object()->parent()) AttachmentsContent->object()->parent()->SetActive(false);
  Show(statsBackBTN, true);
  Show(SkinsBTN, false);
  Show(CustomizeBTN, false);
  Show(statsBTN, false);
  Show(infoObject, true);
  PlayClickSound();
}

void ShopManager::TurnOffInfo() {
  // The check lets SkinsButton and CustomizeButton call this freely: with the panel closed it must
  // not show buttons or unlock the flip.
  if (!infoObject || !infoObject->activeInHierarchy()) return;
  Show(infoObject, false);
  Show(statsBackBTN, false);
  Show(SkinsBTN, true);
  Show(CustomizeBTN, true);
  Show(statsBTN, true);
  if (AttachmentsContent && AttachmentsContent->object()->parent()) AttachmentsContent->object()->parent()->SetActive(true);
  BlockSwitch(false);
  PlayClickSound();
}

void ShopManager::LoadStatsDataAndSetToUI() {
  if (!WUS) return;
  // Shows the weapon stored for the slot, which is the picked one once it is owned.
  const auto sel = SaveDataManager::LoadSelectionData(isPrimary);
  if (!sel) return;
  const WeaponDataPtr r = SaveDataManager::LoadSavedWeaponData(isPrimary ? sel->primaryWeaponID : sel->secondaryWeaponID);
  if (!r) return;
  const int32_t levels[5] = {r->level10, r->level20, r->level30, r->level40, r->level50};
  using T = WeaponUpgradeStats::UpgradeType;
  for (int n = 1; n <= 5; ++n) {
    switch (levels[n - 1]) {
      // An unchosen level still needs a type, so speed goes with false. Values outside the cases
      // leave their row as it was.
      case kNoneId: WUS->SetStatsBasedOnData(n, T::speed, false); break;
      case 1: WUS->SetStatsBasedOnData(n, T::speed, true); break;
      case 2: WUS->SetStatsBasedOnData(n, T::recoil, true); break;
      case 3: WUS->SetStatsBasedOnData(n, T::damage, true); break;
      default: break;
    }
  }
}

}  // namespace gh
