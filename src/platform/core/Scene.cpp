/*
 * Takes components from waking through per-frame hooks to destruction. An enabled component waits
 * in pendingStart_ until RunStarts calls its OnStart and enters it in the hook lists that RunList
 * walks. Disabling blanks its list slots and Compact closes the gaps later, so a hook may switch
 * components on or off during a walk. Destroy requests queue up until FlushDestroys has run their
 * hooks, and only then is the memory freed.
 */
#include "platform/core/Scene.h"

#include <algorithm>

#include "platform/core/Sequence.h"
#include "platform/core/Tween.h"

namespace gh {
namespace {
Scene* g_current = nullptr;
}

// Ids count up from 0 in the order service types are first asked for. All scenes share the count,
// so a type has the same index into servicesById_ in each of them.
int detail::NextServiceTypeId() {
  static int next = 0;
  return next++;
}

Scene::Scene(int buildIndex, std::string name)
    : buildIndex_(buildIndex),
      name_(std::move(name)),
      sequences_(std::make_unique<Sequencer>()),
      tweens_(std::make_unique<Tweens>()) {
  objects_.reserve(1024);
  pendingStart_.reserve(1024);
  for (auto& l : lists_) l.reserve(1024);
  for (auto* v : {&destroyComponents_, &roundComponents_, &doomedComponents_}) v->reserve(256);
  for (auto* v : {&destroyObjects_, &roundObjects_, &doomedObjects_}) v->reserve(256);
}

// All disables run before the first OnDestroy here, so an OnDisable hook can still use its
// neighbours.
Scene::~Scene() {
  tearingDown_ = true;
  // Hooks first (objects still exist), then storage, then the services the components used.
  for (auto& o : objects_)
    for (auto& c : o->components_) c->CallDisable();
  for (auto& o : objects_)
    for (auto& c : o->components_)
      if (c->created_ && !c->destroyed_) {
        c->destroyed_ = true;
        c->OnDestroy();
      }
  tweens_->KillAll(false);
  // Destroying a suspended coroutine runs the destructors of its locals, which may touch
  // components, so sequences go before the objects.
  sequences_.reset();
  objects_.clear();
  tweens_.reset();
  services_.clear();
  if (g_current == this) g_current = nullptr;
}

Scene* Scene::Current() { return g_current; }
void Scene::SetCurrent(Scene* s) { g_current = s; }

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
  objects_.push_back(std::make_unique<SceneObject>(this, std::move(name)));
  SceneObject* o = objects_.back().get();
  roots_.push_back(o);
  if (parent) o->SetParent(parent, false);
  return o;
}

// Keeps an object in exactly one list, its parent's children_ or roots_. It goes to the end of the
// new list, even when the parent stays the same.
void Scene::Reparent(SceneObject* o, SceneObject* p) {
  if (o->parent_) {
    auto& sib = o->parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
  } else {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end());
  }
  o->parent_ = p;
  if (p) {
    p->children_.push_back(o);
  } else {
    roots_.push_back(o);
  }
}

// For "Canvas/HUD/Fire" the slash is at 6, so a root named "Canvas" gets "HUD/Fire" to look up
// below it. A root without a match does not end the search, since several roots may share a name.
SceneObject* Scene::Find(std::string_view path) const {
  std::size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (SceneObject* r : roots_) {
    if (r->name != first || r->pendingDestroy_) continue;
    if (slash == std::string_view::npos) return r;
    if (SceneObject* o = r->FindChild(path.substr(slash + 1))) return o;
  }
  return nullptr;
}

SceneObject* Scene::FindByName(std::string_view name) const {
  for (auto& o : objects_)
    if (o->name == name && !o->pendingDestroy_) return o.get();
  return nullptr;
}

void Scene::Awaken() {
  building_ = false;
  // Room for every component the builder made, so pooled objects switched on mid-play grow
  // none of the frame's lists.
  std::size_t components = 0;
  std::size_t hooked[3] = {0, 0, 0};
  for (auto& o : objects_)
    for (auto& c : o->components())
      if (c) {
        ++components;
        // Bit w of hooks_ stands for list w: 0 update, 1 late update, 2 fixed update. A value of 5
        // counts for lists 0 and 2.
        for (int w = 0; w < 3; ++w)
          if (c->hooks_ & (1 << w)) ++hooked[w];
      }
  pendingStart_.reserve(components);
  for (int w = 0; w < 3; ++w) lists_[w].reserve(hooked[w]);
  for (auto& s : services_) s->OnSceneBuilt();
  // Objects in creation order; an object's OnCreate may create more objects.
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    SceneObject* o = objects_[i].get();
    if (o->activeInHierarchy_ && !o->pendingDestroy_) o->CreateComponents();
  }
}

