#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   Sequence Enemy::Sink() {
//     co_await Wait(2.0f);                 // game time: stops while timeScale is 0
//     co_await WaitUnscaled(1.0f);         // real time
//     co_await NextFrame();
//     co_await Until([this] { return dead; });
//     co_await Await(StartSequence(Other()));
//   }
//   StartSequence(Sink());
//
// A started sequence runs until its first wait at once. Resuming never allocates; starting one
// takes its frame from a recycling pool. Write sequences as member functions or free functions
// that take their inputs by value: a lambda's captures die before the sequence resumes.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace gh {

class Sequence {
 public:
  enum class WaitKind : uint8_t { None, Scaled, Unscaled, NextFrame, Until, Await };
  struct promise_type {
    WaitKind kind = WaitKind::None;
    int64_t suspendFrame = 0;
    float until = 0;
    bool (*pred)(void*) = nullptr;
    void* predCtx = nullptr;
    uint32_t awaitId = 0;

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
    static void* operator new(std::size_t n);
    static void operator delete(void* p, std::size_t n);
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Sequence() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return static_cast<bool>(h_); }

  // Tops the frame pool up so that `count` sequences made like `make()` can wait at once without
  // a heap allocation; scene start warms what play starts later. `make` only creates one (a
  // sequence runs when started), which goes back to the pool at once.
  template <class F>
  static void Reserve(int count, F&& make) {
    { Sequence probe = make(); }
    ReserveLastClass(count);
  }

 private:
  static void ReserveLastClass(int count);  // the size class of the frame freed last
  Handle h_;
};

namespace detail {
void MarkSuspend(Sequence::promise_type& p, Sequence::WaitKind k);
float ScaledNow();
float UnscaledNow();

struct TimeAwait {
  float seconds;
  bool unscaled;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    MarkSuspend(p, unscaled ? Sequence::WaitKind::Unscaled : Sequence::WaitKind::Scaled);
    p.until = (unscaled ? UnscaledNow() : ScaledNow()) + seconds;
  }
  void await_resume() const noexcept {}
};
struct FrameAwait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept { MarkSuspend(h.promise(), Sequence::WaitKind::NextFrame); }
  void await_resume() const noexcept {}
};
template <class F>
struct UntilAwait {
  F pred;
  bool await_ready() { return pred(); }
  void await_suspend(Sequence::Handle h) noexcept {
    auto& p = h.promise();
    MarkSuspend(p, Sequence::WaitKind::Until);
    p.predCtx = &pred;
    p.pred = [](void* c) -> bool { return (*static_cast<F*>(c))(); };
  }
  void await_resume() const noexcept {}
};
struct SequenceAwait {
  uint32_t id;
  bool await_ready() const noexcept;
  void await_suspend(Sequence::Handle h) const noexcept {
    MarkSuspend(h.promise(), Sequence::WaitKind::Await);
    h.promise().awaitId = id;
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Waits this many seconds of game (scaled) time; at least one frame.
inline detail::TimeAwait Wait(float seconds) { return {seconds, false}; }
// Waits this many seconds of unscaled time; at least one frame.
inline detail::TimeAwait WaitUnscaled(float seconds) { return {seconds, true}; }
// Resumes in the next frame (also while the game is frozen).
inline detail::FrameAwait NextFrame() { return {}; }
// Resumes in the first frame in which pred() is true (checked once per frame); no wait if true now.
template <class F>
detail::UntilAwait<F> Until(F pred) {
  return {std::move(pred)};
}
// Resumes once the other sequence has ended (stopped or finished).
inline detail::SequenceAwait Await(SequenceHandle other) { return {other.id}; }

// The per-scene scheduler. Sequences resume after OnUpdate, in the order they were started.
// Sequences run nested (one starts another, which runs to its first wait at once), so several
// can be running at one time. Stopping one that is running (from a sequence it started, by
// deactivating its object, by StopAllSequences) takes effect when control returns to it: it
// counts as stopped at once, runs on to its next wait and ends there without resuming.
// Starting a sequence on a component that is not active and enabled is refused (empty handle).
class Sequencer {
 public:
  Sequencer();
  ~Sequencer();
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;

  SequenceHandle Start(Component* owner, Sequence&& s);
  void Stop(SequenceHandle h);
  void StopAll(Component* owner);
  bool IsRunning(SequenceHandle h) const;
  // Resumes every sequence whose wait is over.
  void Resume();
  std::size_t runningCount() const;

 private:
  struct Entry {
    Sequence::Handle h;
    Component* owner;
    uint32_t id;
    bool stop;
    bool running;  // on the call stack now: its frame must not be destroyed
  };
  void RunOnce(std::size_t index);
  bool Ready(const Sequence::promise_type& p) const;
  void Finish(std::size_t index);
  std::vector<Entry> entries_;
  uint32_t nextId_ = 0;
  bool needsCompact_ = false;
};

}  // namespace gh
