#pragma once
// Scene objects, their transforms and the components attached to them.
//
// Lifecycle of a component (hooks are public virtuals; a class overrides the ones it needs):
//   OnCreate   once, when added to an active object, when its scene has been built, or when its
//              object first becomes active
//   OnEnable   each time it becomes enabled and active in the hierarchy
//   OnStart    once, in the frame after it was first enabled, before its first OnFixedUpdate/OnUpdate
//   OnUpdate / OnLateUpdate / OnFixedUpdate   per frame / after all updates / per physics step
//   OnDisable  each time it stops being enabled and active
//   OnDestroy  once, at the end of the frame in which it (or its object) was destroyed
// Deactivating an object (or an ancestor) disables its components and ends every timed
// sequence they started; activating again does not resume them.
// The frame order itself is written down in Engine.cpp.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Layers.h"
#include "platform/core/Math.h"
#include "platform/core/Slab.h"

namespace gh {

class Scene;
class SceneObject;
class Component;
class Collider;
struct Collision;
struct ControllerColliderHit;
class Sequence;
enum class SingletonPolicy;  // platform/core/Singleton.h
template <class T>
bool RegisterSingleton(T*& instance, T* self, SingletonPolicy policy);

enum class Space { Self, World };

struct PointerEventData {
  Vec2 position{0};  // screen pixels, origin bottom-left
  int pointerId = 0;  // touch id, or -1 for the left mouse button
  int button = 0;
};

// Arguments of a message sent by name (animation events use this).
struct MessageArgs {
  float floatParameter = 0;
  int intParameter = 0;
  std::string_view stringParameter;
};

struct SequenceHandle {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const SequenceHandle&) const = default;
};

namespace detail {
// Slots for weak handles (ObjectRef): each live object and component holds one; a slot's
// generation changes when its holder is freed, so an old handle never resolves to a newcomer.
struct HandleSlots {
  static uint32_t Acquire(void* holder);
  static void Release(uint32_t slot);
  static uint32_t Generation(uint32_t slot);
  // nullptr when the slot was freed (or reused) since gen was read.
  static void* Resolve(uint32_t slot, uint32_t gen);
};
}  // namespace detail

class Transform {
 public:
  explicit Transform(SceneObject* owner) : object_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject* object() const { return object_; }
  Transform* parent() const;
  Transform* root();
  int childCount() const;
  Transform* GetChild(int index) const;
  // Child by path of names ("Arms/Hand/Gun"); nullptr when absent.
  Transform* Find(std::string_view path) const;

  Vec3 localPosition() const { return lp_; }
  Quat localRotation() const { return lr_; }
  Vec3 localScale() const { return ls_; }
  Vec3 localEulerAngles() const;
  void SetLocalPosition(Vec3 p) { lp_ = p; Changed(); }
  void SetLocalRotation(Quat q) { lr_ = glm::normalize(q); Changed(); }
  void SetLocalScale(Vec3 s) { ls_ = s; Changed(); }
  void SetLocalEulerAngles(Vec3 degrees);

  Vec3 position() const { return Vec3(World().matrix[3]); }
  Quat rotation() const { return World().rotation; }
  Vec3 eulerAngles() const;
  Vec3 lossyScale() const { return World().scale; }
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 degrees);
  void SetPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }
  void SetForward(Vec3 f) { SetRotation(Q::LookRotation(f, kUp)); }

  Mat4 localMatrix() const;
  Mat4 localToWorldMatrix() const { return World().matrix; }
  Mat4 worldToLocalMatrix() const;
  Vec3 TransformPoint(Vec3 p) const { return Vec3(World().matrix * Vec4(p, 1.0f)); }
  Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 TransformVector(Vec3 v) const;
  Vec3 InverseTransformPoint(Vec3 p) const;
  Vec3 InverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }

  void LookAt(Vec3 worldPosition, Vec3 worldUp = kUp);
  void LookAt(const Transform& target, Vec3 worldUp = kUp) { LookAt(target.position(), worldUp); }
  void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
  void RotateAround(Vec3 point, Vec3 axis, float degrees);
  void Translate(Vec3 delta, Space space = Space::Self);

  bool IsChildOf(const Transform& other) const;
  // Bumps on every change of this transform's local values (not of its parents').
  uint32_t version() const { return version_; }
  // Changes whenever the world pose may have changed: a change of the local values here or
  // above, or a new parent.
  uint32_t worldVersion() const {
    World();
    return worldVersion_;
  }

  // The object was given another parent (SceneObject::SetParent).
  void ParentChanged() {
    ++hierarchyVersion_;
    Invalidate();
  }
  // Bumps whenever any object anywhere gets another parent.
  static uint64_t hierarchyVersion() { return hierarchyVersion_; }

 private:
  // World values cached since the last change here or above. Invariant: below an invalid
  // transform everything is invalid, so invalidating stops at the first invalid one.
  struct WorldCache {
    Mat4 matrix{1.0f};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
  };
  const WorldCache& World() const {
    if (!valid_) Refresh();
    return world_;
  }
  void Refresh() const;
  void Changed() {
    ++version_;
    Invalidate();
  }
  void Invalidate();

  // The version and the flag first: they sit on the same cache line as the object's layer,
  // which the physics reads with them every step.
  mutable uint32_t worldVersion_ = 1;
  mutable bool valid_ = false;
  SceneObject* object_;
  Vec3 lp_{0};
  Quat lr_{1, 0, 0, 0};
  Vec3 ls_{1};
  uint32_t version_ = 0;
  mutable WorldCache world_;
  static inline uint64_t hierarchyVersion_ = 0;
};