// Before OnStart has run this just queues the component, once even if it is switched off and on
// again. RunStarts calls it again afterwards, and then it enters the hook lists. A slot of 0 or
// more means it is already in that list.
void Scene::OnComponentEnabled(Component* c) {
  if (!c->started_) {
    if (!c->inPending_) {
      c->inPending_ = true;
      pendingStart_.push_back(c);
    }
    return;
  }
  for (int w = 0; w < 3; ++w) {
    if (!(c->hooks_ & (1 << w)) || c->slots_[w] >= 0) continue;
    c->slots_[w] = static_cast<int32_t>(lists_[w].size());
    lists_[w].push_back(c);
  }
}

// Blanks the entry instead of erasing it, since RunList may be walking the list and the other
// components' slots must hold. An entry in pendingStart_ stays; RunStarts drops it if the
// component is still off.
void Scene::OnComponentDisabled(Component* c) {
  for (int w = 0; w < 3; ++w) {
    if (c->slots_[w] < 0) continue;
    lists_[w][static_cast<std::size_t>(c->slots_[w])] = nullptr;
    c->slots_[w] = -1;
    listDirty_[w] = true;
  }
}

void Scene::RunStarts() {
  // Components enabled by an OnStart wait for the next frame.
  const std::size_t n = pendingStart_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = pendingStart_[i];
    if (!c) continue;
    c->inPending_ = false;
    pendingStart_[i] = nullptr;
    if (c->started_ || !c->isActiveAndEnabled() || c->object_->pendingDestroy_) continue;
    // Set before OnStart, so an enable from inside it goes to the hook lists and does not queue a
    // second start.
    c->started_ = true;
    {
      RunningComponentScope running(c);
      c->OnStart();
    }
    if (c->enableCalled_) OnComponentEnabled(c);
  }
  pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), nullptr), pendingStart_.end());
}

void Scene::RunList(int w) {
  auto& list = lists_[w];
  // Components that join during the walk first run in the next one.
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c || c->destroyed_ || c->object_->pendingDestroy_) continue;
    RunningComponentScope running(c);
    switch (w) {
      case 0: c->OnUpdate(); break;
      case 1: c->OnLateUpdate(); break;
      default: c->OnFixedUpdate(); break;
    }
  }
  if (listDirty_[w]) Compact(w);
}

// Closes gaps in order and renumbers the slots: {A, null, B} becomes {A, B} and B's slot goes from
// 2 to 1. It must not run while the same list is being walked.
void Scene::Compact(int w) {
  auto& list = lists_[w];
  std::size_t out = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    if (!c) continue;
    c->slots_[w] = static_cast<int32_t>(out);
    list[out++] = c;
  }
  list.resize(out);
  listDirty_[w] = false;
}

void Scene::RunFixedUpdate() { RunList(2); }
void Scene::RunUpdate() { RunList(0); }
void Scene::RunLateUpdate() { RunList(1); }

// Queues children before their parent, so their hooks run first: for P with child C the queue is
// C, P. An object already marked is not queued again.
void Scene::MarkDestroy(SceneObject* o) {
  if (o->pendingDestroy_) return;
  o->pendingDestroy_ = true;
  for (SceneObject* ch : o->children_) MarkDestroy(ch);
  destroyObjects_.push_back(o);
}

// The search catches a repeat within a round. One made from the component's own hook lands in the
// next round, where FlushDestroys skips it by destroyed_.
void Scene::MarkDestroy(Component* c) {
  c->destroyRequested_ = true;
  if (std::find(destroyComponents_.begin(), destroyComponents_.end(), c) == destroyComponents_.end())
    destroyComponents_.push_back(c);
}

