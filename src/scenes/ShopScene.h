#pragma once
// Scene 1, the shop: a wooden stand with every weapon of the table modelled on it (one shown at
// a time, with its attachments and skin), the scrolling weapon, attachment and skin lists, the
// stats and upgrade-slot panels, the points label, the 3D primary/secondary switch, and the
// play and menu buttons.
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "scenes/Scenes.h"

namespace gh {

class AWeaponProperties;
class Button;
class Camera;
class CanvasAlignWith3D;
class EquippedUIManager;
class Material;
class ShopKeys;
class ShopManager;
class ScrollView;
class TextLabel;
class Image;
class UiRect;
class TutorialManager;
class WeaponUpgradeStats;
struct WeaponEntry;

struct ShopSceneParts {
  ShopManager* shop = nullptr;
  EquippedUIManager* ring = nullptr;
  WeaponUpgradeStats* upgrades = nullptr;
  Button* play = nullptr;
  Button* menu = nullptr;
  SceneObject* switchBox = nullptr;  // the 3D switch's collider object
  Camera* cam = nullptr;
  CanvasAlignWith3D* align = nullptr;  // places buttons over points of the stand
  SceneObject* anchorMid = nullptr;    // the middle of the stand's front edge (the buy button)
  SceneObject* statsPanel = nullptr;
  ShopKeys* keys = nullptr;
  // The first-run tutorial (BuildShopWithTutorial only) and its tap target, the hand.
  TutorialManager* tutorial = nullptr;
  Button* tutorialHand = nullptr;
  // The attachment buttons in the panel's order: default scope, scopes 1-4, grip, silencers 1-2,
  // laser.
  std::vector<Button*> attachmentButtons;
};

// The room, the camera, the wooden stand and its 3D list switch, shared with the customisation
// screen.
struct ShopStand {
  Camera* cam = nullptr;
  SceneObject* stand = nullptr;
  std::shared_ptr<Material> wood;
  SceneObject* switchBox = nullptr;
};
ShopStand BuildShopStand(Scene& s);
// One weapon model on the stand, hidden: child 0 holds the attachments, child 1 is the body the
// skins paint.
AWeaponProperties* BuildWeaponModel(Scene& s, SceneObject* stand, const WeaponEntry& e, int id);

// The look of the shop's lists, shared with the customisation screen.
namespace shoplook {
inline const Color kPanel{0.08f, 0.08f, 0.10f, 0.78f};
inline const Color kText{0.95f, 0.92f, 0.86f, 1};
inline const Color kAccent{0.95f, 0.68f, 0.22f, 1};
inline const Color kGreen{0.22f, 0.55f, 0.28f, 1};
// The held weapon's name at the left of the top bar and the points at its right.
TextLabel* WeaponName(Scene& s, SceneObject* topBar);
TextLabel* Points(Scene& s, SceneObject* topBar);
// The strip along the bottom that scrolls one of its contents sideways.
struct Strip {
  Image* image = nullptr;
  ScrollView* scroll = nullptr;
  UiRect* Content(Scene& s, const char* name, float width) const;
};
Strip BuildStrip(Scene& s, SceneObject* canvas);
// A weapon card's face on `card`: the inner panel, the picture, the name and the kind.
struct CardFace {
  Vec2 picture;       // the picture's size
  float nameY, kindY;  // above the card's bottom
  float nameSize;
};
void WeaponCardFace(Scene& s, SceneObject* card, const WeaponEntry& e, float width, const CardFace& face);
}  // namespace shoplook

// The shop alone (no tutorial).
ShopSceneParts BuildShop(Scene& s);
// The shop with its first-run tutorial over it, as the game builds scene 1.
ShopSceneParts BuildShopWithTutorial(Scene& s);
void BuildShopScene(Scene& s);

}  // namespace gh
