/*
 * Changes values over time from a pool of slots, which handles name by index and generation.
 * Advance steps the top-level slots; Step turns elapsed time into a fraction, and Apply eases it
 * and hands the blended value to the setter. A chain is a slot too: its children are linked by
 * index and follow the chain's time instead of being stepped themselves. During Advance a kill
 * just marks slots and a sweep afterwards frees them; outside it they are freed at once. Calls
 * through a handle whose slot is gone do nothing.
 */
#include "platform/core/Tween.h"

#include <cmath>

#include "platform/core/Object.h"
#include "platform/core/Scene.h"

namespace gh {

float EaseValue(Ease e, float t) {
  // Pins both ends, because some formulas miss them: InExpo at 0 would give 2^-10, about 0.001. In
  // between, the Back and Elastic eases leave the range 0 to 1.
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1.0f;
  constexpr float c4 = 2.0f * kPi / 3.0f, c5 = 2.0f * kPi / 4.5f;
  // Four parabolas that meet at height 1: at x = 1/2.75 the first gives 7.5625 / 2.75^2 = 1. The
  // added constants are the low points of the later bounces.
  auto outBounce = [](float x) {
    constexpr float n1 = 7.5625f, d1 = 2.75f;
    if (x < 1 / d1) return n1 * x * x;
    if (x < 2 / d1) {
      x -= 1.5f / d1;
      return n1 * x * x + 0.75f;
    }
    if (x < 2.5f / d1) {
      x -= 2.25f / d1;
      return n1 * x * x + 0.9375f;
    }
    x -= 2.625f / d1;
    return n1 * x * x + 0.984375f;
  };
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // The InOut eases join two halves at 0.5: here t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4.0f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: return 1 - std::pow(1 - t, 5.0f);
    case Ease::InOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
    case Ease::InExpo: return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo: return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::InElastic: return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
    case Ease::OutElastic: return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    case Ease::InOutElastic:
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                      : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
    case Ease::InBounce: return 1 - outBounce(1 - t);
    case Ease::OutBounce: return outBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
  }
  return t;
}

// ---------------------------------------------------------------- handles

Tween& Tween::SetEase(Ease e) {
  if (auto* s = owner_ ? owner_->Get(*this) : nullptr) {
    s->ease = e;
    // Apply prefers a curve to an ease, so one set earlier would hide this ease.
    s->curve = nullptr;
  }
  return *this;
}
// The curve is kept by pointer and must outlive the tween; nullptr goes back to the ease.
Tween& Tween::SetEase(const AnimationCurve* c) {
  if (auto* s = owner_ ? owner_->Get(*this) : nullptr) s->curve = c;
  return *this;
}
// Set this before adding the tween to a chain: AddChild folds the delay into the start time, and a
// later change has no effect on a child.
Tween& Tween::SetDelay(float d) {
  if (auto* s = owner_ ? owner_->Get(*this) : nullptr) s->delay = std::max(0.0f, d);
  return *this;
}
Tween& Tween::SetUnscaled(bool on) {
  if (auto* s = owner_ ? owner_->Get(*this) : nullptr) s->unscaled = on;
  return *this;
}
Tween& Tween::SetTarget(const void* t) {
  if (auto* s = owner_ ? owner_->Get(*this) : nullptr) s->target = t;
  return *this;
}
// Without an owner, KillOwnedBy no longer finds the tween, so it can outlast the component that
// made it.
Tween& Tween::Detached() {
  if (auto* s = owner_ ? owner_->Get(*this) : nullptr) s->owner = nullptr;
  return *this;
}
// A negative count repeats until killed, and 0 is taken as 1. ApplyChain does not read this, so a
// chain's child plays once per pass of the chain.
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (auto* s = owner_ ? owner_->Get(*this) : nullptr) {
    s->loops = loops == 0 ? 1 : loops;
    s->loopType = type;
  }
  return *this;
}
Tween& Tween::OnUpdate(Callback<void()> cb) {
  if (auto* s = owner_ ? owner_->Get(*this) : nullptr) s->onUpdate = std::move(cb);
  return *this;
}
Tween& Tween::OnComplete(Callback<void()> cb) {
  if (auto* s = owner_ ? owner_->Get(*this) : nullptr) s->onComplete = std::move(cb);
  return *this;
}
// With complete, the end value is applied and the callbacks run before the slot goes; without it,
// the tween stops where it is and OnComplete is not called.
void Tween::Kill(bool complete) {
  if (!owner_ || !owner_->Get(*this)) return;
  if (complete) {
    owner_->CompleteSlot(index_);
  } else {
    owner_->KillSlot(index_);
  }
}
void Tween::Complete() { Kill(true); }
// Advance skips a paused slot entirely, so its delay stops counting too. A chain's child is not
// held by its own pause.
void Tween::Pause() {
  if (auto* s = owner_ ? owner_->Get(*this) : nullptr) s->paused = true;
}
void Tween::Play() {
  if (auto* s = owner_ ? owner_->Get(*this) : nullptr) s->paused = false;
}
bool Tween::IsActive() const { return owner_ && owner_->Get(*this); }
bool Tween::IsPlaying() const {
  const auto* s = owner_ ? owner_->Get(*this) : nullptr;
  return s && !s->paused;
}
// Time within the current loop, as Step subtracts the duration after each one. It does not move
// for a chain's child.
float Tween::Elapsed() const {
  const auto* s = owner_ ? owner_->Get(*this) : nullptr;
  return s ? s->elapsed : 0.0f;
}
float Tween::Duration() const {
  const auto* s = owner_ ? owner_->Get(*this) : nullptr;
  return s ? s->duration : 0.0f;
}

