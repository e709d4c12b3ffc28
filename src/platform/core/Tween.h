#pragma once
// Tweens: values moved from a start to an end over a duration with an ease or a keyframed curve.
// They run on game time (frozen at timeScale 0) unless marked unscaled. Each may carry a target,
// so that every tween of one object can be completed or killed at once. Completing jumps to the
// end value and fires the completion callback. Tweens made during the tween pass start next frame.
// A tween started while a component's hook, sequence or tween callback runs belongs to that
// component and is killed when it is destroyed (its callbacks may use it); Detached() says that
// a tween is meant to outlive its starter.
//
//   scene.tweens().Float(0, 1, 0.3f, [this](float a) { group->alpha = a; })
//       .SetEase(Ease::OutQuad).SetTarget(group).OnComplete([this] { Hide(); });
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Curve.h"
#include "platform/core/Math.h"

namespace gh {

class Transform;
class Component;

enum class Ease : uint8_t {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
  Default = OutQuad,
};

// Eased progress for t in [0, 1]; 0 at 0 and 1 at 1 for every ease (back and elastic overshoot between).
float EaseValue(Ease ease, float t);

enum class LoopType : uint8_t { Restart, Yoyo };

class Tweens;

// Handle to a tween. Stays safe to use after the tween ended: calls then do nothing.
class Tween {
 public:
  Tween() = default;
  Tween& SetEase(Ease e);
  // The curve is read, not copied: it must outlive the tween.
  Tween& SetEase(const AnimationCurve* curve);
  Tween& SetDelay(float seconds);
  Tween& SetUnscaled(bool on = true);
  Tween& SetTarget(const void* target);
  // Belongs to the scene, not to the component that started it: runs on after that one is
  // destroyed, so its callbacks must not reach it.
  Tween& Detached();
  // -1 loops forever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& OnUpdate(Callback<void()> cb);
  Tween& OnComplete(Callback<void()> cb);
  void Kill(bool complete = false);
  void Complete();
  void Pause();
  void Play();
  bool IsActive() const;
  bool IsPlaying() const;
  float Elapsed() const;
  float Duration() const;
  explicit operator bool() const { return IsActive(); }

 private:
  friend class Tweens;
  friend class TweenChain;
  Tween(Tweens* o, uint32_t i, uint32_t g) : owner_(o), index_(i), gen_(g) {}
  Tweens* owner_ = nullptr;
  uint32_t index_ = 0;
  uint32_t gen_ = 0;
};

// A timeline of tweens: Append places after what is there, Join alongside the last appended,
// Insert at a time. The chain itself is a tween (target, completion, kill, unscaled, delay).
class TweenChain {
 public:
  TweenChain& Append(Tween t);
  TweenChain& AppendInterval(float seconds);
  TweenChain& AppendCallback(Callback<void()> cb);
  TweenChain& Join(Tween t);
  TweenChain& Insert(float at, Tween t);
  Tween& tween() { return chain_; }
  operator Tween() const { return chain_; }  // NOLINT

 private:
  friend class Tweens;
  explicit TweenChain(Tween t) : chain_(t) {}
  Tween chain_;
};

class Tweens {
 public:
  static constexpr std::size_t kDefaultSlots = 256;
  Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;
  // Room for `slots` live tweens without a heap allocation; scene start sizes it by the scene.
  // Slots are handed out in the same order as without it.
  void Reserve(std::size_t slots);

