// The boss phase's frames take nothing from the heap either, once each of its attacks has run
// once: beams, their hit volumes, the ground probes, the meteors and the crystals' pulse.
// (The allocation counter is the one frame_alloc_test.cpp installs for this binary.)
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "boss/BossAnimation.h"
#include "flow/MyGameManager.h"
#include "platform/app/CommandLine.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Console.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "scenes/GameScene.h"

namespace gh::test {
// Counting switch and count of frame_alloc_test.cpp.
void SetAllocationCounting(bool on);
long long AllocationCount();
void ResetAllocationCount();

namespace {

TEST(BossFrameAllocations, AnAttackCycleFrameAllocatesNothing) {
  const auto dir = std::filesystem::temp_directory_path() / "gatehold-boss-frame-guard";
  std::filesystem::remove_all(dir);
  Files::SetDataDir(dir.string());
  Engine::Reset();
  {
    Input input;
    Engine::AddService(&input);
    AppOptions options = CurrentAppOptions();
    options.skipBuild = true;
    SetCurrentAppOptions(options);
    SceneManager::Register(399, "BossGuard", [](Scene& s) { BuildGameScene(s); });
    SceneManager::LoadNow(399);
    const float dt = 1.0f / 120.0f;
    auto run = [&](float seconds) {
      for (int i = 0; i < static_cast<int>(seconds * 120); ++i) Engine::Frame(dt);
    };
    run(1);
    ASSERT_TRUE(Console::Execute("god on"));
    ASSERT_TRUE(Console::Execute("wake_boss"));
    BossAnimation* boss = MyGameManager::Instance ? MyGameManager::Instance->BioMutant : nullptr;
    ASSERT_NE(boss, nullptr);
    run(18);
    ASSERT_TRUE(boss->briefingShown());
    ASSERT_TRUE(Console::Execute("continue"));
    // Until every attack has run once (a cycle is 4 s of wind-up and 5 to 14 s of attack).
    std::set<int> seen;
    for (int i = 0; i < 400 * 120 && seen.size() < 5; ++i) {
      Engine::Frame(dt);
      if (boss->attackType > 0) seen.insert(boss->attackType);
    }
    ASSERT_EQ(seen.size(), 5u);
    run(15);  // the last one to its end
    AudioClips::MakePending();
    ResetAllocationCount();
    SetAllocationCounting(true);
    run(40);
    SetAllocationCounting(false);
    EXPECT_EQ(AllocationCount(), 0) << "heap allocations in 40 s of attack cycles";
    Engine::Reset();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gh::test