// ---------------------------------------------------------------- chains

TweenChain& TweenChain::Append(Tween t) {
  auto* c = chain_.owner_ ? chain_.owner_->Get(chain_) : nullptr;
  // Indices mean something only within one pool, so both handles must share it. After a 1 s tween,
  // a 0.5 s one starts at 1 and the chain lasts 1.5.
  if (c && t.owner_ == chain_.owner_) chain_.owner_->AddChild(chain_.index_, t.index_, c->chainEnd);
  return *this;
}
// Moves the end but not lastAppend, so a Join after an interval starts with the previous tween,
// not after the gap.
TweenChain& TweenChain::AppendInterval(float seconds) {
  if (auto* c = chain_.owner_ ? chain_.owner_->Get(chain_) : nullptr) {
    c->chainEnd += std::max(0.0f, seconds);
    c->duration = std::max(c->duration, c->chainEnd);
  }
  return *this;
}
// A zero-length child: ApplyChain finishes it, and so runs cb, in the first step whose time
// reaches it.
TweenChain& TweenChain::AppendCallback(Callback<void()> cb) {
  if (!chain_.owner_ || !chain_.owner_->Get(chain_)) return *this;
  Tween t = chain_.owner_->DelayedCall(0, std::move(cb));
  return Append(t);
}
TweenChain& TweenChain::Join(Tween t) {
  auto* c = chain_.owner_ ? chain_.owner_->Get(chain_) : nullptr;
  if (c && t.owner_ == chain_.owner_) chain_.owner_->AddChild(chain_.index_, t.index_, c->lastAppend);
  return *this;
}
// AddChild also records this start as lastAppend, so a following Join starts here. A following
// Append goes after the latest end in the chain.
TweenChain& TweenChain::Insert(float at, Tween t) {
  if (chain_.owner_ && chain_.owner_->Get(chain_) && t.owner_ == chain_.owner_)
    chain_.owner_->AddChild(chain_.index_, t.index_, std::max(0.0f, at));
  return *this;
}

// ---------------------------------------------------------------- service

Tweens::Tweens() {
  // Pushed from high to low, so slot 0 is on top and taken first. Advance walks by index, so
  // tweens from a fresh pool update in the order they were made.
  for (uint32_t i = 0; i < kDefaultSlots; ++i) {
    slots_.emplace_back();
    free_.push_back(static_cast<uint32_t>(kDefaultSlots - 1 - i));
  }
  free_.reserve(4096);
}

void Tweens::Reserve(std::size_t slots) {
  const std::size_t old = slots_.size();
  if (slots <= old) return;
  if (free_.capacity() < slots) free_.reserve(slots);
  // The new slots go under the free ones, lowest on top: taken only once those run out, in the
  // order growing would have made them.
  free_.insert(free_.begin(), slots - old, 0);
  // Growing from 4 to 6 puts 5, 4 at the front: 4 is taken before 5, and both after the slots
  // already free.
  for (std::size_t i = 0; i < slots - old; ++i) free_[i] = static_cast<uint32_t>(slots - 1 - i);
  while (slots_.size() < slots) slots_.emplace_back();
}