class Component {
 public:
  Component() : handle_(detail::HandleSlots::Acquire(this)) {}
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  SceneObject* object() const { return object_; }
  Transform& transform() const;
  Scene& scene() const;
  const std::string& name() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }
  // Destroy was asked for (it, or its object): it goes at the end of the frame.
  bool destroyRequested() const;

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  // Timed sequences (see Sequence.h). A started sequence runs until its first wait at once.
  SequenceHandle StartSequence(Sequence&& s);
  void StopSequence(SequenceHandle h);
  void StopAllSequences();
  bool IsSequenceRunning(SequenceHandle h) const;

  // Hooks.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnFixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider* /*other*/) {}
  virtual void OnTriggerStay(Collider* /*other*/) {}
  virtual void OnTriggerExit(Collider* /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnControllerColliderHit(const ControllerColliderHit& /*hit*/) {}
  virtual void OnPointerDown(const PointerEventData& /*e*/) {}
  virtual void OnPointerUp(const PointerEventData& /*e*/) {}
  virtual void OnPointerClick(const PointerEventData& /*e*/) {}
  virtual void OnPointerEnter(const PointerEventData& /*e*/) {}
  virtual void OnPointerExit(const PointerEventData& /*e*/) {}
  virtual void OnAppPause(bool /*paused*/) {}
  virtual void OnAppQuit() {}
  // A method called by name (animation events); returns true when this component has it.
  virtual bool OnMessage(std::string_view /*method*/, const MessageArgs& /*args*/) { return false; }

  // Which pointer hooks the concrete class overrides (set by AddComponent), so the UI can send
  // a report to the nearest object that handles it, as a tap on a button's label reaches the button.
  enum PointerHook : uint8_t { kPointerDown = 8, kPointerUp = 16, kPointerClick = 32, kPointerEnter = 64, kPointerExit = 128 };
  bool HandlesPointer(PointerHook h) const { return (hooks_ & h) != 0; }

  // A field the scene builder must wire: when it is null (or an empty list), one error line
  // with this object's path and the field's name. Call from OnCreate; true when it is set.
  template <class T>
  bool Require(T* field, std::string_view fieldName) const {
    return ReportRequired(field != nullptr, fieldName);
  }
  template <class T>
  bool Require(const std::vector<T>& field, std::string_view fieldName) const {
    return ReportRequired(!field.empty(), fieldName);
  }

 private:
  friend class Scene;
  template <class T> friend bool RegisterSingleton(T*& instance, T* self, SingletonPolicy policy);
  // The singleton helper's slot, cleared when this component is destroyed.
  void BindInstanceSlot(void* slot, void (*clear)(void* slot, Component* self)) {
    instanceSlot_ = slot;
    clearInstance_ = clear;
  }
  friend class SceneObject;
  template <class T> friend class ObjectRef;
  enum Hook : uint8_t { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4 };
  void CallEnable();
  void CallDisable();
  bool ReportRequired(bool present, std::string_view fieldName) const;

  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool enableCalled_ = false;
  bool started_ = false;
  bool inPending_ = false;
  bool destroyed_ = false;
  bool destroyRequested_ = false;
  uint8_t hooks_ = 0;
  uint32_t handle_;
  int32_t slots_[3] = {-1, -1, -1};
  void* instanceSlot_ = nullptr;
  void (*clearInstance_)(void*, Component*) = nullptr;
};

