#pragma once
// Scenes built headless the way the game registers them, with their saves in a temporary folder.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "SceneTest.h"
#include "platform/core/Files.h"
#include "scenes/Scenes.h"

namespace gh::test {

namespace fs = std::filesystem;

class SceneBuildTest : public SceneTest {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gh_scenes_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    Files::SetDataDir((dir_ / "data").string());
    Files::SetConfigDir((dir_ / "config").string());
    SceneTest::SetUp();
    SceneManager::ClearRegistry();
    RegisterGameScenes();
  }
  void TearDown() override {
    SceneTest::TearDown();
    SceneManager::ClearRegistry();
    Time::SetTimeScale(1);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

}  // namespace gh::test