// The generation rises when a slot is freed, so an old handle fails here even after the slot is
// reused. A slot marked killed but not yet freed counts as gone.
Tweens::Slot* Tweens::Get(const Tween& t) {
  if (t.index_ >= slots_.size()) return nullptr;
  Slot& s = slots_[t.index_];
  return s.gen == t.gen_ && s.active && !s.killed ? &s : nullptr;
}
const Tweens::Slot* Tweens::Get(const Tween& t) const { return const_cast<Tweens*>(this)->Get(t); }

Tween Tweens::Make(Kind k, Vec4 from, Vec4 to, Quat qf, Quat qt, float duration,
                   Callback<void(const Vec4&, const Quat&), 64> set) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  // Kept across the reset; otherwise a handle to the slot's earlier tween could match the new one.
  uint32_t gen = s.gen;
  s = Slot{};
  s.gen = gen;
  s.active = true;
  // Made inside Advance, perhaps in a reused slot the loop has yet to reach: it waits for the next
  // frame.
  s.fresh = advancing_;
  s.kind = k;
  s.from = from;
  s.to = to;
  s.qfrom = qf;
  s.qto = qt;
  s.duration = std::max(0.0f, duration);
  s.set = std::move(set);
  // The component whose code is running now. Advance and CompleteSlot set it around callbacks, so
  // a tween made in one gets the same owner.
  s.owner = RunningComponentScope::current();
  return Tween(this, index, gen);
}

void Tweens::SetStartGetter(Tween t, Callback<void(Vec4&, Quat&), 64> g) {
  if (Slot* s = Get(t)) s->getFrom = std::move(g);
}

// The lambdas and the target hold the transform's bare address, so the tween must be killed before
// the transform goes; Kill with that address finds it.
Tween Tweens::Move(Transform& t, Vec3 to, float d) {
  Transform* p = &t;
  return Vector3From([p] { return p->position(); }, to, d, [p](Vec3 v) { p->SetPosition(v); }).SetTarget(p);
}
Tween Tweens::LocalMove(Transform& t, Vec3 to, float d) {
  Transform* p = &t;
  return Vector3From([p] { return p->localPosition(); }, to, d, [p](Vec3 v) { p->SetLocalPosition(v); }).SetTarget(p);
}
Tween Tweens::Rotate(Transform& t, Quat to, float d) {
  Transform* p = &t;
  return RotationFrom([p] { return p->rotation(); }, to, d, [p](Quat q) { p->SetRotation(q); }).SetTarget(p);
}
Tween Tweens::LocalRotate(Transform& t, Quat to, float d) {
  Transform* p = &t;
  return RotationFrom([p] { return p->localRotation(); }, to, d, [p](Quat q) { p->SetLocalRotation(q); }).SetTarget(p);
}
Tween Tweens::Scale(Transform& t, Vec3 to, float d) {
  Transform* p = &t;
  return Vector3From([p] { return p->localScale(); }, to, d, [p](Vec3 v) { p->SetLocalScale(v); }).SetTarget(p);
}

// The wait is the slot's delay; its zero duration then ends in the same step and runs cb. Even a
// delay of 0 waits for Advance.
Tween Tweens::DelayedCall(float delay, Callback<void()> cb) {
  Tween t = Make(kInterval, Vec4(0), Vec4(0), kIdentity, kIdentity, 0.0f, nullptr);
  t.SetDelay(delay).OnComplete(std::move(cb));
  return t;
}

TweenChain Tweens::Chain() { return TweenChain(Make(kChain, Vec4(0), Vec4(0), kIdentity, kIdentity, 0.0f, nullptr)); }

void Tweens::AddChild(uint32_t chain, uint32_t child, float at) {
  if (chain == child) return;
  Slot& c = slots_[child];
  // A slot has one next link, so it can be in one chain at most, and chains do not nest. A live
  // tween refused here goes on running by itself.
  if (!c.active || c.killed || c.chain >= 0 || c.kind == kChain) return;
  c.chain = static_cast<int32_t>(chain);
  // Added at 1 with a delay of 0.5 and a duration of 2, the child starts at 1.5 and the chain
  // lasts at least 3.5.
  c.chainStart = at + c.delay;
  c.delay = 0;
  Slot& ch = slots_[chain];
  if (ch.lastChild >= 0) {
    slots_[static_cast<uint32_t>(ch.lastChild)].next = static_cast<int32_t>(child);
  } else {
    ch.firstChild = static_cast<int32_t>(child);
  }
  ch.lastChild = static_cast<int32_t>(child);
  ch.lastAppend = at;
  ch.chainEnd = std::max(ch.chainEnd, c.chainStart + c.duration);
  ch.duration = std::max(ch.duration, ch.chainEnd);
}

