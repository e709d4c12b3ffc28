#include <climits>

#include "GameFixture.h"
#include "flow/WaveRules.h"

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
  EXPECT_EQ(gm->totalZombieCountForWave, 4);
  for (Enemy* e : gm->zombieT) {
    EXPECT_TRUE(e->object()->activeSelf());
    EXPECT_FLOAT_EQ(e->health, 570.0f);
    EXPECT_FALSE(e->dead);
  }
  int bossesIn = 0;
  for (Enemy* b : gm->bossZombies)
    if (b->object()->activeSelf()) {
      ++bossesIn;
      EXPECT_FLOAT_EQ(b->health, 930.0f);
    }
  EXPECT_EQ(bossesIn, 1);
  EXPECT_EQ(SavedWave(), 10);
}

// A cleared tenth wave never moves on by itself: the boss creature's countdown does that.
TEST_F(WaveDirectorTest, ClearingATenthWaveWithoutABossCreatureKeepsTheWave) {
  SaveWave(10);
  AddDirector(1, 2);
  Step();
  gm->NewWave(false);  // wave 10
  gm->NewWave(false);  // cleared: nothing to wake here
  EXPECT_EQ(gm->waveCount, 10);
  EXPECT_EQ(SavedWave(), 10);
  gm->NewWave(true);  // the boss countdown's end
  EXPECT_EQ(gm->waveCount, 11);
}

TEST_F(WaveDirectorTest, SeveralResetsOfOneZombieCountItOnce) {
  AddDirector(2, 0);
  Step();
  gm->NewWave(false);
  ASSERT_EQ(gm->totalZombieCountForWave, 2);
  Enemy* z = gm->zombieT[0];
  // A grenade that caught five colliders of one zombie.
  for (int i = 0; i < 5; ++i) z->ERC->ActivateRagdollOnMove();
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
  gm->NewWave(false);
  gm->NewWave(false);
  EXPECT_EQ(gm->waveCount, INT_MAX);
  for (Enemy* e : gm->zombieT) EXPECT_GT(e->health, 2.0e9f);
}

}  // namespace
}  // namespace gh::test
