#pragma once
// A scene: its objects in stable storage, its per-scene services (physics world, navmesh,
// tweens, timed sequences...) and the per-frame hook lists.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace gh {

class Sequencer;
class Tweens;
class Physics;
class Navigation;
class UI;
class RenderWorld;

// A per-scene service. One owner per service; components hold thin handles onto it.
// The frame loop calls these at their place in the frame (see Engine.cpp).
class SceneService {
 public:
  virtual ~SceneService() = default;
  virtual void OnFixedStep(float /*dt*/) {}  // each physics step, after OnFixedUpdate
  virtual void OnPreUpdate(float /*dt*/) {}  // after the physics steps, before OnUpdate
  // After OnUpdate and timed sequences, before tweens: navigation agents move here, with the
  // speeds and destinations this frame's scripts set.
  virtual void OnPostUpdate(float /*dt*/) {}
  virtual void OnAnimate(float /*dt*/) {}    // after tweens, before OnLateUpdate
  virtual void OnEndFrame() {}               // after destroys, before the frame is drawn
  // The builder is done and nothing has woken yet: size storage for what the scene holds
  // (pooled objects enable their parts mid-play).
  virtual void OnSceneBuilt() {}
};

namespace detail {
struct SceneAccess;
int NextServiceTypeId();
template <class S>
int ServiceTypeId() {
  static const int id = NextServiceTypeId();
  return id;
}
// The platform's own scene services say so (kPlatformService); they have named accessors.
template <class S>
concept PlatformService = requires { requires S::kPlatformService; };
}  // namespace detail

class Scene {
 public:
  explicit Scene(int buildIndex = -1, std::string name = "Untitled");
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  // Disables and destroys every object, then the services.
  ~Scene();

  // The scene the frame loop is running: set by the scene manager (or a test driving a scene
  // by hand). Constructing a scene leaves it alone, so a preview scene redirects nothing.
  static Scene* Current();
  static void SetCurrent(Scene* s);

  int buildIndex() const { return buildIndex_; }
  const std::string& name() const { return name_; }

  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  const std::vector<SceneObject*>& roots() const { return roots_; }
  std::size_t objectCount() const { return objects_.size(); }

  // "Canvas/HUD/Fire": a root by name, then children by name. Inactive objects are found too.
  SceneObject* Find(std::string_view path) const;
  // First object anywhere with this name.
  SceneObject* FindByName(std::string_view name) const;
  template <class T>
  T* FindFirst(bool includeInactive = false) const {
    for (SceneObject* r : roots_)
      if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void FindAll(std::vector<T*>& out, bool includeInactive = false) const {
    for (SceneObject* r : roots_) r->GetComponentsInChildren<T>(out, includeInactive);
  }

  // The scene's services, each made on first use. One way in: through the scene. Each is defined
  // in its own module (platform/physics, nav, ui, render), which the caller links.
  Physics& physics();
  Navigation& navigation();
  UI& ui();
  RenderWorld& renderWorld();
  Sequencer& sequences() { return *sequences_; }
  Tweens& tweens() { return *tweens_; }

  // A scene service the game defines itself, made on first use. The platform's services are
  // reached through the accessors above only.
  template <class S>
    requires(!detail::PlatformService<S>)
  S& Service() {
    return MakeService<S>();
  }

  // While building, OnCreate/OnEnable wait until the scene manager wakes the scene (so builders
  // can set fields first).
  bool building() const { return building_; }
  // True while the scene's objects are being destroyed (services stay quiet then).
  bool tearingDown() const { return tearingDown_; }

 private:
  // Engine side: the frame loop, the scene manager, objects and components. Tests that drive a
  // scene by hand use detail::SceneAccess (platform/core/SceneInternal.h).
  friend class Engine;
  friend class SceneManager;
  friend class SceneObject;
  friend class Component;
  friend struct detail::SceneAccess;
  friend void Destroy(SceneObject* object);
  friend void Destroy(Component* component);

  // Per-scene service by type, created on first use (the accessors above and engine code).
  template <class S>
  S& MakeService() {
    int id = detail::ServiceTypeId<S>();
    if (id >= static_cast<int>(servicesById_.size())) servicesById_.resize(static_cast<std::size_t>(id) + 1, nullptr);
    if (!servicesById_[static_cast<std::size_t>(id)]) {
      auto s = std::make_unique<S>(*this);
      servicesById_[static_cast<std::size_t>(id)] = s.get();
      services_.push_back(std::move(s));
    }
    return *static_cast<S*>(servicesById_[static_cast<std::size_t>(id)]);
  }
  template <class S>
  S* FindService() const {
    int id = detail::ServiceTypeId<S>();
    return id < static_cast<int>(servicesById_.size()) ? static_cast<S*>(servicesById_[static_cast<std::size_t>(id)])
                                                       : nullptr;
  }
  const std::vector<std::unique_ptr<SceneService>>& services() const { return services_; }
  void BeginBuild() { building_ = true; }
  void Awaken();

  // Frame parts, called by the frame loop in Engine.cpp.
  void RunStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void FlushDestroys();
  void SendAppPause(bool paused);
  void SendAppQuit();

  void MarkDestroy(SceneObject* o);
  void MarkDestroy(Component* c);
  void OnComponentEnabled(Component* c);
  void OnComponentDisabled(Component* c);
  void Reparent(SceneObject* o, SceneObject* newParent);
  uint32_t NextObjectId() { return ++lastObjectId_; }

  void RunList(int which);
  void DestroyNow(SceneObject* o);
  void DestroyComponentNow(Component* c);
  void ForgetPendingStart(Component* c);
  void Compact(int which);

  int buildIndex_;
  std::string name_;
  bool building_ = false;
  bool tearingDown_ = false;
  uint32_t lastObjectId_ = 0;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
  std::vector<std::unique_ptr<SceneService>> services_;
  std::vector<SceneService*> servicesById_;
  std::unique_ptr<Sequencer> sequences_;
  std::unique_ptr<Tweens> tweens_;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> lists_[3];
  bool listDirty_[3] = {false, false, false};
  std::vector<SceneObject*> destroyObjects_;
  std::vector<Component*> destroyComponents_;
  // The flush's working lists, kept to keep their capacity.
  std::vector<SceneObject*> roundObjects_, doomedObjects_;
  std::vector<Component*> roundComponents_, doomedComponents_;
};

}  // namespace gh
