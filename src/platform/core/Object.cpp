/*
 * Carries out the state changes of scene objects: weak-handle slots, world poses and the component
 * lifecycle. A local transform change marks that transform and its subtree stale, and the next
 * world read recomputes through the parents. Attach runs OnCreate and CallEnable at once on an
 * active object in a built scene; otherwise they wait, for instance for CreateComponents on a
 * later activation. SetActive and SetParent both lead to UpdateActiveInHierarchy, which starts or
 * stops components down the tree. Hooks may re-enter all of this, so state flags are written
 * before a hook runs and read again after it.
 */
#include "platform/core/Object.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Sequence.h"

namespace gh {

// ---------------------------------------------------------------- handle slots

namespace {
// One entry per live object or component. gen starts at 1 so that the 0 held by an empty ObjectRef
// matches no slot.
struct HandleSlot {
  void* holder = nullptr;
  uint32_t gen = 1;
};
// Never destroyed: objects held by statics may be freed during exit.
std::vector<HandleSlot>& Slots() {
  static auto* s = new std::vector<HandleSlot>(1);  // slot 0 is "none"
  return *s;
}
std::vector<uint32_t>& FreeSlots() {
  static auto* f = new std::vector<uint32_t>();
  return *f;
}
}  // namespace

// Reuses the slot freed last before growing the table. The generation is left alone because
// Release has already advanced it: slot 5 at gen 1 is released to gen 2, so an old handle (5, 1)
// resolves to null while the new holder answers to (5, 2).
uint32_t detail::HandleSlots::Acquire(void* holder) {
  uint32_t i;
  if (!FreeSlots().empty()) {
    i = FreeSlots().back();
    FreeSlots().pop_back();
  } else {
    i = static_cast<uint32_t>(Slots().size());
    Slots().emplace_back();
  }
  Slots()[i].holder = holder;
  return i;
}

void detail::HandleSlots::Release(uint32_t slot) {
  HandleSlot& s = Slots()[slot];
  s.holder = nullptr;
  // On wrap-around 0 is skipped, since it is the generation of an empty handle.
  if (++s.gen == 0) s.gen = 1;
  FreeSlots().push_back(slot);
}

uint32_t detail::HandleSlots::Generation(uint32_t slot) { return Slots()[slot].gen; }

void* detail::HandleSlots::Resolve(uint32_t slot, uint32_t gen) {
  if (slot >= Slots().size()) return nullptr;
  const HandleSlot& s = Slots()[slot];
  return s.gen == gen ? s.holder : nullptr;
}

// ---------------------------------------------------------------- Transform

Transform* Transform::parent() const { return object_->parent() ? &object_->parent()->transform() : nullptr; }

Transform* Transform::root() {
  Transform* t = this;
  while (Transform* p = t->parent()) t = p;
  return t;
}

int Transform::childCount() const { return static_cast<int>(object_->children().size()); }

Transform* Transform::GetChild(int i) const {
  const auto& ch = object_->children();
  return i >= 0 && i < static_cast<int>(ch.size()) ? &ch[static_cast<std::size_t>(i)]->transform() : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
  SceneObject* o = object_->FindChild(path);
  return o ? &o->transform() : nullptr;
}

Vec3 Transform::localEulerAngles() const { return Q::ToEuler(lr_); }
void Transform::SetLocalEulerAngles(Vec3 d) { SetLocalRotation(Q::Euler(d)); }

Mat4 Transform::localMatrix() const {
  // Applied to a point, scale comes first, then rotation, then translation: with position (1,0,0),
  // no rotation and scale 2, the local point (1,0,0) lands at (3,0,0).
  Mat4 m = glm::translate(Mat4(1.0f), lp_) * glm::mat4_cast(lr_);
  return glm::scale(m, ls_);
}

// p->World() refreshes a stale parent first, so the call climbs to the nearest valid ancestor and
// no transform turns valid above-stale. That keeps the invariant Invalidate relies on.
void Transform::Refresh() const {
  const Mat4 local = localMatrix();
  if (const Transform* p = parent()) {
    const WorldCache& pw = p->World();
    world_.matrix = pw.matrix * local;
    world_.rotation = pw.rotation * lr_;
    // Per-axis product that ignores rotation, so under a rotated, unevenly scaled parent it only
    // approximates what the matrix does.
    world_.scale = pw.scale * ls_;
  } else {
    world_.matrix = local;
    world_.rotation = lr_;
    world_.scale = ls_;
  }
  valid_ = true;
}

// worldVersion_ moves only on the step from valid to stale, so several changes between two reads
// count once. That is why worldVersion() refreshes before it returns the number: the next change
// is then sure to bump it.
void Transform::Invalidate() {
  if (!valid_) return;  // and so is everything below
  valid_ = false;
  ++worldVersion_;
  for (SceneObject* ch : object_->children()) ch->transform().Invalidate();
}

Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::eulerAngles() const { return Q::ToEuler(rotation()); }

void Transform::SetPosition(Vec3 p) {
  Transform* par = parent();
  // Stored values are relative to the parent: with an unrotated parent at (10,0,0) and scale 2,
  // world (14,0,0) is stored as (2,0,0).
  SetLocalPosition(par ? par->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quat q) {
  Transform* par = parent();
  // World rotation is parent * local, so the parent's inverse goes on the left.
  SetLocalRotation(par ? glm::inverse(par->rotation()) * q : q);
}

void Transform::SetEulerAngles(Vec3 d) { SetRotation(Q::Euler(d)); }

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

// w = 0 leaves out the translation, while scale and rotation still apply; the w = 1 used for
// points includes it.
Vec3 Transform::TransformVector(Vec3 v) const { return Vec3(localToWorldMatrix() * Vec4(v, 0.0f)); }
Vec3 Transform::InverseTransformPoint(Vec3 p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1.0f)); }

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
  Vec3 d = target - position();
  // The squared length is compared, so a target closer than about 1e-6 units gives no usable
  // direction and the rotation stays as it is.
  if (glm::dot(d, d) < 1e-12f) return;
  SetRotation(Q::LookRotation(d, worldUp));
}

