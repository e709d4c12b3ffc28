#pragma once
// The one seeded random source. Game logic uses only this, so runs with one seed replay exactly.
#include <cstdint>

#include "platform/core/Math.h"

namespace gh {

class Random {
 public:
  static void InitState(uint64_t seed);
  // [min, max); returns min when max <= min.
  static int Range(int min, int max);
  // [min, max], both ends reachable.
  static float Range(float min, float max);
  // [0, 1].
  static float value();
  static Vec3 insideUnitSphere();
  static Vec2 insideUnitCircle();
  static Vec3 onUnitSphere();
  static Quat rotation();
  // 2D Perlin noise in [0, 1].
  static float PerlinNoise(float x, float y);
  // Raw 32 random bits.
  static uint32_t NextU32();
};

}  // namespace gh
