/*
 * Computes zombie health from the wave number and picks the next, resumed or boss wave, with no
 * shared state. Sums run in 64 bits before clamping, so they cannot overflow.
 */
#include "flow/WaveRules.h"

#include "game/Growth.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace gh::WaveRules {
namespace {
int SaturatedSum(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }
}  // namespace

int ToHealth(float v) {
  // NaN alone is unequal to itself; it and out-of-range values return early because casting them
  // to int is undefined.
  if (v != v) return 0;
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);  // truncates toward zero
}

int GrowthFormula(int level, float growthModifier) { return gh::GrowthFormula(level, growthModifier); }

int ZombieHealth(int wave) { return SaturatedSum(int64_t(GrowthFormula(wave, 0.1f)) + 550); }
int BossZombieHealth(int wave) { return SaturatedSum(int64_t(GrowthFormula(wave, 0.4f)) + 850); }

float WithCrystalBonus(float health, int crystals) {
  // With 3 crystals, 550 becomes 550 + 5.5 * 60 = 880.
  if (crystals <= 0) return health;
  return health + (health / 100.0f) * static_cast<float>(crystals * 20);
}

Resume ResumeFromSaved(int w) {
  // Saved wave 7 gives counter 6, but 11 stays 11, since 10 would satisfy IsBossWave.
  if (w > 0 && (w - 1) % 10 != 0) return {w - 1, false};
  if (w > 0) return {w, true};  // 1, 11, 21...: a counter of w - 1 would wake the boss
  return {w, false};
}

int NextWave(int wave) { return wave == INT_MAX ? wave : wave + 1; }

int WaveAfterDeath(int savedWave) { return SaturatedSum(std::max<int64_t>(0, int64_t(savedWave) - 5)); }

bool IsBossWave(int wave) { return wave != 0 && wave % 10 == 0; }

}  // namespace gh::WaveRules
