// One engine frame with 2,000 updating components, 500 live tweens and 500 waiting sequences,
// and the heap allocations of a steady-state frame (the goal is zero).
#include <benchmark/benchmark.h>

#include "AllocCounter.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Sequence.h"
#include "platform/core/Time.h"
#include "platform/core/Tween.h"

namespace {
using namespace gh;

class Mover : public Component {
 public:
  float speed = 1.0f;
  void OnUpdate() override { transform().SetLocalPosition(transform().localPosition() + Vec3(0, 0, speed * Time::deltaTime())); }
};

class Sleeper : public Component {
 public:
  void OnStart() override { StartSequence(Sleep()); }

 private:
  Sequence Sleep() {
    // 3600 s is 432,000 frames of 1/120 s, so in a run of ordinary length the frames pay for
    // waiting sequences, not resumed ones; the loop keeps a sequence alive even if a wait ends.
    for (;;) co_await Wait(3600.0f);
  }
};

void BuildScene(Scene& s) {
  // Speeds run from 0 to 1.999 units per second; the mover at 0 still writes its position every
  // frame.
  for (int i = 0; i < 2000; ++i) s.CreateObject("Mover")->AddComponent<Mover>()->speed = 0.001f * static_cast<float>(i);
  for (int i = 0; i < 500; ++i) s.CreateObject("Sleeper")->AddComponent<Sleeper>();
  SceneObject* holder = s.CreateObject("Tweens");
  for (int i = 0; i < 500; ++i) {
    Transform* t = &holder->transform();
    // Durations of 1000 to 1499 s put the first turns on different frames. The callback keeps its
    // value from being optimised away but leaves the transform alone, so no transform write is
    // timed with the tween.
    s.tweens().Float(0, 1, 1000.0f + static_cast<float>(i), [t](float v) { (void)t; benchmark::DoNotOptimize(v); })
        .SetLoops(-1, LoopType::Yoyo)
        .SetTarget(t);
  }
}

void BM_Frame(benchmark::State& state) {
  Engine::Reset();
  SceneManager::Register(100, "Bench", BuildScene);
  SceneManager::LoadNow(100);
  for (int i = 0; i < 10; ++i) Engine::Frame(1.0f / 120.0f);  // warm up: starts, first waits
  long long before = gh::bench::g_allocations.load();
  long long frames = 0;
  for (auto _ : state) {
    Engine::Frame(1.0f / 120.0f);
    ++frames;
  }
  // Taken before the counters below are filled, because inserting them allocates too.
  long long allocs = gh::bench::g_allocations.load() - before;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["components"] = 2000;
  // Read from the live scene, so it must come before the final reset.
  state.counters["tweens"] = SceneManager::current()->tweens().ActiveCount();
  state.counters["sequences"] = static_cast<double>(SceneManager::current()->sequences().runningCount());
  Engine::Reset();
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
