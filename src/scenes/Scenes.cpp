#include "scenes/Scenes.h"

#include "enemies/ZombieAssets.h"
#include "platform/app/App.h"
#include "platform/core/SceneManager.h"
#include "scenes/GameScene.h"
#include "scenes/MainMenuScene.h"
#include "scenes/RenderTestScene.h"
#include "scenes/ShopScene.h"
#include "weapons/WeaponAssets.h"

namespace gh {

void RegisterGameScenes() {
  // The game's own sprites, sounds and particle presets, beside the platform's generic ones.
  RegisterWeaponAssets();
  RegisterZombieAssets();
  // The build: 0 the main menu, 1 the shop, 2 the game.
  SceneManager::Register(kMainMenuScene, "MainMenu", BuildMainMenuScene);
  SceneManager::Register(kShopScene, "Shop", BuildShopScene);
  SceneManager::Register(kGameScene, "Game", [](Scene& s) {
    const auto& stress = CurrentAppOptions().stress;
    if (stress)
      BuildStressGameScene(s, *stress);
    else
      BuildGameScene(s);
  });
  SetStressScene(kGameScene);
  RegisterRenderTestScene();
}

}  // namespace gh
