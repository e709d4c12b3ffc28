// The sound service's frame with a full house: every playing slot taken by looping groans of a
// wave walking around the listener, so the falloff, the ranking for the real voices, the trading
// of voices and the ducking all run each frame; and the heap allocations of that frame (goal: 0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "AllocCounter.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

namespace {
using namespace gh;

// Circles the listener, in and out of earshot.
class Walker : public Component {
 public:
  float phase = 0;
  void OnUpdate() override {
    phase += Time::deltaTime() * 0.5f;
    const float r = 14 + 12 * std::sin(phase * 0.7f);
    transform().SetPosition({r * std::cos(phase), 0, r * std::sin(phase)});
  }
};

void BuildScene(Scene& s) {
  s.CreateObject("Main Camera")->AddComponent<AudioListener>();
  for (int i = 0; i < Audio::kMaxPlaying; ++i) {
    SceneObject* o = s.CreateObject("Zombie");
    o->AddComponent<Walker>()->phase = 0.37f * static_cast<float>(i);
    auto* src = o->AddComponent<AudioSource>();
    src->SetSpatialBlend(1);
    src->SetClip(AudioClips::Get(i % 2 ? "heartbeat" : "ambience_wind"));  // loops of the platform's own
    src->SetLoop(true);
    src->playOnAwake = true;
  }
}

void BM_AudioFrame(benchmark::State& state) {
  Engine::Reset();
  Engine::services().audio().SetDevice(nullptr);
  SceneManager::Register(100, "AudioBench", BuildScene);
  SceneManager::LoadNow(100);
  for (int i = 0; i < 10; ++i) Engine::Frame(1.0f / 60.0f);
  if (Engine::services().audio().playingVoices() != Audio::kMaxPlaying) state.SkipWithError("the wave is not groaning");
  long long before = gh::bench::g_allocations.load();
  long long frames = 0;
  for (auto _ : state) {
    Engine::Frame(1.0f / 60.0f);
    ++frames;
  }
  long long allocs = gh::bench::g_allocations.load() - before;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["playing"] = Engine::services().audio().playingVoices();
  state.counters["real"] = Engine::services().audio().realVoices();
  state.counters["master"] = Engine::services().audio().masterGain();
  Engine::Reset();
}
BENCHMARK(BM_AudioFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
