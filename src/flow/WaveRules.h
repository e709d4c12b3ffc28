#pragma once
// The arithmetic of waves, kept apart from the components so it can be checked on its own.
// All of it is single-precision and evaluated left to right, as the game has always done it.
#include <cstdint>

namespace gh {

namespace WaveRules {

// Every result saturates at the int limits instead of wrapping: a wave number from a damaged
// save or a very long game must not turn a zombie's health negative.

// A float health as an int: truncated toward zero, saturated at the int limits.
int ToHealth(float health);
// trunc((n * 0.1) * (2n)) + 550
int ZombieHealth(int wave);
// trunc((n * 0.4) * (2n)) + 850
int BossZombieHealth(int wave);
// trunc((level * modifier) * (2 * level))
int GrowthFormula(int level, float growthModifier);
// health + (health / 100) * (crystals * 20): each standing crystal adds a fifth of the base.
float WithCrystalBonus(float health, int crystalsNotDestroyed);

// Where the wave counter starts for a saved wave, and whether the first NewWave keeps it.
struct Resume {
  int waveCount;
  bool skipCurrentWaveCount;
};
Resume ResumeFromSaved(int savedWave);

// The wave after this one (stays at INT_MAX).
int NextWave(int wave);
// The wave a dead player resumes from: five back, not below 0.
int WaveAfterDeath(int savedWave);

bool IsBossWave(int wave);

}  // namespace WaveRules

}  // namespace gh
