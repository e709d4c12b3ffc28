/*
 * Pins the wave arithmetic of WaveRules on plain numbers, with no scene or save needed. Tables fix
 * health by wave, the counter a saved wave resumes with and the set-back after a death. A last
 * test drives the same functions to the int limits, where they must stop instead of wrapping.
 */
#include <gtest/gtest.h>

#include <climits>

#include "flow/WaveRules.h"

namespace gh {
namespace {

TEST(WaveRulesTest, HealthFormulaTable) {
  struct Row {
    int wave, zombie, boss;
  };
  // The growth (n * factor) * 2n loses its fraction: wave 3 gives 0.3 * 6 = 1.8, so 550 + 1 = 551,
  // and the boss 1.2 * 6 = 7.2, so 857.
  const Row rows[] = {{1, 550, 850},    {3, 551, 857},    {10, 570, 930},   {20, 630, 1170},
                      {25, 675, 1350},  {26, 685, 1390},  {50, 1050, 2850}, {100, 2550, 8850}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.wave);
    EXPECT_EQ(WaveRules::ZombieHealth(r.wave), r.zombie);
    EXPECT_EQ(WaveRules::BossZombieHealth(r.wave), r.boss);
  }
  EXPECT_EQ(WaveRules::GrowthFormula(10, 0.1f) + 1550, 1570) << "crystal health at wave 10";
}

TEST(WaveRulesTest, EachStandingCrystalAddsAFifthOfTheBase) {
  EXPECT_FLOAT_EQ(WaveRules::WithCrystalBonus(570, 2), 798.0f);
  EXPECT_FLOAT_EQ(WaveRules::WithCrystalBonus(570, 0), 570.0f);
  EXPECT_FLOAT_EQ(WaveRules::WithCrystalBonus(930, 5), 1860.0f);
}

TEST(WaveRulesTest, ResumeOfTheSavedWave) {
  struct Row {
    int saved, counter;
    bool skip;
    int firstWave;  // what the first NewWave starts
  };
  // The first NewWave adds one, so saved 10 resumes at 9. Saved 11 would resume at 10, a boss
  // wave, so it keeps 11 and sets the flag that stops the adding.
  const Row rows[] = {{0, 0, false, 1},   {1, 1, true, 1},     {2, 1, false, 2},   {5, 4, false, 5},
                      {10, 9, false, 10}, {11, 11, true, 11}, {12, 11, false, 12}, {21, 21, true, 21}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.saved);
    auto res = WaveRules::ResumeFromSaved(r.saved);
    EXPECT_EQ(res.waveCount, r.counter);
    EXPECT_EQ(res.skipCurrentWaveCount, r.skip);
    EXPECT_EQ(res.skipCurrentWaveCount ? res.waveCount : res.waveCount + 1, r.firstWave);
    EXPECT_FALSE(WaveRules::IsBossWave(res.waveCount) && !res.skipCurrentWaveCount)
        << "the first NewWave must never wake the boss";
  }
}

TEST(WaveRulesTest, DeathSetsTheWaveBackByFiveNotBelowZero) {
  EXPECT_EQ(WaveRules::WaveAfterDeath(3), 0);
  EXPECT_EQ(WaveRules::WaveAfterDeath(4), 0);
  EXPECT_EQ(WaveRules::WaveAfterDeath(17), 12);
  EXPECT_EQ(WaveRules::WaveAfterDeath(23), 18);
}

// A wave number from a damaged save (or a very long game) must not wrap: health stays
// positive, the counter and the set-back stop at the int limits.
TEST(WaveRulesTest, ArithmeticSaturatesAtTheIntLimits) {
  struct Row {
    int wave, zombie, boss;
  };
  // 51811 is the first wave whose (n * 0.4) * 2n passes INT_MAX, 103622 for (n * 0.1) * 2n.
  const Row rows[] = {{51810, 536855782, 2147421778}, {51811, 536876518, INT_MAX}, {103621, 2147462950, INT_MAX},
                      {103622, INT_MAX, INT_MAX},     {INT_MAX, INT_MAX, INT_MAX}};
  // Large waves also show float rounding: at 51810 the growth 536855220 is held as 536855232, and
  // adding 550 as an integer gives 536855782.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.wave);
    EXPECT_EQ(WaveRules::ZombieHealth(r.wave), r.zombie);
    EXPECT_EQ(WaveRules::BossZombieHealth(r.wave), r.boss);
  }
  EXPECT_EQ(WaveRules::NextWave(41), 42);
  EXPECT_EQ(WaveRules::NextWave(INT_MAX), INT_MAX);
  // A plain int subtraction of 5 would overflow here, and the result must still be 0.
  EXPECT_EQ(WaveRules::WaveAfterDeath(INT_MIN), 0);
  EXPECT_EQ(WaveRules::WaveAfterDeath(INT_MIN + 3), 0);
  EXPECT_EQ(WaveRules::WaveAfterDeath(INT_MAX), INT_MAX - 5);
  // C++ leaves the conversion of a float outside the int range undefined, so the nearest limit is
  // expected instead.
  EXPECT_EQ(WaveRules::ToHealth(3.0e9f), INT_MAX);
  EXPECT_EQ(WaveRules::ToHealth(-3.0e9f), INT_MIN);
  EXPECT_EQ(WaveRules::ToHealth(1234.9f), 1234);
}

}  // namespace
}  // namespace gh