void Tweens::StartSlot(Slot& s) {
  if (s.started) return;
  s.started = true;
  // The start value is read when the tween first runs, not when it is made, and later loops reuse
  // it.
  if (s.getFrom) s.getFrom(s.from, s.qfrom);
}

void Tweens::Apply(uint32_t index, float u) {
  Slot& s = slots_[index];
  if (s.kind == kInterval || s.kind == kChain || !s.set || s.muted) return;
  // InQuad at u = 0.25 gives 0.0625, so a value going from 0 to 8 is at 0.5.
  float f = s.curve ? s.curve->Evaluate(u) : EaseValue(s.ease, u);
  Vec4 v = s.from + (s.to - s.from) * f;
  Quat q = s.kind == kQuat ? glm::slerp(s.qfrom, s.qto, f) : s.qfrom;
  s.set(v, q);
}

void Tweens::ApplyChain(uint32_t index, float time) {
  // Children run in the order they were added, not by start time. Killed ones are passed over, but
  // their links are still followed.
  for (int32_t ci = slots_[index].firstChild; ci >= 0; ci = slots_[static_cast<uint32_t>(ci)].next) {
    auto c = static_cast<uint32_t>(ci);
    if (!slots_[c].active || slots_[c].killed) continue;
    float local = time - slots_[c].chainStart;
    if (local < 0 || slots_[c].doneInChain || slots_[c].muted) continue;
    StartSlot(slots_[c]);
    float d = slots_[c].duration;
    // At chain time 1.2, a 0.5 s child that starts at 1 is 0.2 in, so u = 0.4. A zero-length child
    // goes straight to its end.
    Apply(c, d > 0 ? std::min(local / d, 1.0f) : 1.0f);
    if (slots_[c].onUpdate) slots_[c].onUpdate();
    if (local >= d && slots_[c].active && !slots_[c].killed) {
      // Set before the callback, so that completing the chain from inside it does not run this
      // child again.
      slots_[c].doneInChain = true;
      if (slots_[c].onComplete) slots_[c].onComplete();
    }
    // The setter or a callback may have killed the whole chain.
    if (!slots_[index].active || slots_[index].killed) return;
  }
}

void Tweens::Step(uint32_t index, float dt) {
  Slot* s = &slots_[index];
  if (s->delay > 0) {
    s->delay -= dt;
    if (s->delay > 0) return;
    // Time left over from the delay counts toward the tween: a delay of 0.1 and a step of 0.25
    // leave 0.15.
    dt = -s->delay;
    s->delay = 0;
  }
  StartSlot(*s);
  s->elapsed += dt;
  // One long frame can pass several loops: a duration of 0.2, three loops and 0.5 elapsed end two
  // and leave the third halfway.
  for (;;) {
    // Looked up again after callbacks, which may add slots or kill this one.
    s = &slots_[index];
    bool finished = s->elapsed >= s->duration;
    float local = finished ? s->duration : s->elapsed;
    float u = s->duration > 0 ? local / s->duration : 1.0f;
    // Yoyo runs the odd passes backwards, counting from 0. Chains ignore it and play forwards.
    bool reversed = s->loopType == LoopType::Yoyo && (s->loop & 1);
    if (s->kind == kChain) {
      ApplyChain(index, local);
    } else {
      Apply(index, reversed ? 1.0f - u : u);
    }
    s = &slots_[index];
    if (!s->active || s->killed) return;
    if (s->onUpdate) s->onUpdate();
    s = &slots_[index];
    if (!s->active || s->killed || !finished) return;
    // End of one loop.
    s->loop++;
    if (s->loops < 0 || s->loop < s->loops) {
      s->elapsed -= s->duration;
      // Lets the children play again on the next pass.
      if (s->kind == kChain)
        for (int32_t ci = s->firstChild; ci >= 0; ci = slots_[static_cast<uint32_t>(ci)].next)
          slots_[static_cast<uint32_t>(ci)].doneInChain = false;
      if (s->duration <= 0) return;  // zero-length loops advance once per frame
      continue;
    }
    // Runs before the kill, so the tween's handle still works inside the callback.
    if (s->onComplete) s->onComplete();
    KillSlot(index);
    return;
  }
}

