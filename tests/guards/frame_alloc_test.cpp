// A steady-state frame of the arena takes nothing from the heap: every pool is filled when the
// scene starts. Counted by replacing the global allocation operators in this binary, so it also
// runs in the optimised build without sanitizers (scripts/test runs it there too).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "game/WeaponBehaviour.h"
#include "player/Character.h"
#include "platform/app/CommandLine.h"
#include "scenes/GameScene.h"

namespace {
// Only the frame's own thread is counted: the clip synthesis worker may still be filling clips
// in the background, which is start-up work, not the frame's.
thread_local bool g_counting = false;
std::atomic<long long> g_allocations{0};
void* Allocate(std::size_t n) {
  if (g_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* AllocateAligned(std::size_t n, std::align_val_t a) {
  if (g_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
  const auto align = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(align, (n + align - 1) & ~(align - 1))) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace gh::test {
void SetAllocationCounting(bool on) { g_counting = on; }
long long AllocationCount() { return g_allocations.load(); }
void ResetAllocationCount() { g_allocations = 0; }

namespace {

struct WaveCase {
  const char* name;
  int zombies;  // a stress arena's wave zombies; 0: the designed arena
  bool firing;  // the player holds the trigger toward the wave, releases, reloads, again
  // Heap allocations allowed from 4 s to 8 s (the first wave start, the zombies' first
  // activation, the save at the wave start, the first attacks); -1: not bounded.
  long long firstWaveBound;
};

class FrameAllocations : public ::testing::TestWithParam<WaveCase> {};

// The first wave starts at 5 s; by 8 s every zombie is through its first path and chasing, and
// the next seconds are the chase, the attacks and the player's health going down.
TEST_P(FrameAllocations, AChasingWaveFrameAllocatesNothing) {
  const WaveCase c = GetParam();
  // One folder a case: ctest runs the cases side by side, and two sharing one would delete each
  // other's saves mid-run (a failed save logs, which allocates).
  const auto dir = std::filesystem::temp_directory_path() / ("gatehold-frame-guard-" + std::string(c.name));
  std::filesystem::remove_all(dir);
  Files::SetDataDir(dir.string());
  Engine::Reset();
  {
    Input input;
    Engine::AddService(&input);
    // The first wave at 5 s: the designed arena without its build phase.
    AppOptions options = CurrentAppOptions();
    options.skipBuild = true;
    SetCurrentAppOptions(options);
    const int index = 300 + c.zombies;
    SceneManager::Register(index, "FrameGuard", [n = c.zombies](Scene& s) {
      if (n > 0)
        BuildStressGameScene(s, n);
      else
        BuildGameScene(s);
    });
    g_counting = true;
    SceneManager::LoadNow(index);
    g_counting = false;
    ASSERT_GT(g_allocations.load(), 1000) << "the counter sees the scene being built";
    const float dt = 1.0f / 120.0f;
    // Bursts of 2.5 s with a reload between: shots, bullets, hits, decals, casings, kills.
    auto trigger = [&input, firing = c.firing](int frame) {
      if (!firing) return;
      const int f = frame % 480;
      if (f == 0) input.MouseButton(0, true);
      if (f == 300) input.MouseButton(0, false);
      if (f == 310) input.KeyByName("r", true);
      if (f == 312) input.KeyByName("r", false);
    };
    int frame = 0;
    // The first frames start every component of the scene. The wave starts at 5 s: the pooled
    // zombies' first activation, their bodies joining the physics world and their first paths.
    for (int i = 0; i < 4 * 120; ++i, ++frame) {
      trigger(frame);
      Engine::Frame(dt);
    }
    // The sound clips are made in the background at idle priority; on a busy machine a first use
    // would make one on the frame thread. That is start-up work, not a frame's.
    AudioClips::MakePending();
    g_allocations = 0;
    g_counting = true;
    for (int i = 4 * 120; i < 8 * 120; ++i, ++frame) {
      trigger(frame);
      Engine::Frame(dt);
    }
    g_counting = false;
    if (c.firstWaveBound >= 0) {
      EXPECT_LE(g_allocations.load(), c.firstWaveBound) << "heap allocations from 4 s to 8 s: the first wave start";
    }
    RecordProperty("first_wave_allocations", std::to_string(g_allocations.load()));
    const Character* player = SceneManager::current()->FindFirst<Character>();
    ASSERT_NE(player, nullptr);
    int leastAmmo = 1 << 30;
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 4 * 120; ++i, ++frame) {
      trigger(frame);
      Engine::Frame(dt);
      if (player->equippedWeapon) leastAmmo = std::min(leastAmmo, player->equippedWeapon->GetAmmunitionCurrent());
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0) << "heap allocations in 480 steady-state frames";
    if (c.firing) {
      EXPECT_LT(leastAmmo, 10) << "the bursts were fired";
    }
    Engine::Reset();
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Waves, FrameAllocations,
                         ::testing::Values(WaveCase{"FirstWave", 0, false, 0},
                                           WaveCase{"FirstWaveUnderFire", 0, true, 0}
#ifndef GATEHOLD_SANITIZED
                                           , WaveCase{"Crowd", 98, false, 0}  // too slow under the sanitizers
#endif
                                           ),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

}  // namespace
}  // namespace gh::test
