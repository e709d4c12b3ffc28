#include "scenes/Scenes.h"

#include "enemies/ZombieAssets.h"
#include "platform/app/App.h"
#include "platform/core/SceneManager.h"
#include "scenes/CustomizeScene.h"
#include "scenes/GameScene.h"
#include "scenes/MainMenuScene.h"
#include "scenes/PlaneScene.h"
#include "scenes/RenderTestScene.h"
#include "scenes/ShopScene.h"
#include "weapons/WeaponAssets.h"

namespace gh {

void RegisterGameScenes() {
  // The game's own sprites, sounds and particle presets, beside the platform's generic ones.
  RegisterWeaponAssets();
  RegisterZombieAssets();
  // The build: 0 the main menu, 1 the shop, 2 the game, 3 the intro, 4 the customisation screen.
  SceneManager::Register(kMainMenuScene, "MainMenu", BuildMainMenuScene);
  SceneManager::Register(kShopScene, "Shop", BuildShopScene);
  SceneManager::Register(kGameScene, "Game", [](Scene& s) {
    const auto& stress = CurrentAppOptions().stress;
    if (stress)
      BuildStressGameScene(s, *stress);
    else
      BuildGameScene(s);
  });
  SceneManager::Register(kPlaneScene, kPlaneSceneName, BuildPlaneScene);
  SceneManager::Register(kCustomizeScene, kCustomizeSceneName, BuildCustomizeScene);
  SetStressScene(kGameScene);
  RegisterRenderTestScene();
}

}  // namespace gh