void Tweens::CompleteSlot(uint32_t index) {
  Slot& s = slots_[index];
  if (!s.active || s.killed) return;
  RunningComponentScope running(const_cast<Component*>(s.owner));
  // A tween that has not run yet still needs its start value: a yoyo may end on it.
  StartSlot(s);
  s.delay = 0;
  // An even number of yoyo passes ends where it began: two loops go out and back, so the value is
  // from, not to.
  bool endsAtStart = s.loopType == LoopType::Yoyo && s.loops > 0 && (s.loops % 2 == 0);
  if (s.kind == kChain) {
    ApplyChain(index, s.duration);
  } else {
    Apply(index, endsAtStart ? 0.0f : 1.0f);
  }
  Slot& s2 = slots_[index];
  if (!s2.active || s2.killed) return;
  s2.killed = true;  // no re-entry from the callbacks below
  if (s2.onUpdate) s2.onUpdate();
  if (slots_[index].onComplete) slots_[index].onComplete();
  // Cleared because KillSlot, outside Advance, frees just the slot itself when it is already
  // marked, and a chain's children would stay behind.
  slots_[index].killed = false;
  KillSlot(index);
}

void Tweens::KillSlot(uint32_t index) {
  Slot& s = slots_[index];
  if (!s.active) return;
  if (s.killed && !advancing_) {
    FreeSlot(index);
    return;
  }
  s.killed = true;
  for (int32_t ci = s.firstChild; ci >= 0;) {
    int32_t nx = slots_[static_cast<uint32_t>(ci)].next;
    slots_[static_cast<uint32_t>(ci)].killed = true;
    if (!advancing_) FreeSlot(static_cast<uint32_t>(ci));
    ci = nx;
  }
  // The slot's own callback may be running now, and freeing would destroy it; the sweep in Advance
  // does it later.
  if (advancing_) {
    anyKilled_ = true;
  } else {
    FreeSlot(index);
  }
}

void Tweens::FreeSlot(uint32_t index) {
  Slot& s = slots_[index];
  // Keeps an index from entering the free list twice, which would give two tweens one slot.
  if (!s.active) return;
  s.active = false;
  s.killed = false;
  s.gen++;
  s.set.Reset();
  s.getFrom.Reset();
  s.onUpdate.Reset();
  s.onComplete.Reset();
  free_.push_back(index);
}

int Tweens::Kill(const void* target, bool complete) {
  // Null would match tweens that have no target.
  if (!target) return 0;
  int n = 0;
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.active || s.killed || s.target != target) continue;
    ++n;
    if (complete) {
      CompleteSlot(i);
    } else {
      KillSlot(i);
    }
  }
  return n;
}

int Tweens::Complete(const void* target) { return Kill(target, true); }

int Tweens::KillOwnedBy(const Component* owner) {
  if (!owner) return 0;
  int n = 0;
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.active || s.killed || s.owner != owner) continue;
    ++n;
    // A chain goes with all its children, whoever owns them.
    if (s.chain < 0) {
      KillSlot(i);
      continue;
    }
    // Part of someone else's chain: it keeps its place in the timeline, but none of its
    // callbacks runs again (they are freed with the chain; one may be running now).
    s.owner = nullptr;
    s.muted = true;
  }
  return n;
}

void Tweens::KillAll(bool complete) {
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    // Children are left to their chain, which finishes or kills them in its own order.
    if (!slots_[i].active || slots_[i].killed || slots_[i].chain >= 0) continue;
    if (complete) {
      CompleteSlot(i);
    } else {
      KillSlot(i);
    }
  }
}

// A null target counts every live slot, with chains and their children counted separately.
int Tweens::ActiveCount(const void* target) const {
  int n = 0;
  for (const Slot& s : slots_)
    if (s.active && !s.killed && (!target || s.target == target)) ++n;
  return n;
}

void Tweens::Advance(float dt, float udt) {
  advancing_ = true;
  // Fixed before the loop, so slots added by callbacks are not stepped this frame; reused ones are
  // caught by fresh.
  const uint32_t n = static_cast<uint32_t>(slots_.size());
  for (uint32_t i = 0; i < n; ++i) {
    Slot& s = slots_[i];
    if (!s.active || s.killed || s.fresh || s.paused || s.chain >= 0) continue;
    RunningComponentScope running(const_cast<Component*>(s.owner));
    Step(i, s.unscaled ? udt : dt);
  }
  advancing_ = false;
  // Runs after advancing_ is cleared, when no tween callback from the loop is still on the stack.
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    s.fresh = false;
    if (anyKilled_ && s.active && s.killed) FreeSlot(i);
  }
  anyKilled_ = false;
}

}  // namespace gh
