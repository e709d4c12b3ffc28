#pragma once
// Anything a shot, a blast or a hazard can hurt: zombies now; crystals, barrels and the boss
// later. Weapons hold this interface, never the concrete class.
#include <string_view>

#include "platform/core/Math.h"

namespace gh {

class Rigidbody;
class SceneObject;

// What dealt a hit, for the trace: cause "shot", "explosion", "console", "object", ...; weapon
// the firing weapon's name ("" for none). The strings outlive the call (literals, table names).
struct HitSource {
  std::string_view cause = "unknown";
  std::string_view weapon = "";
};

class Damageable {
 public:
  // rb is the struck body (may be null), dir the shot's direction, damage >= 0. Ignored once
  // dead; every damaging hit raises GameEvents::damageDealt.
  virtual void DoHit(Rigidbody* rb, Vec3 dir, int damage, HitSource from = {}) = 0;
  virtual bool IsDead() const = 0;
  // What is left before the next hit kills; a blow of RemainingHealth() + 1 always does.
  virtual float RemainingHealth() const = 0;

 protected:
  ~Damageable() = default;
};

// The Damageable on the root of o's hierarchy (where a struck bone's owner lives), or null.
Damageable* DamageableOf(const SceneObject* o);

}  // namespace gh