// The component whose hook, sequence or tween callback is running now; tweens started meanwhile
// belong to it and are killed when it is destroyed. Whatever calls a hook opens one of these.
class RunningComponentScope {
 public:
  explicit RunningComponentScope(Component* c) : previous_(current_) { current_ = c; }
  ~RunningComponentScope() { current_ = previous_; }
  RunningComponentScope(const RunningComponentScope&) = delete;
  RunningComponentScope& operator=(const RunningComponentScope&) = delete;
  // nullptr outside every hook (scene builders, tests, engine code).
  static Component* current() { return current_; }

 private:
  Component* previous_;
  static inline Component* current_ = nullptr;
};

namespace detail {
template <class T>
constexpr uint8_t HookMask() {
  uint8_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>) m |= 1;
  if constexpr (!std::is_same_v<decltype(&T::OnLateUpdate), void (Component::*)()>) m |= 2;
  if constexpr (!std::is_same_v<decltype(&T::OnFixedUpdate), void (Component::*)()>) m |= 4;
  using PointerFn = void (Component::*)(const PointerEventData&);
  if constexpr (!std::is_same_v<decltype(&T::OnPointerDown), PointerFn>) m |= 8;
  if constexpr (!std::is_same_v<decltype(&T::OnPointerUp), PointerFn>) m |= 16;
  if constexpr (!std::is_same_v<decltype(&T::OnPointerClick), PointerFn>) m |= 32;
  if constexpr (!std::is_same_v<decltype(&T::OnPointerEnter), PointerFn>) m |= 64;
  if constexpr (!std::is_same_v<decltype(&T::OnPointerExit), PointerFn>) m |= 128;
  return m;
}
}  // namespace detail

class SceneObject {
 public:
  GH_SLAB_ALLOCATED(SceneObject)
  SceneObject(Scene* scene, std::string name);
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  uint32_t id() const { return id_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);
  bool CompareTag(std::string_view t) const { return tag == t; }
  bool destroyed() const { return pendingDestroy_; }

  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  // worldPositionStays keeps the world pose; otherwise the local values are kept.
  void SetParent(SceneObject* newParent, bool worldPositionStays = true);
  SceneObject* FindChild(std::string_view path) const;
  // "Root/Child/Leaf".
  std::string Path() const;
  // Sets the layer of this object and all below it.
  void SetLayerRecursively(int newLayer);

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    raw->hooks_ = detail::HookMask<T>();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
  }
  // Self first, then children depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (SceneObject* ch : children_)
      if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (SceneObject* ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  // Self first, then up the parents.
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Component;
  template <class T> friend class ObjectRef;
  void Attach(std::unique_ptr<Component> c);
  void UpdateActiveInHierarchy(bool parentActive);
  void CreateComponents();

  Scene* scene_;
  uint32_t id_;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  Transform transform_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  uint32_t handle_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T> T* Component::GetComponent() const { return object_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return object_->GetComponentInChildren<T>(inc); }
template <class T> T* Component::GetComponentInParent() const { return object_->GetComponentInParent<T>(); }

// Destroy at the end of the frame.
void Destroy(SceneObject* object);
void Destroy(Component* component);

// A weak handle to a scene object or a component, for game code that keeps hold of something
// another component may destroy (a projectile, a mine, a builder block, a boss part). It reads as
// null from the moment Destroy is asked for, and never dangles: after the object is freed (or
// its scene unloaded) the slot's generation no longer matches.
//   ObjectRef<Mine> mine = spawned;   if (Mine* m = mine.get()) m->Arm();
template <class T>
class ObjectRef {
  static_assert(std::is_same_v<T, SceneObject> || std::is_base_of_v<Component, T>,
                "ObjectRef holds a SceneObject or a component");

 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}  // NOLINT: reads like a pointer
  ObjectRef(T* p) { Set(p); }   // NOLINT
  ObjectRef& operator=(T* p) {
    Set(p);
    return *this;
  }
  T* get() const {
    if (!slot_) return nullptr;
    void* p = detail::HandleSlots::Resolve(slot_, gen_);
    if (!p) return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
      auto* o = static_cast<SceneObject*>(p);
      return o->pendingDestroy_ ? nullptr : o;
    } else {
      auto* c = static_cast<Component*>(p);
      return c->destroyRequested() ? nullptr : static_cast<T*>(c);
    }
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void Reset() { slot_ = gen_ = 0; }
  // The same holder (even if gone since).
  bool operator==(const ObjectRef& o) const { return slot_ == o.slot_ && gen_ == o.gen_; }

 private:
  void Set(T* p) {
    if (!p) {
      Reset();
      return;
    }
    if constexpr (std::is_same_v<T, SceneObject>) {
      slot_ = p->handle_;
    } else {
      slot_ = static_cast<const Component*>(p)->handle_;
    }
    gen_ = detail::HandleSlots::Generation(slot_);
  }
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;
};

}  // namespace gh
