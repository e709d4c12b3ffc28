#include "flow/WaveRules.h"

#include <algorithm>

namespace gh::WaveRules {

int GrowthFormula(int level, float growthModifier) {
  float n = static_cast<float>(level);
  float v = (n * growthModifier) * (2.0f * n);
  return static_cast<int>(v);  // truncates toward zero
}

int ZombieHealth(int wave) { return GrowthFormula(wave, 0.1f) + 550; }
int BossZombieHealth(int wave) { return GrowthFormula(wave, 0.4f) + 850; }

float WithCrystalBonus(float health, int crystals) {
  if (crystals <= 0) return health;
  return health + (health / 100.0f) * static_cast<float>(crystals * 20);
}

Resume ResumeFromSaved(int w) {
  if (w > 0 && (w - 1) % 10 != 0) return {w - 1, false};
  if (w > 0) return {w, true};  // 1, 11, 21...: a counter of w - 1 would wake the boss
  return {w, false};
}

int WaveAfterDeath(int savedWave) { return std::max(0, savedWave - 5); }

bool IsBossWave(int wave) { return wave != 0 && wave % 10 == 0; }

}  // namespace gh::WaveRules
