#pragma once
// The game's growth curve, shared by the wave director's health and the boss's crystals:
// trunc((level * modifier) * (2 * level)) in single precision, saturated at the int limits.
#include <climits>

namespace gh {

inline int GrowthFormula(int level, float growthModifier) {
  const float n = static_cast<float>(level);
  const float v = (n * growthModifier) * (2.0f * n);
  if (v != v) return 0;
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);  // truncates toward zero
}

}  // namespace gh
