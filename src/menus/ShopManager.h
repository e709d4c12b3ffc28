#pragma once
// The shop screen's controller: the primary and the secondary weapon list over the 3D stand,
// buying weapons with points, picking the loadout the game scene equips ("WP", "WS"), and the
// skins, attachments and upgrade-slot panels of a picked, owned weapon. Its state is rebuilt
// from the save files at every visit.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "persistence/SaveRecords.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"
#include "menus/ShopParts.h"

namespace gh {

class AudioSource;
class Image;
class Material;
class ScrollView;
class TextLabel;
class UiRect;
class WeaponMaterialIDSpecifics;

class ShopManager : public Component {
 public:
  // ---- the weapons (indexed by global weapon id) and the lists
  std::vector<AWeaponProperties*> AllWeapons;
  std::vector<WeaponUIDataHolder*> AllWeaponsUI;
  int32_t SecondaryIndexSpace = 8;  // first id of the secondary list
  int32_t PrimaryIndexEnd = 12;     // the primary list is ids below this
  TextLabel* PrimaryTitleText = nullptr;
  const std::string primary = "Primary Weapon", secondary = "Secondary Weapon";
  const float weaponsContentPrimarySize = 5000, weaponsContentSecondarySize = 4500;
  // Visible entries are laid out left to right this far apart (canvas units); 0 leaves them be.
  float entrySpacing = 0;
  bool isPrimary = false;  // flipped to true on the first frame
  int32_t pickedWeaponID = 0;
  WeaponDataPtr savedWeaponData;  // the list's stored selection, for the upgrade bonuses

  // ---- stats of the picked weapon
  Image *damageFill = nullptr, *recoilFill = nullptr, *rangeFill = nullptr, *fireRateFill = nullptr;
  TextLabel *damageText = nullptr, *recoilText = nullptr, *rangeText = nullptr, *fireRateText = nullptr;
  std::vector<Image*> weaponStars;

  // ---- buttons and labels shown and hidden by the flows
  SceneObject *CustomizeBTN = nullptr, *WeaponsBTN = nullptr, *SkinsBTN = nullptr, *BuyBTN = nullptr;
  SceneObject *skinsBackBTN = nullptr, *skinsBuyBTN = nullptr, *statsBTN = nullptr, *statsBackBTN = nullptr;
  TextLabel *BuyBtnPriceText = nullptr, *BuyBtnSkinsText = nullptr, *WeaponNameMainTitleUI = nullptr;
  ScrollView* scrollRect = nullptr;
  UiRect *WeaponsContent = nullptr, *AttachmentsContent = nullptr, *SkinsContent = nullptr;
  SceneObject *ArrowLeft = nullptr, *ArrowRight = nullptr;
  std::shared_ptr<Material> WoodMat;
  Color WoodColor{0.55f, 0.38f, 0.22f, 1}, WoodColorGray{0.30f, 0.27f, 0.25f, 1};
  Color SelectedItemColor{1.0f, 0.78f, 0.30f, 1}, DefaultSelectColor{1, 1, 1, 1};
  Image* lastHighlightedImage = nullptr;
  WeaponAttachmentManager* WAM = nullptr;
  WeaponMaterialIDSpecifics* MatIDs = nullptr;
  AudioSource* AsClick = nullptr;
  float timeAtStart = 0;

  // ---- skins, attachments, upgrade slots
  std::vector<std::shared_ptr<Material>> skinMaterials;  // skin id = index
  int32_t pickedSkinID = 0;
  std::vector<SkinValueHolder*> skinsUiObject;  // by skin id
  SkinValueHolder* currentlyPickedSkinHolder = nullptr;
  Image *lastHighlightedAttachment = nullptr, *lastHighlightedSkin = nullptr;
  std::vector<SceneObject*> scopeSectionLocks, scopeSectionTexts, gripSectionLocks, gripSectionTexts;
  std::vector<SceneObject*> muzzleSectionLocks, muzzleSectionTexts, laserSectionLocks, laserSectionTexts;
  // Default scope, scope 1-4, grip, silencer 1-2.
  std::vector<SceneObject*> weaponAttachmentsObject;
  SceneObject* infoObject = nullptr;
  WeaponUpgradeStats* WUS = nullptr;
  // Names of the skins for the trace ("" when not given).
  std::vector<std::string> skinNames;

  // The cover before leaving (the dissolve); the scene builder sets it.
  std::function<void()> coverScreen;

  void OnCreate() override;
  void OnStart() override;

  // ---- bound to buttons
  void ShowPrimarySecondaryWeapons();
  void PickWeapon(WeaponUIDataHolder* entry);
  void BuyWeapon();
  void LoadSceneAsyncButton(int id);
  void PlayClickSound();

  void SkinsButton();
  void ExitSkins();
  void PickSkin(SkinValueHolder* skin);
  void BuySkinBtn();
  void CustomizeButton();
  void WeaponsButton();
  void PickMuzzle(int id);
  void PickScope(int id);
  void PickLaser(int id);
  void PickGrip(int id);
  void PickMagazine(int id);
  void HighLightAttachmentButton(Image* imgToHighLight) { HighLightObject(imgToHighLight, true); }
  void InfoButton();
  void TurnOffInfo();
  void LoadStatsDataAndSetToUI();

  // ---- internal, public for the tests and the bot
  void DisableWeaponUIBasedOnPicks();
  void LoadLocksOnAttachments(WeaponUIDataHolder* entry);
  void PickMaterialOnWeapon(WeaponMaterialIDSpecifics* ids, int id);
  void PickMaterialOnWeaponBasedOnID(WeaponMaterialIDSpecifics* ids, int id);
  void PickMaterialToAllAttachments(int materialID, WeaponUIDataHolder* entry);
  std::shared_ptr<Material> GetMaterialBasedOnId(int id) const;
  void HighLightObject(Image* image, bool isAttachmentOrSkin);
  void ChangeScrollContent(UiRect* contentOn, UiRect* contentOff);
  WeaponUIDataHolder* PickedEntry() const { return EntryAt(pickedWeaponID); }
  WeaponUIDataHolder* EntryAt(int id) const;
  // The damage, recoil, reload and fire-rate bonuses a record's upgrade tiers give the stats.
  struct Bonuses {
    float damage = 0, recoil = 0, reload = 0, fireRate = 0;
  };
  static Bonuses BonusesOf(const WeaponData* record);

 private:
  Sequence SelectionPick();
  Sequence LeaveFor(int id);
  void FillStats(WeaponUIDataHolder* entry);
  void FitStoredAttachments(WeaponUIDataHolder* entry);
  void SaveSelection();
  void ShowOwnedButtons(WeaponUIDataHolder* entry);
  void DimStand(bool dim);
  void BlockSwitch(bool block);
  void LayoutWeaponEntries();
  AWeaponProperties* ModelAt(int id) const;
  void EmitSkinApplied(int id) const;
};

}  // namespace gh
