// Headless frames of the game scene against the 8.33 ms of a 120 FPS frame, at 14 to 400 zombies,
// in the two phases of a wave: the chase across the arena, and the crowd gathered at the player.
// Each run reports the mean, p50, p99 and max frame of both phases, and the heap allocations of
// their frames (the goal is zero): every malloc and operator new of any thread, and of those the
// ones through Bullet's and Recast/Detour's own allocators. `allocs_after_start` counts every frame
// from the second on, so the first wave start and the first attacks are in it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "AllocCounter.h"
#include "enemies/Enemy.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "platform/app/CommandLine.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "scenes/GameScene.h"
#include "game/GameLayers.h"
#include "game/GameMode.h"
#include "platform/physics/Collider.h"
#include "scenes/GameTables.h"
#include "scenes/PlayerRig.h"
#include "game/WeaponBehaviour.h"
#include "player/Character.h"

namespace {
using namespace gh;

constexpr float kDt = 1.0f / 120.0f;
constexpr int kFps = 120;

struct Phase {
  std::vector<double> ms;
  long long allocations = 0, bullet = 0, recast = 0;

  void Report(benchmark::State& state, const char* name) {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : sorted) sum += v;
    auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))]; };
    const std::string n(name);
    state.counters[n + "_mean"] = sum / static_cast<double>(sorted.size());
    state.counters[n + "_p50"] = at(0.50);
    state.counters[n + "_p99"] = at(0.99);
    state.counters[n + "_max"] = sorted.back();
    const double frames = static_cast<double>(sorted.size());
    state.counters[n + "_allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters[n + "_bullet_allocs_per_frame"] = static_cast<double>(bullet) / frames;
    state.counters[n + "_recast_allocs_per_frame"] = static_cast<double>(recast) / frames;
  }
};

// Zombies within `radius` of the player, on the ground plane.
int Near(float radius) {
  int n = 0;
  const SceneObject* player = Scene::Current()->Find("Player");
  const Vec3 p = player ? player->transform().position() : Vec3(0);
  for (Enemy* e : MyGameManager::Instance->zombieT) {
    if (!e->object()->activeInHierarchy() || e->dead) continue;
    Vec3 d = e->transform().position() - p;
    d.y = 0;
    if (glm::dot(d, d) < radius * radius) ++n;
  }
  return n;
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
                   Vec3(0, 0.05f, 0), CurrentGameTables()->player, CurrentGameTables()->weapons);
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

// Allocations of every frame after the first, where they happened.
struct RunAllocations {
  long long total = 0;
  int firstFrame = -1, frame = 0;
  void Reset() { *this = RunAllocations{}; }
} g_run;

void Frame() {
  // The player must live through the crowd's attacks: death turns every zombie off.
  if (PlayerGameManager::Instance) PlayerGameManager::Instance->currentHp = 1000000;
  const long long before = gh::bench::g_allocations.load();
  Engine::Frame(kDt);
  const long long n = gh::bench::g_allocations.load() - before;
  if (g_run.frame++ > 0 && n > 0) {
    g_run.total += n;
    if (g_run.firstFrame < 0) g_run.firstFrame = g_run.frame - 1;
  }
}

// `GATEHOLD_PERF_CTL=FIFO GATEHOLD_PERF_PHASE=crowd|chase` with `perf record -D -1
// --control=fifo:FIFO` profiles one phase's frames only.
void PerfControl(const char* phase, const char* command) {
  const char* fifo = std::getenv("GATEHOLD_PERF_CTL");
  const char* want = std::getenv("GATEHOLD_PERF_PHASE");
  if (!fifo || !want || std::strcmp(want, phase) != 0) return;
  if (std::FILE* f = std::fopen(fifo, "w")) {
    std::fputs(command, f);
    std::fclose(f);
  }
}

