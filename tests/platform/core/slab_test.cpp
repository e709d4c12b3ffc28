// The block slab behind scene objects and physics states, in its pooled form (the sanitized build
// hands the classes the plain heap instead, but the pool itself is tested here either way).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/Slab.h"

namespace gh::test {
namespace {

TEST(Slab, BlocksComeInCreationOrderAlignedAndFreedOnesAreTakenAgainFirst) {
  using S = BlockSlab<40, 16, true>;
  static_assert(S::kBlock == 48);
  // A fresh chunk: later blocks follow the earlier ones, one block apart.
  std::vector<unsigned char*> got;
  for (std::size_t i = 0; i < S::kPerChunk; ++i) got.push_back(static_cast<unsigned char*>(S::Take()));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(got[i]) % 16, 0u) << i;
    if (i > 0) {
      EXPECT_EQ(got[i] - got[i - 1], 48) << i;
    }
  }
  // A full chunk starts another; nothing is handed out twice.
  void* next = S::Take();
  EXPECT_EQ(std::count(got.begin(), got.end(), next), 0);
  // Freed blocks come back, the last freed first.
  S::Give(got[10]);
  S::Give(got[3]);
  EXPECT_EQ(S::Take(), got[3]);
  EXPECT_EQ(S::Take(), got[10]);
  S::Give(next);
  for (unsigned char* p : got) S::Give(p);
}

TEST(Slab, ThreadsTakingAndGivingAtOnceNeverShareABlock) {
  using S = BlockSlab<64, 8, true>;
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::vector<void*>> held(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&held, t] {
      for (int i = 0; i < kEach; ++i) {
        void* p = S::Take();
        *static_cast<int*>(p) = t;  // written while held: a shared block would be overwritten
        held[static_cast<std::size_t>(t)].push_back(p);
        if (i % 3 == 2) {  // give some back meanwhile
          void* q = held[static_cast<std::size_t>(t)][static_cast<std::size_t>(i / 2)];
          held[static_cast<std::size_t>(t)][static_cast<std::size_t>(i / 2)] = nullptr;
          EXPECT_EQ(*static_cast<int*>(q), t);
          S::Give(q);
        }
      }
    });
  for (auto& th : threads) th.join();
  std::set<void*> all;
  std::size_t live = 0;
  for (int t = 0; t < kThreads; ++t)
    for (void* p : held[static_cast<std::size_t>(t)])
      if (p) {
        ++live;
        all.insert(p);
        EXPECT_EQ(*static_cast<int*>(p), t);
      }
  EXPECT_EQ(all.size(), live);
  for (auto& v : held)
    for (void* p : v) S::Give(p);
}

}  // namespace
}  // namespace gh::test
