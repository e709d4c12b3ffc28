/*
 * Keeps a box as center and half size; the overlap tests and growing methods work on corners
 * derived from these, and growing converts the result back.
 */
#pragma once
// An axis-aligned box in world space: what Collider::bounds() answers.
#include "platform/core/Math.h"

namespace gh {

struct Bounds {
  Vec3 center{0};
  Vec3 extents{0};  // half the size

  // Needs mn <= mx on each axis: a negative extent makes Contains fail for every point.
  static Bounds FromMinMax(Vec3 mn, Vec3 mx) { return {(mn + mx) * 0.5f, (mx - mn) * 0.5f}; }
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  // Touching boxes intersect.
  bool Intersects(const Bounds& o) const {
    Vec3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
  }
  bool Contains(Vec3 p) const {
    Vec3 a0 = min(), a1 = max();
    return p.x >= a0.x && p.x <= a1.x && p.y >= a0.y && p.y <= a1.y && p.z >= a0.z && p.z <= a1.z;
  }
  // A default box is the origin point, not empty: adding (4, 2, 2) gives center (2, 1, 1).
  void Encapsulate(Vec3 p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }
  void Encapsulate(const Bounds& b) {
    *this = FromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max()));
  }
};

}  // namespace gh
