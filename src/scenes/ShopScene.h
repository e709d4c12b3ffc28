#pragma once
// Scene 1, the shop: a wooden stand with every weapon of the table modelled on it (one shown at
// a time, with its attachments and skin), the scrolling weapon, attachment and skin lists, the
// stats and upgrade-slot panels, the points label, the 3D primary/secondary switch, and the
// play and menu buttons.
#include <vector>

#include "platform/core/Scene.h"
#include "scenes/Scenes.h"

namespace gh {

class Button;
class EquippedUIManager;
class ShopManager;
class WeaponUpgradeStats;

struct ShopSceneParts {
  ShopManager* shop = nullptr;
  EquippedUIManager* ring = nullptr;
  WeaponUpgradeStats* upgrades = nullptr;
  Button* play = nullptr;
  Button* menu = nullptr;
  SceneObject* switchBox = nullptr;  // the 3D switch's collider object
  // The attachment buttons in the panel's order: default scope, scopes 1-4, grip, silencers 1-2,
  // laser.
  std::vector<Button*> attachmentButtons;
};

ShopSceneParts BuildShop(Scene& s);
void BuildShopScene(Scene& s);

}  // namespace gh
