#pragma once
// A list of Callbacks raised together: what one game part announces and others act on. The
// slots are fixed, so subscribing at scene build and raising during play never touch the heap.
// Handlers run in subscription order. A handler may unsubscribe itself or others while the
// list is being raised (freed slots are reused only after the raise); one subscribed during a
// raise is called from the next raise on.
#include <array>
#include <cstddef>
#include <string_view>

#include "platform/core/Callback.h"

namespace gh {

namespace detail {
// Logs one error naming the list: more subscribers than slots is a wiring fault.
void EventListFull(std::string_view name, std::size_t capacity);
}  // namespace detail

class EventListBase {
 public:
  virtual void Remove(int id) = 0;

 protected:
  ~EventListBase() = default;
};

// Unsubscribes when it goes (or on Reset). Move-only; an empty one does nothing. It must not
// outlive its list: components die before their scene's services, so a member is safe.
class Subscription {
 public:
  Subscription() = default;
  Subscription(EventListBase* list, int id) : list_(list), id_(id) {}
  Subscription(Subscription&& o) noexcept : list_(o.list_), id_(o.id_) { o.list_ = nullptr; }
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      list_ = o.list_;
      id_ = o.id_;
      o.list_ = nullptr;
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }
  void Reset() {
    if (list_) list_->Remove(id_);
    list_ = nullptr;
  }
  explicit operator bool() const { return list_ != nullptr; }

 private:
  EventListBase* list_ = nullptr;
  int id_ = -1;
};

template <class Sig, std::size_t Capacity = 8>
class EventList;

template <class... Args, std::size_t Capacity>
class EventList<void(Args...), Capacity> final : public EventListBase {
 public:
  using Handler = Callback<void(Args...)>;

  explicit EventList(std::string_view name) : name_(name) {}
  EventList(const EventList&) = delete;
  EventList& operator=(const EventList&) = delete;
  ~EventList() = default;

  // An empty Subscription (and one error line) when every slot is taken.
  [[nodiscard]] Subscription Subscribe(Handler h) {
    for (std::size_t i = 0; i < Capacity; ++i) {
      Slot& s = slots_[i];
      if (s.live || s.fn) continue;  // a slot freed during a raise is still being swept
      s.fn = std::move(h);
      s.live = true;
      s.order = ++lastOrder_;
      return Subscription(this, static_cast<int>(i));
    }
    detail::EventListFull(name_, Capacity);
    return {};
  }

  void Raise(Args... args) {
    // Subscription order, which is slot order only until a slot is reused.
    ++raising_;
    const unsigned long last = lastOrder_;  // subscribed during this raise: from the next one on
    unsigned long after = 0;
    for (;;) {
      Slot* next = nullptr;
      for (Slot& s : slots_)
        if (s.live && s.order > after && s.order <= last && (!next || s.order < next->order)) next = &s;
      if (!next) break;
      after = next->order;
      next->fn(args...);
    }
    if (--raising_ == 0) Sweep();
  }

  std::size_t count() const {
    std::size_t n = 0;
    for (const Slot& s : slots_) n += s.live ? 1 : 0;
    return n;
  }
  std::string_view name() const { return name_; }

  void Remove(int id) override {
    if (id < 0 || static_cast<std::size_t>(id) >= Capacity) return;
    Slot& s = slots_[static_cast<std::size_t>(id)];
    s.live = false;
    if (raising_ == 0) s.fn.Reset();  // otherwise the running handler may be this one
  }

 private:
  struct Slot {
    Handler fn;
    bool live = false;
    unsigned long order = 0;
  };
  void Sweep() {
    for (Slot& s : slots_)
      if (!s.live) s.fn.Reset();
  }

  std::string_view name_;
  std::array<Slot, Capacity> slots_{};
  unsigned long lastOrder_ = 0;
  int raising_ = 0;
};

}  // namespace gh
