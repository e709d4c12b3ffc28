/*
 * Turns a kill into points and weapon experience and runs the level-up panels that follow.
 * XpSequence adds experience to the equipped weapon's record, raises the level by at most one per
 * run, and either runs again for the surplus or, at a fifth level, starts PanelSequence. A panel's
 * answer goes through SetTypeOfUpgrade, which writes the unlock into the record and starts
 * XpSequence with 0 to settle the rest. These steps and both save paths share dataOfWeapon, and
 * IsCalledByZombie is cleared once a reward is settled. Panels freeze time, so closing one has to
 * go with Resume.
 */
#include "flow/KillEffect.h"

#include <climits>
#include <exception>

#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "game/GameEvents.h"
#include "game/GameMode.h"
#include "game/WeaponBehaviour.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Console.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Singleton.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"
#include "player/Inventory.h"
#include "weapons/Attachments.h"
#include "weapons/WeaponDamage.h"

namespace gh {
namespace {

constexpr int kPointsPerKill = 50;
constexpr int kDamageStep = 20;
constexpr int kMaxGiveXp = 10000000;

// Narrows a 64-bit sum by clamping, so experience, level and damage stop at the int32 limits where
// plain int addition would overflow.
int32_t Saturated(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// True for 10, 20, 30, 40 and 50 only, which keeps level / 10 - 1 a valid index into the five tier
// fields in SetTypeOfUpgrade.
bool IsTierLevel(int level) { return level > 0 && level <= 50 && level % 10 == 0; }
bool IsDamageStep(int level) { return level == 45 || (level > 50 && level % 10 == 0); }

}  // namespace

int KillEffect::XpToNextLevel(int level) {
  // In effect 30 x L x L: level 1 needs 30, level 2 needs 120, level 5 needs 750. Level 0 needs
  // nothing, so such a record rises at its next settlement even with 0 experience.
  const float n = (static_cast<float>(level) * 15.0f) * (2.0f * static_cast<float>(level));
  // Converting a float of 2^31 or more to int is undefined, so the need is capped; the cap takes
  // hold from level 8461.
  if (n >= 2147483520.0f) return INT32_MAX;  // the largest float below 2^31
  return static_cast<int>(n);
}

const char* KillEffect::PanelOf(int level) {
  if (level <= 0 || level % 5 != 0) return "";
  if (IsTierLevel(level)) return "tier";
  switch (level) {
    case 5: return "scopes";
    case 15: return "muzzles";
    case 25: return "grips";
    case 35: return "lasers";
    default: break;
  }
  return IsDamageStep(level) ? "damage" : "";
}

void KillEffect::OnCreate() {
  // A duplicate stops here, before it can take over KillRewards::Current or the console command.
  // Its registered_ stays false, so its OnDestroy leaves both alone.
  if (!RegisterSingleton(Instance, this, SingletonPolicy::KeepFirst)) return;
  KillRewards::Current = this;
  registered_ = true;
  Require(KillEffectImage, "KillEffectImage");
  Require(inventory, "inventory");
  Require(director, "director");
  Require(weaponLevelUI, "weaponLevelUI");
  Require(LevelPanelObject, "LevelPanelObject");
  Require(BigUpgrades, "BigUpgrades");
  Require(TapToPlay, "TapToPlay");
  // The refresh also repoints dataOfWeapon, so this event decides which record is saved on pause
  // and quit, not just what the label says.
  onLevelLabel_ = GameMode::Of(scene()).weaponLevelLabel.Subscribe([this] { LoadWeaponLevelUI(); });
  Console::Register("give_xp", "give_xp N: N experience for the equipped weapon, as a kill gives it (no points)",
                    [this](const Console::Args& a) {
                      int n = 0;
                      if (a.size() != 1 || !Console::ParseInt(a[0], n, 1, kMaxGiveXp)) {
                        Console::Error("give_xp: expected one whole number from 1 to " + std::to_string(kMaxGiveXp));
                        return false;
                      }
                      return GiveXp(n);
                    });
}

void KillEffect::OnStart() {
  FetchRecords();
  LoadWeaponLevelUI();  // the weapon taken out at creation has no refresh of its own
  // A kill's sequences (the nested ones too) and a panel's start mid-play without the heap.
  Sequence::Reserve(6, [this] { return XpSequence(0, false); });
  Sequence::Reserve(2, [this] { return PanelSequence(0); });
}

void KillEffect::OnDestroy() {
  if (!registered_) return;
  if (KillRewards::Current == this) KillRewards::Current = nullptr;
  Console::Unregister("give_xp");
}

// ---------------------------------------------------------------- records

WeaponAttachmentManager* KillEffect::AttachmentsOf(int index) const {
  WeaponBehaviour* w = inventory ? inventory->Get(index) : nullptr;
  return w ? dynamic_cast<WeaponAttachmentManager*>(w->GetAttachmentManager()) : nullptr;
}

void KillEffect::FetchRecords() {
  const WeaponAttachmentManager* p = AttachmentsOf(0);
  const WeaponAttachmentManager* s = AttachmentsOf(1);
  primaryWeapon = p ? p->GetSavedData() : nullptr;
  secondaryWeapon = s ? s->GetSavedData() : nullptr;
}

WeaponDamageController* KillEffect::EquippedDamage() const {
  WeaponBehaviour* w = inventory ? inventory->GetEquipped() : nullptr;
  return w ? w->GetComponent<WeaponDamageController>() : nullptr;
}

std::string_view KillEffect::EquippedName() const {
  WeaponBehaviour* w = inventory ? inventory->GetEquipped() : nullptr;
  return w ? w->GetWeaponName() : std::string_view();
}

namespace {
// The record of the equipped weapon: the primary's in slot 0, the secondary's in slot 1, and a
// weapon handed out beyond the pair keeps its own (none unless it was fitted from a record).
WeaponDataPtr EquippedRecord(const Inventory* inv, const WeaponDataPtr& primary, const WeaponDataPtr& secondary) {
  if (!inv) return nullptr;
  const int i = inv->GetEquippedIndex();
  if (i == 0) return primary;
  if (i == 1) return secondary;
  WeaponBehaviour* w = inv->Get(i);
  auto* wam = w ? dynamic_cast<WeaponAttachmentManager*>(w->GetAttachmentManager()) : nullptr;
  return wam ? wam->GetSavedData() : nullptr;
}
}  // namespace

void KillEffect::Save() {
  if (!dataOfWeapon) return;
  Trace::Emit(TraceEvents::Xp, {{"weapon", EquippedName()}, {"xp", dataOfWeapon->weaponXP}, {"level", dataOfWeapon->weaponLevel}});
  SaveDataManager::SaveWeaponData(dataOfWeapon);
}

// ---------------------------------------------------------------- the kill

void KillEffect::DoKillFade() {
  Image* img = KillEffectImage;
  if (!img) return;
  // The old fade is finished before the image is shown again, because its end callback hides the
  // object; in the other order it could hide the new flash.
  scene().tweens().Complete(img);
  img->object()->SetActive(true);
  img->color.a = 1;
  scene().tweens()
      .Float(1.0f, 0.0f, 0.3f, [img](float a) { img->color.a = a; })
      .SetTarget(img)
      .OnComplete([img] { img->object()->SetActive(false); });
}

int KillEffect::CurrentWaveNumber() const { return director ? director->waveCount : 0; }

Sequence KillEffect::GetXpOnKill(int xp) { return XpSequence(xp, xp != 0); }

// One run raises at most one level. Example: level 1 with 0 experience gains 375. The need of 30
// leaves 345 at level 2, a nested run takes 120 and leaves 225 at level 3, and a third run needs
// 270, so it stops and saves. The outer runs then find 225 still above their own needs of 120 and
// 30 and return without saving again.
Sequence KillEffect::XpSequence(int xp, bool kill) {
  if (!primaryWeapon || !secondaryWeapon) FetchRecords();
  if (kill) {
    SaveDataManager::AddPoints(kPointsPerKill);
    if (director) director->UpdatePointsUI();
    Trace::Emit(TraceEvents::Points, {{"delta", kPointsPerKill}, {"total", SaveDataManager::CollectedPoints}});
    GameEvents::Of(scene()).pointsGiven.Raise(kPointsPerKill, killPlace);
  }
  dataOfWeapon = EquippedRecord(inventory, primaryWeapon, secondaryWeapon);
  // A weapon without a save record (a game started without a loadout) earns no experience.
  const WeaponDataPtr record = dataOfWeapon;
  if (!record) {
    // Nothing is left to settle, so the flag is cleared on this exit too; otherwise GiveXp would
    // go on refusing.
    IsCalledByZombie = false;
    co_return;
  }
  // The need of the level before the rise. The checks below compare the remainder with this value,
  // not with the new level's need.
  const int needed = XpToNextLevel(record->weaponLevel);
  record->weaponXP = Saturated(int64_t(record->weaponXP) + xp);
  if (record->weaponXP >= needed) {
    record->weaponXP -= needed;
    const int level = record->weaponLevel = Saturated(int64_t(record->weaponLevel) + 1);
    if (weaponLevelUI) weaponLevelUI->text = lvlText + std::to_string(level);
    Trace::Emit(TraceEvents::LevelUp, {{"weapon", EquippedName()}, {"level", level}, {"panel", PanelOf(level)}});
    if (level % 5 != 0) {
      // Enough left for the next level too: a nested sequence settles it against the new need.
      if (record->weaponXP >= needed) co_await Await(StartSequence(XpSequence(0, false)));
    } else {
      // At a fifth level the surplus waits in the record. Example: level 4 with 479 gains 1500.
      // The need of 480 leaves 1499 at level 5, still above 480, so this run ends unsaved. The run
      // started by the panel's SetTypeOfUpgrade takes 750 and saves 749 at level 6.
      currLevel = level;
      StartSequence(PanelSequence(level));
    }
  }
  // Left over against this need: a nested sequence has saved it, or the panel's step will.
  if (record->weaponXP >= needed) co_return;
  IsCalledByZombie = false;
  // Set again from the local copy: a label refresh or another sequence may have repointed the
  // member during the await, and Save writes whatever it points to.
  dataOfWeapon = record;
  Save();
}

// ---------------------------------------------------------------- the panel

bool KillEffect::panelOpen() const { return LevelPanelObject && LevelPanelObject->activeSelf(); }

Sequence KillEffect::PanelSequence(int level) {
  // One panel at a time, in the order the levels came: a fifth level reached while a panel shows
  // (its own unlock can settle enough experience for the next one) opens once that is answered.
  // Opening at once would hide the panel on show while time stays frozen.
  const int ticket = panelTickets_++;
  co_await Until([this, ticket] { return panelServing_ == ticket && !panelOpen(); });
  if (PlayerDead()) co_return;  // the death panel stays alone
  HideAllPanels();
  co_await Wait(0.05f);
  // Levels such as 55 and 65 ask nothing, so the turn passes to the next ticket without freezing
  // time.
  if (level > 50 && level % 10 != 0) {
    IsCalledByZombie = false;
    ++panelServing_;
    co_return;
  }
  // Tested again because the player can die during the short wait, while time still runs.
  if (PlayerDead()) co_return;
  currLevel = level;  // the level whose choice this panel asks for, whatever came meanwhile
  if (levelPanelTitle) levelPanelTitle->text = "LEVEL " + std::to_string(level);
  if (LevelPanelObject) LevelPanelObject->SetActive(true);
  if (IsTierLevel(level)) {
    if (BigUpgrades) BigUpgrades->SetActive(true);
  } else {
    if (TapToPlay) TapToPlay->SetActive(true);
    SceneObject* notice = level == 5    ? ScopesObj
                          : level == 15 ? MuzzlesObj
                          : level == 25 ? GripsObj
                          : level == 35 ? LasersObj
                                        : DamageObj;
    if (notice) notice->SetActive(true);
    // A notice unlocks its part as it opens, not when it is dismissed; id 0 leaves the tier fields
    // untouched. The experience run started here can reach the next fifth level, whose panel then
    // queues behind this ticket.
    SetTypeOfUpgrade(0, level);
  }
  Time::SetTimeScale(0);
  // The panel's buttons need the pointer, also in keyboard-and-mouse play.
  Cursor::SetLockState(CursorLockMode::None);
  Cursor::SetVisible(true);
  co_await Until([this] { return !panelOpen(); });
  ++panelServing_;
}

bool KillEffect::PlayerDead() const { return PlayerGameManager::Instance && PlayerGameManager::Instance->isDead(); }

void KillEffect::SetTypeOfUpgrade(int idOfType, int level) {
  if (dataOfWeapon) {
    WeaponData& d = *dataOfWeapon;
    switch (level) {
      case 5: d.scopesSection = true; break;
      case 15: d.muzzleSection = true; break;
      case 25: d.gripSection = true; break;
      case 35: d.laserSection = true; break;
      default: break;
    }
    if (IsTierLevel(level) && idOfType >= 1 && idOfType <= 3) {
      // Level 30 gives index 2, the level30 field.
      int32_t* tiers[] = {&d.level10, &d.level20, &d.level30, &d.level40, &d.level50};
      *tiers[level / 10 - 1] = idOfType;
    }
    if (IsDamageStep(level)) {
      // The record carries the step into later fittings, the controller applies it to the weapon
      // in hand. It is added, not recomputed from the level, so two calls for one level would add
      // 40.
      d.damage = Saturated(int64_t(d.damage) + kDamageStep);
      if (WeaponDamageController* wdc = EquippedDamage()) wdc->UpdateDamageValue(kDamageStep);
    }
  }
  // Settles any surplus left at the fifth level; the save that ends this chain also stores the
  // fields written above.
  StartSequence(XpSequence(0, false));
}

void KillEffect::PickWeaponUpgrade(int idOfType) {
  // The choice goes into the record first, because the attachment manager below fits the weapon
  // from that record.
  SetTypeOfUpgrade(idOfType, currLevel);
  if (inventory && dataOfWeapon) {
    if (WeaponAttachmentManager* wam = AttachmentsOf(inventory->GetEquippedIndex())) {
      wam->PickUpgradesBasedOnSavedData(*dataOfWeapon, true);
      if (wam->links.roundsPerMinutes)
        *wam->links.roundsPerMinutes =
            static_cast<int>(static_cast<float>(dataOfWeapon->attackSpeed) + wam->attackSpeedUpgrades);
    }
  }
  if (BC) BC();
  Trace::Emit(TraceEvents::TierChosen, {{"weapon", EquippedName()}, {"level", currLevel}, {"tier", idOfType}});
  // Hiding the panel is what lets the waiting PanelSequence finish and hand the turn on.
  if (LevelPanelObject) LevelPanelObject->SetActive(false);
  Resume();
  StartSequence(XpSequence(0, false));
}

void KillEffect::HideTapToPlay() {
  HideAllPanels();
  Resume();
}

void KillEffect::HideAllPanels() {
  // YouDied is in the list, so calling this for a dead player would take the death panel away;
  // PanelSequence tests PlayerDead first.
  for (SceneObject* o : {LevelPanelObject, BigUpgrades, ScopesObj, MuzzlesObj, GripsObj, LasersObj, DamageObj,
                         TapToPlay, YouDied})
    if (o) o->SetActive(false);
}

void KillEffect::Resume() {
  Time::SetTimeScale(1);
  if (!GameMode::Of(scene()).touchControlls) {
    Cursor::SetLockState(CursorLockMode::Locked);
    Cursor::SetVisible(false);
  }
}

// Keyboard answers: 1, 2, 3 pick a tier; Enter or Space carry on past a notice.
void KillEffect::OnUpdate() {
  if (!panelOpen()) return;
  if (BigUpgrades && BigUpgrades->activeInHierarchy()) {
    for (int tier = 1; tier <= 3; ++tier)
      if (Input::GetKeyDown(std::string_view(&"123"[tier - 1], 1))) {
        // Returning at the first match makes 1 and 2 pressed in the same frame count as a single
        // pick, tier 1.
        PickWeaponUpgrade(tier);
        return;
      }
  } else if (TapToPlay && TapToPlay->activeInHierarchy() &&
             (Input::GetKeyDown("return") || Input::GetKeyDown("space"))) {
    HideTapToPlay();
  }
}

// ---------------------------------------------------------------- the label, leaving, console

void KillEffect::LoadWeaponLevelUI() {
  if (!primaryWeapon || !secondaryWeapon) FetchRecords();
  dataOfWeapon = EquippedRecord(inventory, primaryWeapon, secondaryWeapon);
  if (weaponLevelUI) weaponLevelUI->text = dataOfWeapon ? lvlText + std::to_string(dataOfWeapon->weaponLevel) : "";
}

void KillEffect::SaveOnLeaving() {
  if (!dataOfWeapon) return;
  // Unlike in Save, a std::exception is logged and goes no further, so a failed write does not
  // break off the app's pause or quit.
  try {
    SaveDataManager::SaveWeaponData(dataOfWeapon);
  } catch (const std::exception& e) {
    Log::Error(std::string("Error saving weapon data: ") + e.what());
  }
}

void KillEffect::OnAppPause(bool) { SaveOnLeaving(); }
void KillEffect::OnAppQuit() { SaveOnLeaving(); }

bool KillEffect::GiveXp(int xp) {
  if (IsCalledByZombie || panelOpen()) {
    Console::Error("give_xp: a reward is still being settled; try again once the panel is answered");
    return false;
  }
  if (!primaryWeapon || !secondaryWeapon) FetchRecords();
  if (!EquippedRecord(inventory, primaryWeapon, secondaryWeapon)) {
    Console::Error("give_xp: the equipped weapon has no save record");
    return false;
  }
  // Set before the sequence starts, because the sequence clears it once settled; in the other
  // order it could stay set and block later calls.
  IsCalledByZombie = true;
  StartSequence(XpSequence(xp, false));
  Console::Print("give_xp: " + std::to_string(xp) + " experience for " + std::string(EquippedName()));
  return true;
}

}  // namespace gh
