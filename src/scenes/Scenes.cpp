#include "scenes/Scenes.h"

#include "platform/core/SceneManager.h"
#include "scenes/GameScene.h"
#include "scenes/RenderTestScene.h"
#include "scenes/TitleScene.h"

namespace gh {

void RegisterGameScenes() {
  // Until the main menu exists, scene 0 is the title.
  SceneManager::Register(0, "Title", BuildTitleScene);
  SceneManager::Register(2, "Game", [](Scene& s) { BuildGameScene(s); });
  RegisterRenderTestScene();
}

}  // namespace gh