void Transform::Rotate(Vec3 euler, Space space) {
  Quat q = Q::Euler(euler);
  if (space == Space::Self) {
    // Multiplying on the right turns about the transform's own axes; the world branch multiplies
    // on the left to turn about the world's.
    SetLocalRotation(lr_ * q);
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::Rotate(Vec3 axis, float degrees, Space space) {
  Quat q = Q::AngleAxis(degrees, axis);
  if (space == Space::Self) {
    SetLocalRotation(lr_ * q);
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
  Quat q = Q::AngleAxis(degrees, axis);
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void Transform::Translate(Vec3 d, Space space) {
  // TransformDirection only rotates, so the distance moved in Self space is not stretched by
  // scale.
  SetPosition(position() + (space == Space::Self ? TransformDirection(d) : d));
}

bool Transform::IsChildOf(const Transform& other) const {
  // The walk starts at this transform, so it counts as a child of itself.
  for (const Transform* t = this; t; t = t->parent())
    if (t == &other) return true;
  return false;
}

// ---------------------------------------------------------------- Component

Component::~Component() {
  detail::HandleSlots::Release(handle_);
  if (clearInstance_) clearInstance_(instanceSlot_, this);
}

bool Component::destroyRequested() const {
  return destroyRequested_ || destroyed_ || (object_ && object_->destroyed());
}

Transform& Component::transform() const { return object_->transform(); }
Scene& Component::scene() const { return object_->scene(); }
const std::string& Component::name() const { return object_->name; }

bool Component::ReportRequired(bool present, std::string_view fieldName) const {
  if (!present) Log::Error(object_->Path() + ": " + std::string(fieldName) + " is not wired");
  return present;
}
bool Component::CompareTag(std::string_view t) const { return object_->tag == t; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy() && created_;
}

// The flag is stored even when no hook may run yet; creation or activation reads it later and
// enables the component then.
void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!object_ || !created_ || !object_->activeInHierarchy() || object_->scene().building()) return;
  if (on) {
    CallEnable();
  } else {
    CallDisable();
  }
}

// enableCalled_ pairs each OnEnable with one OnDisable, so callers may call this again for a
// component that is already enabled.
void Component::CallEnable() {
  if (enableCalled_ || destroyed_) return;
  enableCalled_ = true;
  RunningComponentScope running(this);
  OnEnable();
  // OnEnable may have disabled its own component, which clears the flag through CallDisable; it
  // must not be registered with the scene after that.
  if (enableCalled_) object_->scene().OnComponentEnabled(this);
}

void Component::CallDisable() {
  if (!enableCalled_) return;
  enableCalled_ = false;
  object_->scene().OnComponentDisabled(this);
  RunningComponentScope running(this);
  OnDisable();
}

SequenceHandle Component::StartSequence(Sequence&& s) { return scene().sequences().Start(this, std::move(s)); }
void Component::StopSequence(SequenceHandle h) { scene().sequences().Stop(h); }
void Component::StopAllSequences() { scene().sequences().StopAll(this); }
bool Component::IsSequenceRunning(SequenceHandle h) const { return scene().sequences().IsRunning(h); }

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(Scene* scene, std::string n)
    : name(std::move(n)),
      scene_(scene),
      id_(scene->NextObjectId()),
      transform_(this),
      handle_(detail::HandleSlots::Acquire(this)) {}

SceneObject::~SceneObject() { detail::HandleSlots::Release(handle_); }

// Takes ownership. object_ is set before OnCreate so the hook can reach its object, and created_
// is set first so that a re-entrant CreateComponents does not create it twice.
void SceneObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->object_ = this;
  components_.push_back(std::move(c));
  if (activeInHierarchy_ && !scene_->building() && !pendingDestroy_) {
    raw->created_ = true;
    {
      RunningComponentScope running(raw);
      raw->OnCreate();
    }
    // Checked afresh because OnCreate may have disabled or destroyed the component, or deactivated
    // the object.
    if (raw->enabled_ && activeInHierarchy_ && !raw->destroyed_) raw->CallEnable();
  }
}

void SceneObject::CreateComponents() {
  // Index loop: OnCreate may add components to this object.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    // The raw pointer stays good if a hook adds components and the vector reallocates, since only
    // the owning pointers move.
    Component* c = components_[i].get();
    if (c->created_ || c->destroyed_) continue;
    c->created_ = true;
    {
      RunningComponentScope running(c);
      c->OnCreate();
    }
    if (!activeInHierarchy_) return;  // OnCreate turned the object off
    if (c->enabled_ && !c->destroyed_) c->CallEnable();
    if (!activeInHierarchy_) return;
  }
}

void SceneObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  // A root counts as having an active parent.
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

// Stops where the effective state does not change, so a child switched off by its own activeSelf_
// shields its subtree when a parent is activated.
void SceneObject::UpdateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && activeSelf_;
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // While building, hooks wait for Awaken; while tearing down, everything is being disabled anyway.
  if (scene_->building() || scene_->tearingDown()) {
    for (SceneObject* ch : children_) ch->UpdateActiveInHierarchy(now);
    return;
  }
  if (now) {
    // Creates and enables components that have not been created yet; the loop after it covers
    // those created in an earlier activation.
    CreateComponents();
    for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
      Component* c = components_[i].get();
      if (c->created_ && c->enabled_ && !c->destroyed_) c->CallEnable();
    }
  } else {
    // Sequences end before OnDisable, so one started by an OnEnable that a hook below causes
    // (SetActive(true) from OnDisable) survives. Index loop, and stop once a hook turned the
    // object back on: that activation enabled every component again.
    for (std::size_t i = 0; i < components_.size() && !activeInHierarchy_; ++i) {
      Component* c = components_[i].get();
      c->StopAllSequences();
      c->CallDisable();
    }
  }
  // Children copy the list: hooks may reparent.
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(activeInHierarchy_);
}

void SceneObject::SetParent(SceneObject* p, bool worldPositionStays) {
  if (p == parent_ || p == this) return;
  for (SceneObject* a = p; a; a = a->parent_)
    if (a == this) return;  // would make a loop
  // The world pose must be read before Reparent, because afterwards it would be worked out from
  // the new parent.
  Vec3 wp = transform_.position();
  Quat wr = transform_.rotation();
  Vec3 ws = transform_.lossyScale();
  scene_->Reparent(this, p);
  transform_.ParentChanged();
  if (worldPositionStays) {
    transform_.SetPosition(wp);
    transform_.SetRotation(wr);
    Vec3 ps = p ? p->transform_.lossyScale() : Vec3(1);
    // Divides out the new parent's scale: world 3 under parent 2 becomes local 1.5. On an axis
    // where the parent's scale is 0 the world value is stored unchanged.
    transform_.SetLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                  ps.z != 0 ? ws.z / ps.z : ws.z));
  }
  // Done last, so hooks fired by the change see the object under its new parent with its final
  // pose.
  UpdateActiveInHierarchy(p ? p->activeInHierarchy_ : true);
}

// Takes the first match at each level without backtracking, so of two siblings named "Arms" only
// the first is searched for "Arms/Hand". Inactive children are found too, and an empty path
// returns this object.
SceneObject* SceneObject::FindChild(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (SceneObject* ch : cur->children_)
      if (ch->name == part && !ch->pendingDestroy_) {
        next = ch;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<SceneObject*>(cur);
}

// Starts with the root's name, whereas FindChild expects a path below the object it is called on.
std::string SceneObject::Path() const {
  std::string p = name;
  for (const SceneObject* o = parent_; o; o = o->parent_) p = o->name + "/" + p;
  return p;
}

void SceneObject::SetLayerRecursively(int l) {
  layer = l;
  for (SceneObject* ch : children_) ch->SetLayerRecursively(l);
}

void Destroy(SceneObject* o) {
  if (o) o->scene().MarkDestroy(o);
}
void Destroy(Component* c) {
  // A component not yet attached has no scene to mark it in, so the call does nothing.
  if (c && c->object()) c->scene().MarkDestroy(c);
}

}  // namespace gh
