#pragma once
// The kill rewards of the game scene and what they show on the HUD canvas: the kill overlay, the
// equipped weapon's level label, the floating points and the level-up panel with its three tier
// buttons, its five notices and its tap-to-continue layer.
#include <vector>

#include "platform/core/Scene.h"

namespace gh {

class Button;
class Camera;
class GameHud;
class Inventory;
class KillEffect;
class MyGameManager;
class PlayerGameManager;

struct KillRewardsHud {
  KillEffect* rewards = nullptr;
  SceneObject* panel = nullptr;        // LevelPanelObject
  std::vector<Button*> tiers;          // tiers 1, 2, 3
  Button* carryOn = nullptr;           // the TapToPlay layer
};

// canvas: the HUD canvas's root; hud: the HUD layer under it (the labels go there, the panel over
// everything). The death panel is hidden with the others and the panel with the death's.
KillRewardsHud BuildKillRewards(Scene& s, SceneObject* canvas, SceneObject* hud, GameHud& gameHud, Camera* worldCamera,
                                Inventory* inventory, MyGameManager* director, PlayerGameManager* health);

}  // namespace gh
