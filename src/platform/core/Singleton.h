#pragma once
// The one rule for static Instance singletons: register on creation by a policy, and read as
// none once the registered component is destroyed (scene changes destroy them).
#include "platform/core/Object.h"

namespace gh {

enum class SingletonPolicy {
  KeepFirstDestroyOther,  // a second instance destroys its own scene object
  KeepFirst,              // a second instance is left alone, unregistered
  KeepLast,               // the newest instance wins
};

// Returns true when self is now the Instance.
template <class T>
bool RegisterSingleton(T*& instance, T* self, SingletonPolicy policy) {
  if (instance && instance != self && policy != SingletonPolicy::KeepLast) {
    if (policy == SingletonPolicy::KeepFirstDestroyOther) Destroy(self->object());
    return false;
  }
  instance = self;
  self->BindInstanceSlot(&instance, [](void* slot, Component* c) {
    T*& ref = *static_cast<T**>(slot);
    if (ref && static_cast<Component*>(ref) == c) ref = nullptr;
  });
  return true;
}

}  // namespace gh
