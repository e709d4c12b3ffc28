/*
 * Keeps decals in a ring of fixed size: placing one fills the slot under the cursor and steps the
 * cursor round, so a full pool overwrites its oldest.
 */
#include "platform/render/Decals.h"

#include <algorithm>
#include <cmath>

namespace gh {

DecalPool::DecalPool(int capacity) : slots_(static_cast<std::size_t>(std::clamp(capacity, 1, 4096))) {}

int DecalPool::Place(DecalKind kind, Vec3 point, Vec3 normal, float size) {
  const float len = glm::length(normal);
  // Written as a negated test so that a NaN length is refused too.
  if (!(len > 1e-6f) || !std::isfinite(len) || !std::isfinite(point.x + point.y + point.z)) return -1;
  const int slot = next_;
  Decal& d = slots_[static_cast<std::size_t>(slot)];
  ++placed_;
  // A cheap scramble of the serial for the turn and the drawing.
  uint32_t h = placed_ * 2654435761u;
  h ^= h >> 15;
  d.position = point;
  d.normal = normal / len;
  d.size = size > 0 ? std::min(size, 8.0f) : DefaultSize(kind);
  d.angle = static_cast<float>(h & 0xFFFFu) / 65536.0f * 2 * kPi;
  d.kind = kind;
  d.variant = static_cast<uint8_t>((h >> 16) & 1u);
  d.serial = placed_;
  next_ = (next_ + 1) % capacity();
  count_ = std::min(count_ + 1, capacity());
  return slot;
}

void DecalPool::Clear() {
  // The count of decals placed is kept, so serials go on rising after a clear.
  count_ = 0;
  next_ = 0;
}

}  // namespace gh
