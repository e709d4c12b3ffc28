// One physics step of the game's worst case: 30 ragdolls of 11 bodies falling onto the arena
// floor, plus the 100 ray casts of a frame's shots and probes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Ragdoll.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"

namespace {

using namespace gh;

struct Arena {
  std::vector<test::Ragdoll> ragdolls;
  std::vector<std::vector<std::pair<Vec3, Quat>>> rest;  // start pose of every bone
  Physics* physics = nullptr;

  Arena() {
    Engine::Reset();
    Physics::ResetSettings();
    Scene& s = SceneManager::LoadNow(-1);
    SceneObject* floor = s.CreateObject("Floor");
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->SetSize(Vec3(100, 1, 100));
    for (int i = 0; i < 30; ++i) {
      const Vec3 at((i % 6) * 2.5f - 6.25f, 1.6f + (i % 3) * 0.7f, (i / 6) * 2.5f - 5.0f);
      std::string prefix = "z";
      prefix += std::to_string(i);
      prefix += '_';
      ragdolls.push_back(test::MakeRagdoll(s, at, prefix));
      rest.emplace_back();
      for (Rigidbody* rb : ragdolls.back().bodies)
        rest.back().push_back({rb->transform().position(), rb->transform().rotation()});
    }
    physics = &s.physics();
    Reset();
  }
  ~Arena() { Engine::Reset(); }

  // Back to the start pose, standing, with a nudge so that each one tips over differently.
  void Reset() {
    for (std::size_t r = 0; r < ragdolls.size(); ++r) {
      auto& bodies = ragdolls[r].bodies;
      for (std::size_t b = 0; b < bodies.size(); ++b) {
        bodies[b]->transform().SetPositionAndRotation(rest[r][b].first, rest[r][b].second);
        bodies[b]->SetVelocity(Vec3(0));
        bodies[b]->SetAngularVelocity(Vec3(0));
      }
      bodies[1]->SetVelocity(Vec3(std::sin(r * 1.7f), 0, std::cos(r * 1.3f)) * 1.5f);
    }
    physics->Simulate(Time::kFixedStep);
  }

  int Rays(int n, int frame) {
    int hits = 0;
    RaycastHit hit;
    for (int i = 0; i < n; ++i) {
      const float a = (i * 37 + frame * 11) % 360 * kDeg2Rad;
      const Vec3 origin(std::cos(a) * 20.0f, 1.2f, std::sin(a) * 20.0f);
      const Vec3 target((i % 10) * 1.5f - 7.0f, 0.4f, (i / 10) * 1.2f - 6.0f);
      hits += physics->Raycast(origin, target - origin, hit, 500.0f) ? 1 : 0;
    }
    return hits;
  }
};

// Steps measured over the first 1.5 s of the fall (the impacts), then the ragdolls stand again.
constexpr int kFallSteps = 75;

void BM_StepThirtyFallingRagdollsAndHundredRays(benchmark::State& state) {
  Arena arena;
  int step = 0, hits = 0;
  for (auto _ : state) {
    arena.physics->Simulate(Time::kFixedStep);
    hits += arena.Rays(100, step);
    if (++step % kFallSteps == 0) {
      state.PauseTiming();
      arena.Reset();
      state.ResumeTiming();
    }
  }
  state.counters["bodies"] = 330;
  state.counters["ray_hits_per_step"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StepThirtyFallingRagdollsAndHundredRays)->Unit(benchmark::kMicrosecond);

void BM_StepThirtyFallingRagdolls(benchmark::State& state) {
  Arena arena;
  int step = 0;
  for (auto _ : state) {
    arena.physics->Simulate(Time::kFixedStep);
    if (++step % kFallSteps == 0) {
      state.PauseTiming();
      arena.Reset();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_StepThirtyFallingRagdolls)->Unit(benchmark::kMicrosecond);

void BM_HundredRays(benchmark::State& state) {
  Arena arena;
  for (int i = 0; i < 40; ++i) arena.physics->Simulate(Time::kFixedStep);
  int frame = 0;
  for (auto _ : state) benchmark::DoNotOptimize(arena.Rays(100, frame++));
}
BENCHMARK(BM_HundredRays)->Unit(benchmark::kMicrosecond);

void BM_StepThirtySettledRagdolls(benchmark::State& state) {
  Arena arena;
  for (int i = 0; i < 500; ++i) arena.physics->Simulate(Time::kFixedStep);
  for (auto _ : state) arena.physics->Simulate(Time::kFixedStep);
}
BENCHMARK(BM_StepThirtySettledRagdolls)->Unit(benchmark::kMicrosecond);

// The usual wave: every zombie alive, its bones kinematic and moved by its animation each step.
void BM_StepThirtyAnimatedRagdolls(benchmark::State& state) {
  Arena arena;
  for (auto& r : arena.ragdolls)
    for (Rigidbody* rb : r.bodies) rb->SetKinematic(true);
  arena.physics->Simulate(Time::kFixedStep);
  int step = 0;
  for (auto _ : state) {
    const float swing = std::sin(step++ * 0.2f) * 20.0f;
    for (auto& r : arena.ragdolls) {
      r.root->transform().SetPosition(r.root->transform().position() + Vec3(0, 0, 0.02f));
      for (std::size_t b = 1; b < r.bodies.size(); ++b) r.bodies[b]->transform().SetLocalEulerAngles(Vec3(swing, 0, 0));
    }
    arena.physics->Simulate(Time::kFixedStep);
  }
}
BENCHMARK(BM_StepThirtyAnimatedRagdolls)->Unit(benchmark::kMicrosecond);

}  // namespace
