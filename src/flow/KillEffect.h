#pragma once
// The rewards of a kill: the kill overlay, 50 points and 375 x wave experience for the equipped
// weapon, whose level may rise. Every fifth level opens the level-up panel (time frozen): an
// attachment section at 5, 15, 25, 35, an upgrade tier to choose at 10 to 50, 20 more damage at
// 45 and at every tenth level above 50; nothing at 55, 65, ... The equipped weapon's record is
// saved after every kill (through the save store: no file I/O on the frame) and when the app is
// paused or quits. Console: give_xp N.
#include <functional>
#include <string>

#include "game/EventList.h"
#include "game/KillRewards.h"
#include "persistence/SaveRecords.h"

namespace gh {

class Image;
class Inventory;
class MyGameManager;
class TextLabel;
class WeaponAttachmentManager;
class WeaponDamageController;

class KillEffect : public KillRewards {
 public:
  static inline KillEffect* Instance = nullptr;

  // ---- wired by the scene builder
  Image* KillEffectImage = nullptr;
  Inventory* inventory = nullptr;
  MyGameManager* director = nullptr;  // the wave number and the points label
  TextLabel* weaponLevelUI = nullptr;
  SceneObject* LevelPanelObject = nullptr;
  SceneObject* BigUpgrades = nullptr;  // the three tier buttons (PickWeaponUpgrade 1, 2, 3)
  SceneObject* ScopesObj = nullptr;
  SceneObject* MuzzlesObj = nullptr;
  SceneObject* GripsObj = nullptr;
  SceneObject* LasersObj = nullptr;
  SceneObject* DamageObj = nullptr;
  SceneObject* TapToPlay = nullptr;  // the tap-to-continue layer (HideTapToPlay)
  SceneObject* YouDied = nullptr;    // hidden together with the others
  TextLabel* levelPanelTitle = nullptr;  // optional: "LEVEL N" on the panel
  // The builder's reload-speed update after a tier choice (BC); none until the builder exists.
  std::function<void()> BC;

  // ---- state
  WeaponDataPtr primaryWeapon, secondaryWeapon;  // the carried weapons' save records
  WeaponDataPtr dataOfWeapon;                    // the equipped one's at the last reward
  std::string lvlText = "Level: ";
  int currLevel = 0;  // the level whose panel is open

  // Experience to go from level L to L + 1: trunc((L x 15) x (2 L)) in single precision.
  static int XpToNextLevel(int level);
  // Which panel a level opens: "tier", "scopes", "muzzles", "grips", "lasers", "damage", or ""
  // (none: not a fifth level, or 55, 65, ...).
  static const char* PanelOf(int level);

  void DoKillFade() override;
  int CurrentWaveNumber() const override;
  Sequence GetXpOnKill(int xp) override;
  void LoadWeaponLevelUI();
  void SetTypeOfUpgrade(int idOfType, int level);
  void PickWeaponUpgrade(int idOfType);
  void HideTapToPlay();
  void HideAllPanels();
  // The panel shows (the game is frozen until it is answered).
  bool panelOpen() const;

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;
  void OnAppPause(bool paused) override;
  void OnAppQuit() override;

 private:
  Sequence XpSequence(int xp, bool kill);
  Sequence PanelSequence(int level);
  void FetchRecords();
  WeaponAttachmentManager* AttachmentsOf(int index) const;
  WeaponDamageController* EquippedDamage() const;
  std::string_view EquippedName() const;
  void Save();
  void SaveOnLeaving();
  void Resume();
  bool GiveXp(int xp);
  bool PlayerDead() const;

  Subscription onLevelLabel_;
  bool registered_ = false;
  int panelTickets_ = 0, panelServing_ = 0;  // panels open one at a time, in turn
};

}  // namespace gh
