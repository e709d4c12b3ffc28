/*
 * Runs the wave director and the player's health in a small scene and checks wave numbers, zombies
 * and the saved wave after each move. A test that needs a saved wave writes it before AddDirector;
 * one Step then lets the director resume, and only after that may NewWave or AddDamage be called.
 * Resuming leaves the counter one below the saved wave, so the first NewWave starts that wave
 * again. The static wave count in SaveDataManager ties the two sides together: the director
 * advances it and the player's death sets it back.
 */
#include <climits>

#include "GameFixture.h"
#include "flow/WaveRules.h"
#include "platform/core/Console.h"
#include "platform/core/Log.h"

namespace gh::test {
namespace {

using WaveDirectorTest = GameFixture;

TEST_F(WaveDirectorTest, ResumedBossWaveBringsOneBossZombieAndSavesTheWave) {
  SaveWave(10);
  AddDirector(3);
  Step();  // first frame: resume
  EXPECT_EQ(gm->waveCount, 9);
  gm->NewWave(false);
  EXPECT_EQ(gm->waveCount, 10);
  // Three ordinary zombies plus the one boss.
  EXPECT_EQ(gm->totalZombieCountForWave, 4);
  for (Enemy* e : gm->zombieT) {
    EXPECT_TRUE(e->object()->activeSelf());
    EXPECT_FLOAT_EQ(e->health, 570.0f);
    EXPECT_FALSE(e->dead);
  }
  // Bosses that are not part of this wave stay inactive in the list, so only the active ones are
  // counted.
  int bossesIn = 0;
  for (Enemy* b : gm->bossZombies)
    if (b->object()->activeSelf()) {
      ++bossesIn;
      EXPECT_FLOAT_EQ(b->health, 930.0f);
    }
  EXPECT_EQ(bossesIn, 1);
  EXPECT_EQ(SavedWave(), 10);
}

TEST_F(WaveDirectorTest, ClearingATenthWaveWithoutABossCreatureMovesOn) {
  SaveWave(10);
  AddDirector(1, 2);
  Step();
  gm->NewWave(false);  // wave 10
  gm->NewWave(false);  // cleared: no boss creature in this scene yet, so wave 11
  EXPECT_EQ(gm->waveCount, 11);
  EXPECT_EQ(SavedWave(), 11);
}

TEST_F(WaveDirectorTest, SeveralResetsOfOneZombieCountItOnce) {
  AddDirector(2, 0);
  Step();
  gm->NewWave(false);
  ASSERT_EQ(gm->totalZombieCountForWave, 2);
  Enemy* z = gm->zombieT[0];
  // A grenade that caught five colliders of one zombie.
  for (int i = 0; i < 5; ++i) z->ERC->ActivateRagdollOnMove();
  // Set by hand because the ragdoll is triggered directly here, without a DoHit that would deal
  // the damage.
  z->dead = true;
  StepSeconds(4.5f);
  EXPECT_EQ(gm->zombieKilledCount, 1);
  EXPECT_FALSE(z->object()->activeSelf());
  EXPECT_EQ(gm->waveCount, 1) << "one of two counted: the wave goes on";
}

TEST_F(WaveDirectorTest, LastCountStartsTheNextWaveFourSecondsAfterTheBlow) {
  AddDirector(2, 0);
  Step();
  gm->NewWave(false);
  for (Enemy* e : gm->zombieT) e->DoHit(nullptr, Vec3(0, 0, 1), 10000);
  // The two waits bracket the four seconds: nothing at 3.9, the next wave by 4.1.
  StepSeconds(3.9f);
  EXPECT_EQ(gm->waveCount, 1);
  StepSeconds(0.2f);
  EXPECT_EQ(gm->waveCount, 2);
  for (Enemy* e : gm->zombieT) EXPECT_TRUE(e->object()->activeSelf());
}

// A damaged save can hold any int32 wave: the game starts within 1..100000 and its zombies'
// health stays positive.
TEST_F(WaveDirectorTest, ASavedWaveOutOfRangeStartsWithinBounds) {
  struct Row {
    int saved, firstWave;
  };
  for (Row r : {Row{INT_MAX, 100000}, Row{103622, 100000}, Row{100001, 100000}, Row{-1, 1}, Row{INT_MIN, 1}}) {
    SCOPED_TRACE(r.saved);
    // Rebuilds the fixture by hand so that each row gets a fresh scene and save; the framework's
    // own TearDown closes the last one.
    TearDown();
    SetUp();
    SaveWave(r.saved);
    AddDirector(2, 0);
    Step();
    gm->NewWave(false);
    EXPECT_EQ(gm->waveCount, r.firstWave);
    EXPECT_EQ(SaveDataManager::WaveCountCurrent, r.firstWave);
    for (Enemy* e : gm->zombieT) EXPECT_FLOAT_EQ(e->health, static_cast<float>(WaveRules::ZombieHealth(r.firstWave)));
    EXPECT_EQ(SavedWave(), r.firstWave) << "the next wave saves a sound value";
  }
}

// Values already in memory (a very long game) saturate instead of wrapping.
TEST_F(WaveDirectorTest, TheWaveCounterAndZombieHealthSaturate) {
  SaveDataManager::WaveCountCurrent = INT_MAX - 1;  // no file: the load keeps it
  AddDirector(2, 0);
  Step();
  gm->NewWave(false);
  EXPECT_EQ(gm->waveCount, INT_MAX - 1);
  // This call reaches INT_MAX and the one after it must stay there.
  gm->NewWave(false);
  gm->NewWave(false);
  EXPECT_EQ(gm->waveCount, INT_MAX);
  // A health that wrapped would be negative, so a lower bound close to the int limit is enough.
  for (Enemy* e : gm->zombieT) EXPECT_GT(e->health, 2.0e9f);
}

using PlayerHealthTest = GameFixture;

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
  pgm->currentHp = 10;
  // Plain subtraction would leave -15.
  pgm->AddDamage(25);
  EXPECT_EQ(pgm->currentHp, 0);
  EXPECT_TRUE(pgm->isDead());
}

TEST_F(PlayerHealthTest, TheHurtCommandTakesOnlyAWholeNumberInRange) {
  AddDirector(1, 0);
  Step();
  const int full = pgm->currentHp;
  // 1000001 is one above the accepted maximum. 4294967301 is 2^32 + 5, which would pass as 5 if it
  // were cut to 32 bits, and the last number does not fit 64 bits either.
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
  // 17 goes back to 12 and 23 to 18; 3 and 4 would go below zero and are held at 0.
  for (Row r : {Row{3, 0}, Row{4, 0}, Row{17, 12}, Row{23, 18}}) {
    SCOPED_TRACE(r.wave);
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
  // Set again after the first frame, so that the death sees this value whatever the resume did to
  // the counter. Taking five off it would pass INT_MIN.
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
  // Still inside the two seconds, so nothing has faded; the next wait passes them and clears
  // isAttacked, and only then does the fade run down to zero.
  StepSeconds(1.9f);
  EXPECT_NEAR(pgm->fadeVal, 0.5f, 1e-5f);
  StepSeconds(0.2f);
  EXPECT_FALSE(pgm->isAttacked);
  StepSeconds(1.6f);
  EXPECT_NEAR(pgm->fadeVal, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace gh::test
