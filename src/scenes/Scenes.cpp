#include "scenes/Scenes.h"

#include "enemies/ZombieAssets.h"
#include "platform/app/App.h"
#include "platform/core/SceneManager.h"
#include "scenes/GameScene.h"
#include "scenes/RenderTestScene.h"
#include "scenes/ShopScene.h"
#include "scenes/TitleScene.h"
#include "weapons/WeaponAssets.h"

namespace gh {

void RegisterGameScenes() {
  // The game's own sprites, sounds and particle presets, beside the platform's generic ones.
  RegisterWeaponAssets();
  RegisterZombieAssets();
  // Until the main menu exists, scene 0 is the title.
  SceneManager::Register(0, "Title", BuildTitleScene);
  SceneManager::Register(kShopSceneIndex, "Shop", BuildShopScene);
  SceneManager::Register(2, "Game", [](Scene& s) {
    const auto& stress = CurrentAppOptions().stress;
    if (stress)
      BuildStressGameScene(s, *stress);
    else
      BuildGameScene(s);
  });
  SetStressScene(2);
  RegisterRenderTestScene();
}

}  // namespace gh
