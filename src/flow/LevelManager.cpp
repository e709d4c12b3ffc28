#include "flow/LevelManager.h"

namespace gh {

void LevelManager::OnCreate() {}
void LevelManager::OnStart() {}
void LevelManager::OnAppPause(bool) {}
void LevelManager::DoFadeUDE() {}
void LevelManager::GateAnim() {}
void LevelManager::DoFadeForBoss(bool) {}
void LevelManager::SetBossTimeToTen() {}
void LevelManager::SetAllUsedBuildBlocks(bool) {}
void LevelManager::DisableAllUnusedBuildBlocks() {}
void LevelManager::ActivateButtons() {}
void LevelManager::PauseGame() {}
void LevelManager::LoadMainMenu() {}
void LevelManager::LoadGameOnDead(SceneObject*) {}
void LevelManager::GateBakePos() {}
bool LevelManager::covered() const { return false; }
Sequence LevelManager::Leave(int) { co_return; }

}  // namespace gh
