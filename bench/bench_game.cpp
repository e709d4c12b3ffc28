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
#include "game/GameLayers.h"
#include "game/GameMode.h"
#include "platform/physics/Collider.h"
#include "scenes/GameTables.h"
#include "scenes/PlayerRig.h"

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

// The player alone on the arena floor, walking a circle, running, looking, firing, reloading and
// changing weapons by input, so the character, movement and look run every path they have.
void BM_PlayerFrame(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "gatehold-bench-player";
  std::filesystem::remove_all(dir);
  Files::SetDataDir(dir.string());
  Files::SetConfigDir((dir / "config").string());
  if (std::string error; !LoadGameTables(&error)) return state.SkipWithError(error.c_str());
  Engine::Reset();
  Input input;
  Engine::AddService(&input);
  SceneManager::Register(300, "BenchPlayer", [](Scene& s) {
    GameLayer::NameAll();
    SceneObject* floor = s.CreateObject("Floor");
    floor->layer = GameLayer::Ground;
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->SetSize(Vec3(400, 1, 400));
    GameMode::Of(s).touchControlls = false;
    BuildPlayerRig(s, {GameLayer::Player, Layers::Bit(GameLayer::Ground), Layers::Bit(GameLayer::Obstacle)},
                   Vec3(0, 0.05f, 0), CurrentGameTables()->player);
  });
  SceneManager::LoadNow(300);
  const float dt = 1.0f / 120.0f;
  long long frame = 0;
  auto drive = [&input, &frame] {
    const long long f = frame++;
    if (f % 240 == 0) input.KeyByName("w", true);
    if (f % 240 == 60) input.KeyByName("left shift", true);
    if (f % 240 == 150) input.KeyByName("left shift", false);
    if (f % 480 == 170) input.KeyByName("space", true);
    if (f % 480 == 172) input.KeyByName("space", false);
    if (f % 600 == 10) input.MouseButton(0, true);
    if (f % 600 == 400) input.MouseButton(0, false);
    if (f % 600 == 420) input.KeyByName("r", true);
    if (f % 600 == 422) input.KeyByName("r", false);
    if (f % 1200 == 1000) input.Wheel(Vec2(0, 1));
    if (f % 900 == 300) input.KeyByName("c", true);
    if (f % 900 == 302) input.KeyByName("c", false);
    if (f % 900 == 600) input.KeyByName("c", true);
    if (f % 900 == 602) input.KeyByName("c", false);
    input.MouseMoveBy(Vec2(3, f % 200 < 100 ? 1.0f : -1.0f));
  };
  // A first lap through every path: sequences, animator states and trace lines are warm.
  for (int i = 0; i < 2400; ++i) {
    drive();
    Engine::Frame(dt);
  }
  long long before = gh::bench::g_allocations.load();
  long long frames = 0;
  for (auto _ : state) {
    drive();
    Engine::Frame(dt);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(gh::bench::g_allocations.load() - before) / static_cast<double>(frames);
  Engine::Reset();
  std::filesystem::remove_all(dir);
}

void BM_GameFrame(benchmark::State& state) { Run(state, 12); }
void BM_GameFrameStress(benchmark::State& state) { Run(state, 98); }
// Frames are cheap and the chase changes over time: a fixed count keeps runs comparable.
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMicrosecond)->Iterations(2400);
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GameFrameStress)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
