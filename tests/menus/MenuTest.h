#pragma once
// A menu screen per test: saves and preferences in a temporary folder of the test's own, the
// engine, the points and skins held in memory and the scene list reset, and the trace captured.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "persistence/SaveDataManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/ui/UiRect.h"

namespace gh::test {

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("gh_menu_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    Files::SetDataDir((dir_ / "data").string());
    Files::SetConfigDir((dir_ / "config").string());
    Engine::Reset();
    Time::SetTimeScale(1);
    SaveDataManager::CollectedPoints = 0;
    SaveDataManager::pointsFirstTime = false;
    SaveDataManager::skinIDs.clear();
    SaveDataManager::bundleCollection.reset();
    SceneManager::ClearRegistry();
    Trace::CaptureTo(&trace);
  }
  void TearDown() override {
    Trace::CaptureTo(nullptr);
    Engine::Reset();
    SceneManager::ClearRegistry();
    std::filesystem::remove_all(dir_);
  }
  void Step(int frames, float dt = 1.0f / 100.0f) {
    for (int i = 0; i < frames; ++i) Engine::Frame(dt);
  }
  // Points saved as a player's earned ones (not the first visit's grant).
  void SetPoints(int p) {
    SaveDataManager::CollectedPoints = p;
    SaveDataManager::pointsFirstTime = true;
    SaveDataManager::SaveCollectedPoints(true);
  }
  static bool Shown(const SceneObject* o) { return o && o->activeInHierarchy(); }
  static bool Shown(const UiRect* r) { return r && r->object()->activeInHierarchy(); }

  std::filesystem::path dir_;
  std::vector<std::string> trace;
};

}  // namespace gh::test
