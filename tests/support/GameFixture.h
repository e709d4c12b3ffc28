#pragma once
// A real game-scene slice: save records in a temporary folder, the wave director, the player's
// health, the console commands and a few bare zombies, stepped by the real frame loop. Only the
// HUD and the panels are left unwired.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SceneTest.h"
#include "enemies/Enemy.h"
#include "enemies/EnemyRagdollController.h"
#include "flow/GameConsoleCommands.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

namespace gh::test {

class GameFixture : public SceneTest {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "gatehold-flow-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    Files::SetDataDir(dir_);
    SaveDataManager::CollectedPoints = 0;
    SaveDataManager::WaveCountCurrent = 0;
    SceneTest::SetUp();
  }
  void TearDown() override {
    SceneTest::TearDown();
    Time::SetTimeScale(1);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Saves the reached wave the way a previous game would have.
  void SaveWave(int w) {
    SaveDataManager::WaveCountCurrent = w;
    SaveDataManager::SaveCollectedPoints(false);
  }
  int SavedWave() {
    SaveDataManager::WaveCountCurrent = -1;
    SaveDataManager::LoadCollectedPoints();
    return SaveDataManager::WaveCountCurrent;
  }

  Enemy* AddZombie(const std::string& name) {
    SceneObject* o = scene->CreateObject(name);
    o->tag = "Blood";
    auto* erc = o->AddComponent<EnemyRagdollController>();
    auto* e = o->AddComponent<Enemy>();
    e->ERC = erc;
    o->SetActive(false);
    return e;
  }
  MyGameManager* AddDirector(int zombies, int bosses = 2) {
    gm = scene->CreateObject("GameManager")->AddComponent<MyGameManager>();
    gm->touchControlls = false;
    for (int i = 0; i < zombies; ++i) gm->zombieT.push_back(AddZombie("Zombie" + std::to_string(i)));
    for (int i = 0; i < bosses; ++i) gm->bossZombies.push_back(AddZombie("Boss" + std::to_string(i)));
    pgm = scene->CreateObject("PlayerGameManager")->AddComponent<PlayerGameManager>();
    auto* commands = gm->object()->AddComponent<GameConsoleCommands>();
    commands->director = gm;
    commands->player = pgm;
    return gm;
  }

  MyGameManager* gm = nullptr;
  PlayerGameManager* pgm = nullptr;
  std::string dir_;
};

}  // namespace gh::test
