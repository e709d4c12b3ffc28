/*
 * Keeps persistence tests apart: SetUp makes a new temporary folder, points Files at it and resets
 * the static state of SaveDataManager, and TearDown undoes this and removes the folder. Tests use
 * Path, Raw and WriteRaw to reach the files without FileManager and its encryption.
 */
#pragma once
// A fresh data folder per test and clean save state.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "persistence/SaveDataManager.h"
#include "platform/core/Files.h"

namespace gh::test {

// These fields are static and would carry values from one test into the next.
inline void ResetSaveState() {
  SaveDataManager::CollectedPoints = 0;
  SaveDataManager::WaveCountCurrent = 0;
  SaveDataManager::pointsFirstTime = false;
  SaveDataManager::resolutionIsReducedAlready = false;
  SaveDataManager::isTutorialCompleted = false;
  SaveDataManager::bundleCollection.reset();
  SaveDataManager::skinIDs.clear();
  for (std::string* s : {&SaveDataManager::tutorialString, &SaveDataManager::collectionString,
                         &SaveDataManager::savedBuyData, &SaveDataManager::savedWP, &SaveDataManager::savedWS,
                         &SaveDataManager::savedSelection, &SaveDataManager::savedData,
                         &SaveDataManager::savedCollection})
    s->clear();
}

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "gatehold-persist-XXXXXX").string();
    // mkdtemp writes the chosen name over the Xs, so it needs the string's own writable buffer.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    Files::SetDataDir(dir_);
    Files::SetFailBeforeRename(false);
    ResetSaveState();
  }
  void TearDown() override {
    Files::SetFailBeforeRename(false);
    ResetSaveState();
    // With an error_code, a failed cleanup does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The raw file text, bypassing the store.
  std::string Raw(const std::string& name) const {
    std::string text;
    EXPECT_TRUE(Files::ReadPath(Path(name), text)) << name;
    return text;
  }
  void WriteRaw(const std::string& name, const std::string& text) const {
    ASSERT_TRUE(Files::WritePathAtomic(Path(name), text));
  }

  std::string dir_;
};

}  // namespace gh::test
