#pragma once
// The weapon customisation screen: a loadout screen of its own beside the shop, with two lists of
// weapon panels (primary and secondary), locked weapons bought for a price drawn anew at every
// visit, and attachments fitted on the picked weapon. It keeps its own store ("WeaponSelection"
// and one "WeaponData" file per global weapon id), which the shop and the game do not read.
//
// Ids: a primary id indexes AllWeapons and PrimaryWeaponsUI_Panels, which hold every weapon by
// global id; secondary index s is global id s + DiffBTWPrimaryAndSecondary.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class AWeaponProperties;
class AudioSource;
class Camera;
class Collider;
class Image;
class Material;
class ScrollView;
class TextLabel;
class UiRect;
class WeaponAttachmentManager;

// One weapon panel: its lock overlay and its price.
class _WeaponLockStatus : public Component {
 public:
  static constexpr int32_t kMinPrice = 250, kMaxPrice = 859;  // inclusive
  SceneObject* UI_LockPanel = nullptr;
  int32_t weaponPrice = 1600;  // replaced on creation by a price drawn from kMinPrice..kMaxPrice
  TextLabel* priceText = nullptr;  // not written
  int32_t weaponID = 0;            // global weapon id
  SceneObject* levelObj = nullptr;  // optional, shown while unlocked
  const std::string ptsText = " PTS";

  void OnCreate() override;
  // Spends weaponPrice and stores the weapon as unlocked; false (nothing changed) when short.
  bool BuyWeapon();
  void TurnLockPanel(bool onOrOff);
  std::string GetWeaponPrice() const { return std::to_string(weaponPrice) + ptsText; }
};

class AMainWeaponCustomize : public Component {
 public:
  static constexpr int kGameScene = 2;
  static constexpr int kMainMenuScene = 0;
  static constexpr float kLeaveDelay = 1.5f;

  // ---- wiring (the scene builder)
  std::vector<AWeaponProperties*> AllWeapons;        // by global id
  std::vector<AWeaponProperties*> SecondaryWeapons;  // by secondary index
  std::vector<SceneObject*> PrimaryWeaponsUI_Panels;    // by global id; each: a _WeaponLockStatus, child 0 a button
  std::vector<SceneObject*> SecondaryWeaponsUI_Panels;  // by secondary index
  const int32_t DiffBTWPrimaryAndSecondary = 8;
  int32_t pickedWeaponID = 0;
  int32_t pickedSecondaryWeaponID = 0;  // a secondary index
  bool isPrimary = true;
  TextLabel* primaryText = nullptr;
  const std::string primaryString = "Primary Weapon", secondaryString = "Secondary Weapon";
  SceneObject *CustomizeBTN = nullptr, *WeaponsBTN = nullptr, *SkinsBTN = nullptr, *BuyBTN = nullptr;
  TextLabel *BuyBtnPtsText = nullptr, *WeaponNameMainTitleUI = nullptr;
  ScrollView* scrollRect = nullptr;
  UiRect *WeaponsContent = nullptr, *WeaponsSecondaryContent = nullptr, *AttachmentsContent = nullptr;
  std::vector<SceneObject*> weaponAttachmentsObject;  // as the shop's: default scope, scopes 1-4, grip, silencers 1-2, laser
  Image *imageToHighlightAtStart = nullptr, *imageSecondaryWeaponHighlight = nullptr;
  Image* lastHighlightedImage = nullptr;
  SceneObject *lastDisabledPrimary = nullptr, *lastDisabledSecondary = nullptr;
  SceneObject *arrowLeftPrimary = nullptr, *arrowRightPrimary = nullptr;
  std::shared_ptr<Material> WoodMat;
  Color WoodColor{0.55f, 0.38f, 0.22f, 1}, WoodColorGray{0.30f, 0.27f, 0.25f, 1};
  Color SelectedItemColor{1.0f, 0.78f, 0.30f, 1}, DefaultSelectColor{1, 1, 1, 1};
  WeaponAttachmentManager* WAM = nullptr;
  bool haveDataAndCanHighlightImageOfSecondaryAtStart = false;
  // The cover before leaving (the dissolve); the scene builder sets it.
  std::function<void()> coverScreen;
  // Plays the purchase or refusal sound of a buy (optional).
  AudioSource* AsClick = nullptr;

  void OnCreate() override;
  void OnStart() override;

  // ---- bound to buttons
  void PickWeapon(int id);
  void HighlightSelectedItem(Image* imageToHighlight);
  void BuyWeaponButton();
  void CustomizeButton();
  void ShowWeaponsButton();
  void ShowSkinsButton() {}
  void PickMuzzle(int id);
  void PickScope(int id);
  void PickLaser(int id);
  void PickGrip(int id);
  void PickMagazine(int id);
  void PlayButton();
  void LoadMainMenu();
  void PickPrimarySecondary();

  // ---- internal, public for the tests
  void PickWeaponPrivate(int id, bool iHaveSavedData);
  void CheckPrimaryBeforeSave();
  void IfPickedDisableInPrimarySecondary(int id);
  int32_t ConvertSecondaryListIDToPrimaryListID(int32_t secondaryID) const { return secondaryID + DiffBTWPrimaryAndSecondary; }
  // The global id of the weapon shown.
  int32_t ShownGlobalId() const { return isPrimary ? pickedWeaponID : ConvertSecondaryListIDToPrimaryListID(pickedSecondaryWeaponID); }
  AWeaponProperties* ShownModel() const;
  _WeaponLockStatus* LockStatusAt(int32_t globalId) const;
  SceneObject* PanelOf(bool primaryList, int id) const;

 private:
  void ShowOnly(AWeaponProperties* model);
  bool ShowBuyIfLocked(int32_t g);
  void SaveSelectionAndRecord(int32_t primaryForSelection);
  void ShowListContent();
  void TapPanel(SceneObject* panel);
  Sequence LeaveFor(int scene);
  // The attachment manager of weapon g's own model, its stored attachments fitted at the first
  // use of the visit: a record is written from what is on that weapon, not on the one before.
  WeaponAttachmentManager* FittedManagerOf(int32_t g);
  void SaveRecord(int32_t g);
  std::vector<bool> fitted_;
};

// The 3D switch of the screen: a tap or click on its collider flips the lists while allowed.
class APrimarySecondarySwitch : public Component {
 public:
  static inline bool CanChangeTypeNow = true;  // the screen's own, apart from the shop's
  AMainWeaponCustomize* AWC = nullptr;
  Camera* cam = nullptr;
  Collider* coll = nullptr;

  void OnUpdate() override;
  // What a tap on the switch does.
  void Tapped();

 private:
  void TapAt(Vec2 screen);
};

}  // namespace gh
