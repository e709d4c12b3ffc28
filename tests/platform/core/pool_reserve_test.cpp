// Pools sized at scene start: sequence frames and tween slots reserved then are what play takes,
// with no heap allocation and in the same order as a pool that grows.
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "SceneTest.h"
#include "platform/core/Sequence.h"
#include "platform/core/Tween.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
void* Allocate(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
// The library's temporary buffers take the nothrow forms: they must pair with the free below too.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace gh::test {
namespace {

using PoolReserve = SceneTest;

class Waiter : public Component {
 public:
  Sequence Hold(float seconds) {
    co_await Wait(seconds);
    ++done;
  }
  int done = 0;
};

TEST_F(PoolReserve, WhatWasReservedAtTheStartIsTakenWithoutTheHeap) {
  constexpr int kCrowd = 300;  // past the tween pool's default size
  std::vector<Waiter*> crowd;
  for (int i = 0; i < kCrowd; ++i) crowd.push_back(scene->CreateObject("W")->AddComponent<Waiter>());
  Step();
  Sequence::Reserve(kCrowd, [w = crowd[0]] { return w->Hold(1.0f); });
  scene->tweens().Reserve(Tweens::kDefaultSlots + kCrowd);

  g_allocations = 0;
  g_counting = true;
  for (Waiter* w : crowd) {
    w->StartSequence(w->Hold(0.5f));
    scene->tweens().Float(0, 1, 0.5f, [](float) {});
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  StepSeconds(0.6f);
  for (Waiter* w : crowd) EXPECT_EQ(w->done, 1);
}

// Tweens advance in slot order, so a reserve must hand out slots as growing would have.
TEST_F(PoolReserve, ReservedTweenSlotsComeInTheOrderAGrowingPoolGives) {
  std::vector<int> order[2];
  for (int reserve = 0; reserve < 2; ++reserve) {
    Tweens t;
    if (reserve) t.Reserve(800);
    std::vector<int>& out = order[reserve];
    std::vector<Tween> live;
    for (int i = 0; i < 400; ++i)
      live.push_back(t.Float(0, 1, 1.0f + static_cast<float>(i % 7) * 0.1f, [&out, i](float) { out.push_back(i); }));
    for (int i = 0; i < 400; i += 3) live[static_cast<std::size_t>(i)].Kill();
    t.Advance(0.01f, 0.01f);
    for (int i = 400; i < 700; ++i) t.Float(0, 1, 1.0f, [&out, i](float) { out.push_back(i); });
    t.Advance(0.01f, 0.01f);
    t.Advance(0.01f, 0.01f);
  }
  ASSERT_GT(order[0].size(), 1000u);
  EXPECT_EQ(order[0], order[1]);
}

}  // namespace
}  // namespace gh::test
