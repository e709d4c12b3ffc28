/*
 * Climbs the parent links to the root and looks for a Damageable only there.
 */
#include "game/Damageable.h"

#include "platform/core/Object.h"

namespace gh {

Damageable* DamageableOf(const SceneObject* o) {
  if (!o) return nullptr;
  while (o->parent()) o = o->parent();
  return o->GetComponent<Damageable>();
}

}  // namespace gh