  template <class F>
  Tween Float(float from, float to, float duration, F set) {
    return Make(kFloat, Vec4(from, 0, 0, 0), Vec4(to, 0, 0, 0), kIdentity, kIdentity, duration,
                [set](const Vec4& v, const Quat&) mutable { set(v.x); });
  }
  template <class F>
  Tween Vector2(Vec2 from, Vec2 to, float duration, F set) {
    return Make(kVec, Vec4(from, 0, 0), Vec4(to, 0, 0), kIdentity, kIdentity, duration,
                [set](const Vec4& v, const Quat&) mutable { set(Vec2(v)); });
  }
  template <class F>
  Tween Vector3(Vec3 from, Vec3 to, float duration, F set) {
    return Make(kVec, Vec4(from, 0), Vec4(to, 0), kIdentity, kIdentity, duration,
                [set](const Vec4& v, const Quat&) mutable { set(Vec3(v)); });
  }
  template <class F>
  Tween Vector4(Vec4 from, Vec4 to, float duration, F set) {
    return Make(kVec, from, to, kIdentity, kIdentity, duration, [set](const Vec4& v, const Quat&) mutable { set(v); });
  }
  template <class F>
  Tween ColorTo(Color from, Color to, float duration, F set) {
    return Vector4(from, to, duration, std::move(set));
  }
  // Shortest way between the two rotations.
  template <class F>
  Tween Rotation(Quat from, Quat to, float duration, F set) {
    return Make(kQuat, Vec4(0), Vec4(0), from, to, duration, [set](const Vec4&, const Quat& q) mutable { set(q); });
  }
  // Like Float, but the start value is read when the tween starts (after its delay).
  template <class G, class F>
  Tween FloatFrom(G get, float to, float duration, F set) {
    Tween t = Float(0, to, duration, std::move(set));
    SetStartGetter(t, [get](Vec4& f, Quat&) mutable { f.x = get(); });
    return t;
  }
  template <class G, class F>
  Tween Vector3From(G get, Vec3 to, float duration, F set) {
    Tween t = Vector3(Vec3(0), to, duration, std::move(set));
    SetStartGetter(t, [get](Vec4& f, Quat&) mutable { f = Vec4(get(), 0); });
    return t;
  }
  template <class G, class F>
  Tween RotationFrom(G get, Quat to, float duration, F set) {
    Tween t = Rotation(kIdentity, to, duration, std::move(set));
    SetStartGetter(t, [get](Vec4&, Quat& q) mutable { q = get(); });
    return t;
  }
  // Transform tweens start from the transform's value when they start; their target is the transform.
  Tween Move(Transform& t, Vec3 to, float duration);
  Tween LocalMove(Transform& t, Vec3 to, float duration);
  Tween Rotate(Transform& t, Quat to, float duration);
  Tween LocalRotate(Transform& t, Quat to, float duration);
  Tween Scale(Transform& t, Vec3 to, float duration);

  // Calls cb after the delay (a tween of nothing).
  Tween DelayedCall(float delay, Callback<void()> cb);
  TweenChain Chain();

  // Ends every tween with this target; returns how many.
  int Kill(const void* target, bool complete = false);
  int Complete(const void* target);
  // Kills every tween started by this component (not Detached ones); returns how many.
  int KillOwnedBy(const Component* owner);
  void KillAll(bool complete = false);
  int ActiveCount(const void* target = nullptr) const;

  // The frame loop's tween pass.
  void Advance(float scaledDt, float unscaledDt);

 private:
  friend class Tween;
  friend class TweenChain;
  enum Kind : uint8_t { kFloat, kVec, kQuat, kInterval, kChain };
  struct Slot {
    uint32_t gen = 0;
    bool active = false, started = false, paused = false, unscaled = false, killed = false, fresh = false;
    bool doneInChain = false;
    bool muted = false;  // a chain part whose owner is gone
    Kind kind = kFloat;
    Ease ease = Ease::Default;
    LoopType loopType = LoopType::Restart;
    int loops = 1, loop = 0;
    float duration = 0, elapsed = 0, delay = 0, chainStart = 0, chainEnd = 0, lastAppend = 0;
    const AnimationCurve* curve = nullptr;
    const void* target = nullptr;
    const Component* owner = nullptr;
    Vec4 from{0}, to{0};
    Quat qfrom{1, 0, 0, 0}, qto{1, 0, 0, 0};
    int32_t chain = -1, firstChild = -1, lastChild = -1, next = -1;
    Callback<void(const Vec4&, const Quat&), 64> set;
    Callback<void(Vec4&, Quat&), 64> getFrom;
    Callback<void()> onUpdate, onComplete;
  };
  Tween Make(Kind k, Vec4 from, Vec4 to, Quat qf, Quat qt, float duration,
             Callback<void(const Vec4&, const Quat&), 64> set);
  void SetStartGetter(Tween t, Callback<void(Vec4&, Quat&), 64> g);
  Slot* Get(const Tween& t);
  const Slot* Get(const Tween& t) const;
  void StartSlot(Slot& s);
  void Apply(uint32_t index, float u);
  void ApplyChain(uint32_t index, float time);
  void Step(uint32_t index, float dt);
  void CompleteSlot(uint32_t index);
  void KillSlot(uint32_t index);
  void FreeSlot(uint32_t index);
  void AddChild(uint32_t chain, uint32_t child, float at);

  std::deque<Slot> slots_;
  std::vector<uint32_t> free_;
  bool advancing_ = false;
  bool anyKilled_ = false;
};

}  // namespace gh
