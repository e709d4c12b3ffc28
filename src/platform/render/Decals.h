#pragma once
// Marks left on surfaces: blood and bullet holes. A scene keeps a fixed pool (made with the
// scene); placing one into a full pool reuses the oldest. The window draws them as small quads
// that darken what lies under them; headless they are only kept.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace gh {

enum class DecalKind { Blood, BulletHole };

struct Decal {
  Vec3 position{0};  // on the surface
  Vec3 normal{0, 1, 0};  // unit, out of the surface
  float size = 0.2f;  // width in metres
  float angle = 0;    // turn about the normal, radians
  DecalKind kind = DecalKind::Blood;
  uint8_t variant = 0;  // which of the kind's drawings
  uint32_t serial = 0;  // 1 for the first placed; later ones are larger
};

class DecalPool {
 public:
  static constexpr int kDefaultCapacity = 256;
  explicit DecalPool(int capacity = kDefaultCapacity);  // [Limit: 1..4096]

  // Places a decal at `point` facing along `normal`; returns its slot, or -1 when the normal has no
  // direction. `size` <= 0 takes the kind's usual size. The turn and drawing follow from the
  // count of decals placed, so a replay places the same ones.
  int Place(DecalKind kind, Vec3 point, Vec3 normal, float size = 0);
  void Clear();

  int capacity() const { return static_cast<int>(slots_.size()); }
  int count() const { return count_; }
  uint32_t placed() const { return placed_; }
  // Slot i, 0 <= i < count(); slots are not in order of age.
  const Decal& at(int i) const { return slots_[static_cast<std::size_t>(i)]; }

  static float DefaultSize(DecalKind kind) { return kind == DecalKind::Blood ? 0.55f : 0.09f; }

 private:
  std::vector<Decal> slots_;
  int count_ = 0;
  int next_ = 0;  // the slot the next decal takes
  uint32_t placed_ = 0;
};

}  // namespace gh
