#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Sequence.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"

namespace gh {
namespace {
std::vector<EngineService*>& Services() {
  // Never destroyed: services that are statics themselves leave the list during exit.
  static auto* s = new std::vector<EngineService*>();
  return *s;
}
bool g_quit = false;
bool g_appPaused = false;
FramePhaseHook g_phaseHook = nullptr;
inline void Phase(FramePhase p, bool begin) {
  if (g_phaseHook) g_phaseHook(p, begin);
}
}  // namespace

void Engine::SetPhaseHook(FramePhaseHook hook) { g_phaseHook = hook; }

EngineService::~EngineService() { Engine::RemoveService(this); }

void Engine::AddService(EngineService* s) {
  if (std::find(Services().begin(), Services().end(), s) == Services().end()) Services().push_back(s);
}
void Engine::RemoveService(EngineService* s) {
  Services().erase(std::remove(Services().begin(), Services().end(), s), Services().end());
}
const EngineServices& Engine::services() {
  static const EngineServices table;
  return table;
}
const std::vector<EngineService*>& EngineServices::all() const { return Services(); }
void Engine::RequestQuit() { g_quit = true; }
bool Engine::quitRequested() { return g_quit; }

// The frame order. Everything that happens in a frame happens here, in this order:
//  1. time advances; engine services read input (devices, input script, console lines)
//  2. OnStart of components enabled since the last frame
//  3. the physics steps owed by scaled time, 0.02 s each: OnFixedUpdate, then the scene
//     services' step (physics world, trigger and contact reports)
//  4. scene services' pre-update (UI pointer, physics interpolation)
//  5. OnUpdate
//  6. timed sequences resume
//  7. scene services' post-update: navigation agents move with what OnUpdate and the
//     sequences decided this frame (a speed of 0 set in OnUpdate holds the agent this frame)
//  8. tweens advance
//  9. scene services animate (state machines, animation events, state hooks, look-at)
// 10. OnLateUpdate
// 11. destroys requested this frame; a requested scene load swaps here
// 12. scene services' end of frame, then engine services' end of frame (sound, drawing)
void Engine::Frame(float udt) {
  Time::Driver::BeginFrame(udt);
  for (std::size_t i = 0; i < Services().size(); ++i) Services()[i]->OnBeginFrame();

  Scene* scene = SceneManager::current() ? SceneManager::current() : Scene::Current();
  if (scene) {
    scene->RunStarts();

    float& acc = Time::Driver::fixedAccumulator();
    const float step = Time::kFixedStep;
    for (int n = 0; acc >= step - 1e-6f; ++n) {
      if (n == Time::maxFixedStepsPerFrame()) {
        acc = 0;  // the rest is dropped: a frame never owes more than a third of a second
        break;
      }
      acc -= step;
      Time::Driver::BeginFixedStep();
      scene->RunFixedUpdate();
      Phase(FramePhase::Physics, true);
      for (std::size_t i = 0; i < scene->services().size(); ++i) scene->services()[i]->OnFixedStep(step);
      Phase(FramePhase::Physics, false);
      Time::Driver::EndFixedStep();
    }

    const float dt = Time::deltaTime();
    for (std::size_t i = 0; i < scene->services().size(); ++i) scene->services()[i]->OnPreUpdate(dt);
    scene->RunUpdate();
    scene->sequences().Resume();
    Phase(FramePhase::Navigation, true);
    for (std::size_t i = 0; i < scene->services().size(); ++i) scene->services()[i]->OnPostUpdate(dt);
    Phase(FramePhase::Navigation, false);
    scene->tweens().Advance(dt, Time::unscaledDeltaTime());
    for (std::size_t i = 0; i < scene->services().size(); ++i) scene->services()[i]->OnAnimate(dt);
    scene->RunLateUpdate();
    scene->FlushDestroys();
  }
  SceneManager::ProcessPendingLoads();
  if (Scene* s = Scene::Current())
    for (std::size_t i = 0; i < s->services().size(); ++i) s->services()[i]->OnEndFrame();
  for (std::size_t i = 0; i < Services().size(); ++i) Services()[i]->OnEndFrame();
}

void Engine::Shutdown() {
  if (Scene* s = SceneManager::current()) s->SendAppQuit();
  SceneManager::Unload();
  for (std::size_t i = 0; i < Services().size(); ++i) Services()[i]->OnAppQuit();
}

void Engine::SendAppPause(bool paused) {
  if (paused == g_appPaused) return;  // focus loss and minimising both arrive
  g_appPaused = paused;
  Trace::Emit(TraceEvents::AppPause, {{"paused", paused}});
  for (std::size_t i = 0; i < Services().size(); ++i) Services()[i]->OnAppPause(paused);
  if (Scene* s = SceneManager::current() ? SceneManager::current() : Scene::Current()) s->SendAppPause(paused);
  for (std::size_t i = 0; i < Services().size(); ++i) Services()[i]->OnAfterAppPause(paused);
}

bool Engine::appPaused() { return g_appPaused; }

void Engine::Reset() {
  SceneManager::Unload();
  Services().clear();
  Time::Driver::Reset();
  g_quit = false;
  g_appPaused = false;
  g_phaseHook = nullptr;
}

}  // namespace gh
