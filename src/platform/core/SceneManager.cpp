/*
 * Keeps a table of scene builders, the one current scene and at most one pending load. LoadScene
 * and LoadSceneAsync just record a request; ProcessPendingLoads later carries it out through
 * LoadNow, which unloads the old scene, builds the new one and wakes it. A newer valid request
 * replaces the one still waiting.
 */
#include "platform/core/SceneManager.h"

#include <map>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"

namespace gh {
namespace {
struct Entry {
  std::string name;
  SceneManager::Builder build;
};
std::map<int, Entry>& Registry() {
  static std::map<int, Entry> r;
  return r;
}
std::unique_ptr<Scene>& Current() {
  static std::unique_ptr<Scene> s;
  return s;
}
struct Pending {
  int index = -1;
  AsyncOperation* op = nullptr;
  int framesLeft = 0;
};
Pending g_pending;
// A deque, because adding at the back or removing at the front leaves pointers to the other
// operations valid, and callers hold such pointers.
std::deque<AsyncOperation>& Ops() {
  static std::deque<AsyncOperation> o;
  return o;
}

// An unknown index leaves an earlier request in place. A superseded operation is marked done so
// that a sequence polling it does not wait forever; isDone therefore does not prove that its scene
// was loaded.
bool Request(int index, AsyncOperation* op) {
  if (!SceneManager::Exists(index)) {
    Log::Error("Scene " + std::to_string(index) + " is not in the build");
    return false;
  }
  if (g_pending.op && g_pending.op != op) g_pending.op->isDone = true;  // superseded
  g_pending = {index, op, op ? 1 : 0};
  return true;
}
}  // namespace

void SceneManager::Register(int index, std::string name, Builder build) {
  Registry()[index] = Entry{std::move(name), std::move(build)};
}
bool SceneManager::Exists(int index) { return Registry().count(index) != 0; }
bool SceneManager::Exists(std::string_view name) { return IndexOf(name) >= 0; }
int SceneManager::IndexOf(std::string_view name) {
  // The map is ordered by index, so of two scenes with one name the lower index wins.
  for (auto& [i, e] : Registry())
    if (e.name == name) return i;
  return -1;
}
std::vector<std::pair<int, std::string>> SceneManager::List() {
  std::vector<std::pair<int, std::string>> out;
  for (auto& [i, e] : Registry()) out.emplace_back(i, e.name);
  return out;
}
void SceneManager::ClearRegistry() { Registry().clear(); }

bool SceneManager::LoadScene(int index) { return Request(index, nullptr); }
bool SceneManager::LoadScene(std::string_view name) {
  int i = IndexOf(name);
  if (i < 0) {
    Log::Error("Scene '" + std::string(name) + "' is not in the build");
    return false;
  }
  return Request(i, nullptr);
}

AsyncOperation* SceneManager::LoadSceneAsync(int index) {
  Ops().emplace_back();
  AsyncOperation* op = &Ops().back();
  if (!Request(index, op)) {
    op->isDone = true;
  }
  return op;
}

AsyncOperation* SceneManager::LoadSceneAsync(std::string_view name) {
  int i = IndexOf(name);
  if (i < 0) {
    Log::Error("Scene '" + std::string(name) + "' is not in the build");
    Ops().emplace_back();
    Ops().back().isDone = true;
    return &Ops().back();
  }
  return LoadSceneAsync(i);
}

Scene* SceneManager::current() { return Current().get(); }

// Services are told while the scene still exists. During its destruction current() is already
// null, but Scene::Current() still gives the scene to its hooks.
void SceneManager::Unload() {
  if (!Current()) return;
  for (EngineService* s : Engine::services().all()) s->OnSceneUnloading(*Current());
  Current().reset();
  Scene::SetCurrent(nullptr);
}

Scene& SceneManager::LoadNow(int index) {
  Unload();
  auto it = Registry().find(index);
  const std::string name = it != Registry().end() ? it->second.name : "Untitled";
  Current() = std::make_unique<Scene>(index, name);
  Scene& s = *Current();
  Scene::SetCurrent(&s);
  // Holds back OnCreate and OnEnable until Awaken, so the builder can finish setting fields. An
  // index without an entry gives an empty scene.
  s.BeginBuild();
  if (it != Registry().end() && it->second.build) it->second.build(s);
  s.Awaken();
  Time::Driver::OnSceneLoaded();
  for (EngineService* svc : Engine::services().all()) svc->OnSceneLoaded(s);
  Trace::Emit(TraceEvents::SceneLoaded, {{"index", index}, {"name", name}});
  return s;
}

// A plain load swaps on the first call. A background load has framesLeft 1: the first call sets
// progress to 0.9, the second swaps.
void SceneManager::ProcessPendingLoads() {
  if (g_pending.index < 0) return;
  if (g_pending.framesLeft > 0) {
    // Background loads report progress for a frame before they swap.
    g_pending.framesLeft--;
    if (g_pending.op) g_pending.op->progress = 0.9f;
    return;
  }
  Pending p = g_pending;
  // Cleared before LoadNow, so a load requested while the new scene is built or woken is kept for
  // a later call.
  g_pending = {};
  LoadNow(p.index);
  if (p.op) {
    p.op->progress = 1.0f;
    p.op->isDone = true;
  }
  // Drops the oldest operation, which ends the life of the pointer its caller was given.
  if (Ops().size() > 64) Ops().pop_front();
}

}  // namespace gh
