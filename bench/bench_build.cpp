// The navmesh rebuild that ends a build phase in the arena as shipped: blocks claimed and set
// down across the zombies' way in, the unclaimed ones removed, then the builder's rebuild of the
// changed tiles on one thread. Only the rebuild is timed; each iteration loads a fresh arena.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "defences/BuilderController.h"
#include "flow/LevelManager.h"
#include "platform/core/Console.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/Navigation.h"
#include "scenes/GameScene.h"
#include "scenes/GameTables.h"

namespace gh {
namespace {

// Where the blocks go: a wall across the way in, then more along it.
struct Placement {
  const char* block;
  float x, z;
};
constexpr Placement kPlacements[] = {{"Plate0", -1.2f, 30}, {"Plate1", 1.2f, 30}, {"Barrier0", -5, 24},
                                     {"Barrier1", 5, 24},   {"Plate2", 0, 20}};

// Second argument 1: the blocks are baked into the navmesh from the start, so the unclaimed
// ones leave holes to fill again when they go (what the arena avoids by adding the blocks'
// layer at the phase's end).
void BM_BuildPhaseEndRebuild(benchmark::State& state) {
  const int moved = static_cast<int>(state.range(0));
  const bool blocksBakedFromStart = state.range(1) != 0;
  const auto dir = std::filesystem::temp_directory_path() / "gatehold-bench-build";
  std::filesystem::remove_all(dir);
  Files::SetDataDir(dir.string());
  if (std::string error; !LoadGameTables(&error)) return state.SkipWithError(error.c_str());
  double tiles = 0, tilesBuilt = 0;
  long long iterations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Engine::Reset();
    Input input;
    Engine::AddService(&input);
    SceneManager::Register(700, "BenchBuild", [](Scene& s) { BuildGameScene(s); });
    Scene& s = SceneManager::LoadNow(700);
    auto* surface = s.FindFirst<NavMeshSurface>(true);
    auto* builder = s.FindFirst<BuilderController>(true);
    auto* level = s.FindFirst<LevelManager>(true);
    if (!surface || !builder || !level) return state.SkipWithError("the arena has no builder");
    surface->settings.buildThreads = 1;
    if (blocksBakedFromStart) surface->layerMask |= builder->blockLayers;
    Engine::Frame(1.0f / 60.0f);  // the arena's navmesh, from the bake cache after the first run
    for (int i = 0; i < moved; ++i) {
      const Placement& p = kPlacements[i];
      if (!Console::Execute("place_block " + std::string(p.block) + " " + std::to_string(p.x) + " " + std::to_string(p.z)))
        return state.SkipWithError("a block could not be placed");
    }
    level->DisableAllUnusedBuildBlocks();
    state.ResumeTiming();
    builder->BakeNavmeshSurface();
    state.PauseTiming();
    tiles = s.navigation().lastBuild().tiles;
    tilesBuilt += s.navigation().lastBuild().tilesBuilt;
    ++iterations;
    Engine::Reset();
    state.ResumeTiming();
  }
  state.counters["blocks"] = moved;
  state.counters["baked_from_start"] = blocksBakedFromStart;
  state.counters["tiles"] = tiles;
  state.counters["tiles_built"] = iterations ? tilesBuilt / static_cast<double>(iterations) : 0;
}
BENCHMARK(BM_BuildPhaseEndRebuild)->Args({2, 0})->Args({5, 0})->Args({2, 1})->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace
}  // namespace gh

BENCHMARK_MAIN();