void Measure(Phase& phase, const char* name, int frames) {
  PerfControl(name, "enable\n");
  phase.ms.clear();
  phase.ms.reserve(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const long long before = gh::bench::g_allocations.load();
    const long long bt = static_cast<long long>(Physics::bulletAllocations()), rc = Navigation::libraryAllocations();
    const auto t0 = std::chrono::steady_clock::now();
    Frame();
    const auto t1 = std::chrono::steady_clock::now();
    phase.allocations += gh::bench::g_allocations.load() - before;
    phase.bullet += static_cast<long long>(Physics::bulletAllocations()) - bt;
    phase.recast += Navigation::libraryAllocations() - rc;
    phase.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  PerfControl(name, "disable\n");
}

// `zombies` counts every zombie of the scene: the ordinary ones and the two bosses.
void BM_Game(benchmark::State& state) {
  const int zombies = static_cast<int>(state.range(0));
  const auto dir = std::filesystem::temp_directory_path() / "gatehold-bench-game";
  Phase chase, crowd;
  int nearAtEnd = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    Files::SetDataDir(dir.string());
    if (std::string error; !LoadGameTables(&error)) return state.SkipWithError(error.c_str());
    // The same spawns, pitches and choices every run, so that runs and builds compare.
    Random::InitState(7);
    Engine::Reset();
    Input input;
    Engine::AddService(&input);
    SceneManager::Register(200 + zombies, "BenchGame", [zombies](Scene& s) { BuildStressGameScene(s, zombies - 2); });
    SceneManager::LoadNow(200 + zombies);
    // Start-up's clip synthesis, not the frames': done now rather than by the idle worker mid-run.
    AudioClips::MakePending();
    g_run.Reset();
    // The first frame starts every component (not counted); clips its starts asked for are made
    // at once too, so the idle worker's start-up work does not land in the counted frames.
    Frame();
    AudioClips::MakePending();
    // The first wave starts at 5 s; by 8 s every zombie is through its first path and chasing.
    for (int i = 1; i < 8 * kFps; ++i) Frame();
    Measure(chase, "chase", 3 * kFps);
    // By 30 s the wave has crossed the arena and stands around the player, attacking.
    for (int i = 11 * kFps; i < 30 * kFps; ++i) Frame();
    Measure(crowd, "crowd", 5 * kFps);
    nearAtEnd = Near(4.0f);
    state.counters["allocs_after_start"] = static_cast<double>(g_run.total);
    state.counters["first_allocating_frame"] = g_run.firstFrame;
    double total = 0;
    for (double v : crowd.ms) total += v;
    state.SetIterationTime(total / 1000.0 / static_cast<double>(crowd.ms.size()));
    Engine::Reset();
    std::filesystem::remove_all(dir);
  }
  chase.Report(state, "chase");
  crowd.Report(state, "crowd");
  state.counters["zombies"] = zombies;
  state.counters["crowd_within_4m"] = nearAtEnd;
}
// The built-in player (--bot) fighting a full wave with the 600 rpm rifle: its aim, the rounds
// it fires (bullets, impacts, blood, ragdolls of the killed) and the zombies' attacks, from the
// wave's start until 30 s. Reports the frame cost, allocations per frame and the held rifle's rpm.
void BM_GameBot(benchmark::State& state) {
  const int zombies = static_cast<int>(state.range(0));
  const auto dir = std::filesystem::temp_directory_path() / "gatehold-bench-bot";
  Phase fight;
  float rpm = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    Files::SetDataDir(dir.string());
    if (std::string error; !LoadGameTables(&error)) return state.SkipWithError(error.c_str());
    AppOptions options;
    options.bot = true;
    options.headless = true;
    SetCurrentAppOptions(options);
    Random::InitState(7);
    Engine::Reset();
    Input input;
    Engine::AddService(&input);
    SceneManager::Register(600 + zombies, "BenchBot", [zombies](Scene& s) { BuildStressGameScene(s, zombies - 2); });
    SceneManager::LoadNow(600 + zombies);
    AudioClips::MakePending();
    g_run.Reset();
    // Into the wave (it starts at 5 s), the first rounds fired: the pools and states are warm.
    for (int i = 0; i < 8 * kFps; ++i) Frame();
    Measure(fight, "fight", 22 * kFps);
    if (auto* c = Scene::Current()->FindFirst<Character>(); c && c->equippedWeapon)
      rpm = c->equippedWeapon->GetRateOfFire();
    double total = 0;
    for (double v : fight.ms) total += v;
    state.SetIterationTime(total / 1000.0 / static_cast<double>(fight.ms.size()));
    Engine::Reset();
    SetCurrentAppOptions(AppOptions{});
    std::filesystem::remove_all(dir);
  }
  fight.Report(state, "fight");
  state.counters["zombies"] = zombies;
  state.counters["rpm"] = rpm;
}
BENCHMARK(BM_GameBot)->Arg(14)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One run per count: a run is a whole wave, 35 s of game time. The time column is the crowd's mean frame.
BENCHMARK(BM_Game)->Arg(14)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMicrosecond)->Iterations(2400);

}  // namespace

BENCHMARK_MAIN();
