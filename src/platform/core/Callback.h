#pragma once
// A move-only callable stored inline, so tweens, sequences and UI handlers never touch the heap
// when they are set up during play. Captures larger than the buffer fail to compile.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace gh {

template <class Sig, std::size_t Size = 48>
class Callback;

template <class R, class... Args, std::size_t Size>
class Callback<R(Args...), Size> {
 public:
  Callback() = default;
  Callback(std::nullptr_t) {}
  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, Callback> && std::is_invocable_r_v<R, D&, Args...>>>
  Callback(F&& f) {  // NOLINT: implicit by design, like std::function
    static_assert(sizeof(D) <= Size, "capture too large for Callback; capture less or raise Size");
    static_assert(alignof(D) <= alignof(std::max_align_t));
    new (buf_) D(std::forward<F>(f));
    call_ = [](void* p, Args... a) -> R { return (*static_cast<D*>(p))(std::forward<Args>(a)...); };
    ops_ = [](void* dst, void* src) {
      if (dst) new (dst) D(std::move(*static_cast<D*>(src)));
      static_cast<D*>(src)->~D();
    };
  }
  Callback(Callback&& o) noexcept { MoveFrom(o); }
  Callback& operator=(Callback&& o) noexcept {
    if (this != &o) {
      Reset();
      MoveFrom(o);
    }
    return *this;
  }
  Callback(const Callback&) = delete;
  Callback& operator=(const Callback&) = delete;
  ~Callback() { Reset(); }

  explicit operator bool() const { return call_ != nullptr; }
  R operator()(Args... a) const { return call_(const_cast<unsigned char*>(buf_), std::forward<Args>(a)...); }
  void Reset() {
    if (ops_) ops_(nullptr, buf_);
    call_ = nullptr;
    ops_ = nullptr;
  }

 private:
  void MoveFrom(Callback& o) {
    if (o.ops_) o.ops_(buf_, o.buf_);
    call_ = o.call_;
    ops_ = o.ops_;
    o.call_ = nullptr;
    o.ops_ = nullptr;
  }
  alignas(std::max_align_t) unsigned char buf_[Size];
  R (*call_)(void*, Args...) = nullptr;
  void (*ops_)(void*, void*) = nullptr;
};

}  // namespace gh
