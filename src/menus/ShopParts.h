#pragma once
// The pieces of the shop screen around ShopManager: the weapon models on the stand and their
// list entries, the points label, the 3D primary/secondary switch, the skin entries, the
// upgrade-slot panel and the counter of fitted attachment kinds.
#include <cstdint>
#include <string>
#include <vector>

#include "persistence/SaveRecords.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "weapons/Attachments.h"

namespace gh {

class Camera;
class Collider;
class Image;
class Material;
class ScrollView;
class ShopManager;
class TextLabel;
class WeaponMaterialIDSpecifics;
struct Sprite;
class UiRect;

// Steps the shop and the customisation screen share. A missing object is left alone.
void Show(SceneObject* o, bool on);
void Show(UiRect* r, bool on);
// `on` becomes the scroll view's content in place of `off`, the scroll stopped where it is.
void ShowScrollContent(ScrollView* scroll, UiRect* on, UiRect* off);
// The stand's wood turns to `to` over 0.3 s, a turn still running finished first.
void TintStand(Scene& scene, Material* wood, Color to);

// One weapon model on the stand. The flags say which attachment buttons the shop offers for it.
class AWeaponProperties : public Component {
 public:
  bool haveGrip = true, haveScope01 = true, haveScope02 = true, haveScope03 = true, haveScope04 = true;
  bool haveScopeDefault = true, haveSilencer01 = true, haveSilencer02 = true;
  bool haveLaser = true;  // the laser button, after the eight above
  bool isWithoutAttachments = false;  // never shows the customise button
  WeaponAttachmentManager* WAM = nullptr;  // its own, fetched on creation

  void OnCreate() override;
  // Body slots a skin leaves alone (the component on this model), nullptr when none.
  WeaponMaterialIDSpecifics* MatIDs() const;
  // Buttons in the order default scope, scope 1-4, grip, silencer 1-2, laser; later ones are
  // left alone.
  void SetUiPanelBasedOnAttachments(const std::vector<SceneObject*>& buttons) const;
};

// The points label; one per scene, the first one created is the Instance.
class APointsRealtimeUpdate : public Component {
 public:
  static inline APointsRealtimeUpdate* Instance = nullptr;
  TextLabel* PointsText = nullptr;
  const std::string ptsText = "Pts: ";
  std::string levelText = "Level ";  // prefix of the weapon level labels

  void OnCreate() override;
  void OnStart() override;
  // Reloads the points from the file before showing them.
  void UpdatePointsUI();

  // Share of the next level's XP (level x 15 x 2 x level) gathered; 0 while that need is 0.
  static float CalculateFillImageXp(int32_t level, int32_t xp);
  static int32_t GrowthFormula(int32_t level, float growthModifier = 1);
  static int32_t ExponentialFormula(int32_t level, float growthModifier = 100);
  static int32_t FlatFormula(int32_t level, float xpPerLevel);
};

// One entry of the weapon list. Owning a weapon means having a record in "BundleCollection".
class WeaponUIDataHolder : public Component {
 public:
  AWeaponProperties* weaponObject = nullptr;
  int32_t weaponID = 0;
  SceneObject* LockObject = nullptr;
  SceneObject* UnlockObject = nullptr;
  Image* highlightImage = nullptr;
  TextLabel* levelText = nullptr;
  Image* FillImage = nullptr;
  int32_t weaponPrice = 1600;  // [Limit: >= 0]
  bool WeaponOwned = false;    // not used by the flows
  // The configured first record; replaced by the stored one once the weapon is owned.
  WeaponData DataOfThisWeapon;

  void OnStart() override;
  // Copies the stored record in when there is one.
  bool DoIOwnThisWeapon();
  // Spends weaponPrice and stores the record; false (nothing changed) when the points fall short.
  bool BuyWeapon();
  bool BuySkin(int32_t skinPrice, int32_t skinID);
  void SaveDataOnChange();
  std::string GetWeaponPrice() const;  // "1600 PTS"
  void TurnOnLockUnlockObject(bool lockObj, bool unlockObj);
  void PickWeapon();
  AWeaponProperties* GetAttachmentManager() const { return weaponObject; }
  Image* GetHighlightPickedImage() const { return highlightImage; }

 private:
  void UpdateLevelLabel();
};

// The switch on the stand: a tap (or a click) on its collider, tagged "BoxCollider", flips the
// lists while no sub-panel is open.
class PrimarySecondaryButton : public Component {
 public:
  static inline bool CanChangeTypeNow = true;  // survives scene changes on purpose
  ShopManager* ShopM = nullptr;
  Camera* cam = nullptr;
  Collider* coll = nullptr;  // turned off by the tutorial

  void OnUpdate() override;
  void ShowSecondaryTutorial();

 private:
  void TapAt(Vec2 screen);
};

// One skin entry of the skins panel.
class SkinValueHolder : public Component {
 public:
  int32_t myID = 0;
  int32_t myPrice = 0;
  SceneObject* lockObject = nullptr;
  Image* highlightImage = nullptr;

  void OnStart() override;
  void TurnOffLock();
  Image* GetHighlightPickedImage() const { return highlightImage; }
};

// The five upgrade slots, slot n for weapon level 10 x n.
class WeaponUpgradeStats : public Component {
 public:
  enum class UpgradeType { speed = 0, damage = 1, recoil = 2 };

  const Sprite* attacSpeed = nullptr;
  const Sprite* damage = nullptr;
  const Sprite* recoil = nullptr;
  std::string asText = "Faster fire", dmgText = "More damage", recoilText = "Steadier aim";
  std::vector<TextLabel*> titles;      // 5
  std::vector<Image*> icons;           // 5
  std::vector<SceneObject*> LockObjects;  // 5
  Vec2 AsWidthAndHeight{96}, RcWidthAndHeight{96}, DmgWidthAndHeight{96};
  Vec3 SizeScales{1, 1, 1};  // x speed, y recoil, z damage
  const std::string LevelText = "LvL: ";

  // id 1..5; a type outside 0..2 or an id outside the slots does nothing.
  void SetStatsBasedOnData(int id, int type, bool haveData = true);
  void SetStatsBasedOnData(int id, UpgradeType type, bool haveData = true) {
    SetStatsBasedOnData(id, static_cast<int>(type), haveData);
  }
};

// The ring of fitted attachment kinds ("2/4"); one per scene.
class EquippedUIManager : public Component {
 public:
  static inline EquippedUIManager* Instance = nullptr;
  std::vector<SceneObject*> pickCircles;
  int pickId = 0;  // circles lit [Limit: >= 0]
  std::vector<AttachmentType> allPickedAttachmentTypes;
  TextLabel* pickedValueText = nullptr;

  void OnCreate() override;
  void PickUiAttachmentCircle(AttachmentType type, bool shouldPick = true);
};

}  // namespace gh
