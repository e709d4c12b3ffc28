// The player's health: blows from zombies and the hurt command, death and what it costs, the
// blood overlay.
#include <climits>

#include "GameFixture.h"
#include "platform/core/Console.h"
#include "platform/core/Log.h"

namespace gh::test {
namespace {

using PlayerHealthTest = GameFixture;

// Health starts at 100: nineteen blows take 95 and leave 5, so the twentieth lands exactly on
// zero. Death also stops game time, which is why the time scale is checked on both sides of that
// blow.
TEST_F(PlayerHealthTest, TwentyBlowsOfFiveKillOnTheTwentieth) {
  AddDirector(1, 0);
  Step();
  for (int i = 1; i <= 19; ++i) pgm->AddDamage(5);
  EXPECT_EQ(pgm->currentHp, 5);
  EXPECT_FALSE(pgm->isDead());
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
  pgm->AddDamage(5);
  EXPECT_EQ(pgm->currentHp, 0);
  EXPECT_TRUE(pgm->isDead());
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(PlayerHealthTest, AHeavyBlowStopsAtZero) {
  AddDirector(1, 0);
  Step();
  // Set by hand so that the blow overshoots: 10 - 25 would be -15, and health must stop at 0 and
  // still count as death.
  pgm->currentHp = 10;
  pgm->AddDamage(25);
  EXPECT_EQ(pgm->currentHp, 0);
  EXPECT_TRUE(pgm->isDead());
}

TEST_F(PlayerHealthTest, TheHurtCommandTakesOnlyAWholeNumberInRange) {
  AddDirector(1, 0);
  Step();
  const int full = pgm->currentHp;
  // 1000001 is one past the largest accepted value. 4294967301 is 2^32 + 5, which would pass as 5
  // if cut to 32 bits, and the last number does not fit 64 bits either.
  for (const char* bad : {"hurt", "hurt -1", "hurt +5", "hurt 5 5", "hurt 0x5", "hurt 5.0", "hurt 1000001",
                          "hurt 4294967301", "hurt 99999999999999999999"}) {
    SCOPED_TRACE(bad);
    Log::Capture cap;
    EXPECT_FALSE(Console::Execute(bad));
    EXPECT_EQ(cap.Count(LogLevel::Error), 1u);
    EXPECT_EQ(pgm->currentHp, full);
  }
  EXPECT_TRUE(Console::Execute("hurt 5"));
  EXPECT_EQ(pgm->currentHp, full - 5);
  EXPECT_TRUE(Console::Execute("hurt 1000000"));
  EXPECT_TRUE(pgm->isDead());
}

TEST_F(PlayerHealthTest, DeathSetsTheSavedWaveBackByFiveOnce) {
  struct Row {
    int wave, saved;
  };
  // Waves 3 and 4 would go below zero (3 - 5 = -2), so they are saved as 0; 17 and 23 simply lose
  // five.
  for (Row r : {Row{3, 0}, Row{4, 0}, Row{17, 12}, Row{23, 18}}) {
    SCOPED_TRACE(r.wave);
    // Each row needs a fresh game, since the player of the row before is dead and its lowered wave
    // is saved.
    TearDown();
    SetUp();
    SaveWave(r.wave);
    AddDirector(1, 0);
    Step();
    gm->NewWave(false);
    ASSERT_EQ(SaveDataManager::WaveCountCurrent, r.wave);
    pgm->AddDamage(100);
    EXPECT_EQ(SavedWave(), r.saved);
    pgm->AddDamage(100);  // damage after death must not take another five waves
    EXPECT_EQ(SavedWave(), r.saved);
    EXPECT_FALSE(gm->zombieT[0]->object()->activeSelf()) << "all zombies are switched off";
  }
}

TEST_F(PlayerHealthTest, TheDeathSetBackOfAWaveNearTheIntLimitDoesNotWrap) {
  SaveDataManager::WaveCountCurrent = INT_MIN + 2;  // in memory only: the load would bound it
  AddDirector(1, 0);
  Step();
  // Set again because the start-up above may have replaced it. Five less than INT_MIN + 2 does not
  // fit an int; wrapped, it would be the huge wave INT_MAX - 2.
  SaveDataManager::WaveCountCurrent = INT_MIN + 2;
  pgm->AddDamage(100);
  EXPECT_EQ(SaveDataManager::WaveCountCurrent, 0);
  EXPECT_EQ(SavedWave(), 0);
}

TEST_F(PlayerHealthTest, BloodFadesBackTwoSecondsAfterTheLastHit) {
  AddDirector(1, 0);
  Step();
  for (int i = 0; i < 10; ++i) pgm->AddDamage(1);
  EXPECT_NEAR(pgm->fadeVal, 0.5f, 1e-5f);
  // 1.9 s is still inside the two-second wait, so nothing has faded; 0.2 s more passes it.
  StepSeconds(1.9f);
  EXPECT_NEAR(pgm->fadeVal, 0.5f, 1e-5f);
  StepSeconds(0.2f);
  EXPECT_FALSE(pgm->isAttacked);
  StepSeconds(1.6f);
  EXPECT_NEAR(pgm->fadeVal, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace gh::test
