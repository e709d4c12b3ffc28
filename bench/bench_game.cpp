// One headless frame of the game scene while its zombies chase the player, against the 8.33 ms of
// a 120 FPS frame, and the heap allocations of a steady-state frame (the goal is zero).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "AllocCounter.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "scenes/GameScene.h"
#include "scenes/GameTables.h"

namespace {
using namespace gh;

void Run(benchmark::State& state, int zombies) {
  const auto dir = std::filesystem::temp_directory_path() / "gatehold-bench-game";
  std::filesystem::remove_all(dir);
  Files::SetDataDir(dir.string());
  if (std::string error; !LoadGameTables(&error)) return state.SkipWithError(error.c_str());
  Engine::Reset();
  Input input;
  Engine::AddService(&input);
  SceneManager::Register(200 + zombies, "BenchGame", [zombies](Scene& s) { BuildGameScene(s, zombies); });
  SceneManager::LoadNow(200 + zombies);
  const float dt = 1.0f / 120.0f;
  // The first wave starts at 5 s; by 8 s every zombie is through its first path and chasing.
  for (int i = 0; i < 8 * 120; ++i) Engine::Frame(dt);
  long long before = gh::bench::g_allocations.load();
  long long frames = 0;
  for (auto _ : state) {
    Engine::Frame(dt);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(gh::bench::g_allocations.load() - before) / static_cast<double>(frames);
  state.counters["zombies"] = zombies + 2;
  Engine::Reset();
  std::filesystem::remove_all(dir);
}

void BM_GameFrame(benchmark::State& state) { Run(state, 12); }
void BM_GameFrameStress(benchmark::State& state) { Run(state, 98); }
// Frames are cheap and the chase changes over time: a fixed count keeps runs comparable.
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GameFrameStress)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
