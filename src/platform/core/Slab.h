#pragma once
// Fixed-size blocks carved in creation order from chunks of `kPerChunk`, for the objects the
// per-frame passes walk by the thousand (scene objects with their transforms, physics bodies and
// colliders): the bones of one zombie, made one after another, end up side by side instead of
// strewn among the strings and lists made with them, so a pass over a crowd reads memory in
// order. A freed block is taken again first. Chunks are kept for the process's life (they are
// reused by the next scene). Thread-safe. The sanitized build uses the plain heap, so that the
// address sanitizer still sees every use after free.
#include <cstddef>
#include <mutex>
#include <new>

namespace gh {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSlabsPooled = false;
#else
inline constexpr bool kSlabsPooled = true;
#endif

template <std::size_t Size, std::size_t Align, bool Pooled = kSlabsPooled>
class BlockSlab {
 public:
  static constexpr std::size_t kPerChunk = 256;
  static constexpr std::size_t kBlock = (Size + Align - 1) / Align * Align;

  static void* Take() {
    if constexpr (!Pooled) return ::operator new(Size, std::align_val_t(Align));
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.free) {
      FreeBlock* b = s.free;
      s.free = b->next;
      return b;
    }
    if (s.left == 0) {
      s.next = static_cast<unsigned char*>(::operator new(kBlock * kPerChunk, std::align_val_t(kAlign)));
      s.left = kPerChunk;
    }
    void* p = s.next;
    s.next += kBlock;
    --s.left;
    return p;
  }

  static void Give(void* p) {
    if (!p) return;
    if constexpr (!Pooled) {
      ::operator delete(p, std::align_val_t(Align));
      return;
    }
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = s.free;
    s.free = b;
  }

 private:
  static_assert(Size >= sizeof(void*), "a free block holds the link to the next");
  static constexpr std::size_t kAlign = Align < 64 ? 64 : Align;  // chunks start on a cache line
  struct FreeBlock {
    FreeBlock* next;
  };
  struct State {
    std::mutex mutex;
    FreeBlock* free = nullptr;
    unsigned char* next = nullptr;
    std::size_t left = 0;
  };
  static State& state() {
    static State* s = new State;  // never destroyed: blocks may be given back during exit
    return *s;
  }
};

// Class-specific allocation for T from its slab; a derived class of another size uses the heap.
#define GH_SLAB_ALLOCATED(T)                                                                         \
  static void* operator new(std::size_t n) {                                                         \
    return n == sizeof(T) ? ::gh::BlockSlab<sizeof(T), alignof(T)>::Take()                               \
                          : ::operator new(n, std::align_val_t(alignof(T)));                        \
  }                                                                                                  \
  static void operator delete(void* p, std::size_t n) {                                             \
    if (n == sizeof(T)) {                                                                            \
      ::gh::BlockSlab<sizeof(T), alignof(T)>::Give(p);                                                    \
    } else {                                                                                         \
      ::operator delete(p, std::align_val_t(alignof(T)));                                            \
    }                                                                                                \
  }
}  // namespace gh