// Ends sequences between the disable and OnDestroy, and calls OnDestroy only if the component was
// created. Nothing is freed here, because FlushDestroys still needs the pointer to clear the
// lists.
void Scene::DestroyComponentNow(Component* c) {
  if (c->destroyed_) return;
  c->CallDisable();
  c->StopAllSequences();
  if (c->created_) {
    c->destroyed_ = true;
    RunningComponentScope running(c);
    c->OnDestroy();
  }
  c->destroyed_ = true;
  // After OnDestroy: what it started there goes too.
  tweens_->Kill(c, false);
  tweens_->KillOwnedBy(c);
}

void Scene::ForgetPendingStart(Component* c) {
  if (!c->inPending_) return;
  auto it = std::find(pendingStart_.begin(), pendingStart_.end(), c);
  if (it != pendingStart_.end()) *it = nullptr;
  c->inPending_ = false;
}

void Scene::FlushDestroys() {
  if (destroyComponents_.empty() && destroyObjects_.empty()) return;
  // OnDisable and OnDestroy may ask for more destroys: run the hooks round by round until no
  // new destroy is asked for, and only then take everything out of the lists and free it.
  doomedComponents_.clear();
  doomedObjects_.clear();
  for (;;) {
    if (!destroyComponents_.empty()) {
      // The swap empties the request list, so hooks can add to it while this round is walked, and
      // both vectors keep their capacity.
      roundComponents_.swap(destroyComponents_);
      for (Component* c : roundComponents_) {
        if (c->destroyed_) continue;
        DestroyComponentNow(c);
        doomedComponents_.push_back(c);
      }
      roundComponents_.clear();
      continue;
    }
    if (!destroyObjects_.empty()) {
      roundObjects_.swap(destroyObjects_);
      for (SceneObject* o : roundObjects_) {
        doomedObjects_.push_back(o);
        // Index loop: a hook may add components (they are never created on a doomed object).
        for (std::size_t i = 0; i < o->components_.size(); ++i) DestroyComponentNow(o->components_[i].get());
      }
      roundObjects_.clear();
      continue;
    }
    // A hook may have put a live object under a doomed one: it goes with its parent.
    bool more = false;
    for (SceneObject* o : doomedObjects_)
      for (SceneObject* ch : o->children_)
        if (!ch->pendingDestroy_) {
          MarkDestroy(ch);
          more = true;
        }
    // The loop ends once both queues are empty and no doomed object has an unmarked child.
    if (!more) break;
  }

  for (Component* c : doomedComponents_) {
    // The list entries must go before the erase below, which frees the component.
    OnComponentDisabled(c);
    ForgetPendingStart(c);
    auto& comps = c->object_->components_;
    comps.erase(std::remove_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; }), comps.end());
  }
  for (SceneObject* o : doomedObjects_) {
    tweens_->Kill(o, false);
    tweens_->Kill(&o->transform_, false);
    for (auto& c : o->components_) {
      OnComponentDisabled(c.get());
      ForgetPendingStart(c.get());
    }
  }
  for (int w = 0; w < 3; ++w)
    if (listDirty_[w]) Compact(w);
  pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), nullptr), pendingStart_.end());
  for (SceneObject* o : doomedObjects_) {
    // Detach from a parent that survives.
    if (o->parent_ && !o->parent_->pendingDestroy_) {
      auto& sib = o->parent_->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
    } else if (!o->parent_) {
      roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end());
    }
  }
  doomedComponents_.clear();
  doomedObjects_.clear();
  // Objects are freed last, since the detaching above reads the flags of doomed parents.
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& p) { return p->pendingDestroy_; }),
                 objects_.end());
}

// Index loops that reread the sizes, because a handler may create objects or components.
// Components whose OnStart has not run yet are told too.
void Scene::SendAppPause(bool paused) {
  for (std::size_t i = 0; i < objects_.size(); ++i)
    for (std::size_t k = 0; k < objects_[i]->components_.size(); ++k) {
      Component* c = objects_[i]->components_[k].get();
      if (!c->isActiveAndEnabled()) continue;
      RunningComponentScope running(c);
      c->OnAppPause(paused);
    }
}

void Scene::SendAppQuit() {
  for (std::size_t i = 0; i < objects_.size(); ++i)
    for (std::size_t k = 0; k < objects_[i]->components_.size(); ++k) {
      Component* c = objects_[i]->components_[k].get();
      if (!c->isActiveAndEnabled()) continue;
      RunningComponentScope running(c);
      c->OnAppQuit();
    }
}

}  // namespace gh
