#include <gtest/gtest.h>

#include "flow/WaveRules.h"

namespace gh {
namespace {

TEST(WaveRulesTest, HealthFormulaTable) {
  struct Row {
    int wave, zombie, boss;
  };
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

}  // namespace
}  // namespace gh
