// The boss phase as the arena builds it: rise, scream, briefing, attack cycles, stun and leaving,
// driven by the real frame loop with real colliders.
#include "BossFixture.h"
#include "platform/core/Console.h"

namespace gh::test {
namespace {

using BossPhaseTest = BossFixture;

// The rise (2 s + 4 s) and the scream run into the briefing, which stops game time until its
// continue button is tapped; a second tap does nothing.
TEST_F(BossPhaseTest, TheBriefingFreezesTheGameUntilItsContinueButtonIsTapped) {
  Build();
  Wake();
  EXPECT_EQ(level->fadesIn, 1);
  EXPECT_EQ(level->blocksOff, 1);
  const float woke = Time::time();
  ASSERT_TRUE(RunTo("briefing"));
  EXPECT_NEAR(Time::time() - woke, 2 + 4 + 4.5f + 0.5f + 4.1f, 0.1f);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_TRUE(boss->UI_BgPanel->activeSelf());
  const Vec3 head = boss->headTransform->position();
  const float frozen = Time::time();
  Step(120, kDt);
  EXPECT_FLOAT_EQ(Time::time(), frozen) << "nothing moves while the briefing is up";
  EXPECT_EQ(boss->headTransform->position(), head);
  ASSERT_TRUE(scene->ui().Tap(parts.continueButton->object()->Path()));
  Step(1, kDt);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(boss->briefingShown());
  EXPECT_TRUE(boss->Crystals_UI_Panel->activeSelf());
  EXPECT_EQ(boss->crystalsCountText->text, "5/5");
  EXPECT_EQ(level->buttons, 1);
  EXPECT_EQ(Count("boss_phase\",\"step\":\"wind_up"), 1);
  EXPECT_FALSE(boss->DisableCrystals_UI_Panel()) << "a second tap starts no second cycle";
  StepSeconds(1, kDt);
  EXPECT_EQ(Count("boss_phase\",\"step\":\"wind_up"), 1);
}

// Shots reach the body only while an attack runs: not while it rises or screams, not in the 4 s
// wind-up of a cycle, not while it is stunned.
TEST_F(BossPhaseTest, TheBossCanBeHurtOnlyWhileItAttacks) {
  Build();
  Wake();
  bool reached = false;
  for (int f = 0; f < static_cast<int>(16 / kDt) && !boss->briefingShown(); ++f) {
    Step(1, kDt);
    reached = reached || ShotReachesTheBoss();
  }
  ASSERT_TRUE(boss->briefingShown());
  EXPECT_FALSE(reached) << "during the rise and the scream";
  ASSERT_TRUE(scene->ui().Tap(parts.continueButton->object()->Path()));
  Step(1, kDt);
  const float windUp = Time::time();
  while (Time::time() < windUp + 3.95f) {
    ASSERT_FALSE(ShotReachesTheBoss()) << "wind-up, at " << Time::time() - windUp << " s";
    ASSERT_FALSE(boss->bossHealthBar->activeSelf());
    Step(1, kDt);
  }
  ASSERT_TRUE(RunTo("attack", 1));
  EXPECT_TRUE(ShotReachesTheBoss());
  EXPECT_TRUE(boss->bossHealthBar->activeSelf());
  // A shot through the weapons' interface while it can be hurt.
  Damageable* d = boss->BDC->object()->GetComponentInParent<Damageable>();
  ASSERT_NE(d, nullptr);
  d->DoHit(nullptr, Vec3(0, 0, -1), 500, {"shot", "test"});
  EXPECT_EQ(boss->BDC->currentHealth, boss->BDC->maxHealth - 500);
  EXPECT_EQ(Count("boss_damaged"), 1);
  d->DoHit(nullptr, Vec3(0, 0, -1), boss->BDC->maxHealth, {"shot", "test"});
  EXPECT_TRUE(boss->BDC->noHP);
  EXPECT_LE(boss->BDC->currentHealth, 0);
  d->DoHit(nullptr, Vec3(0, 0, -1), 100, {"shot", "test"});
  EXPECT_EQ(Count("boss_damaged"), 2) << "hits after its health ran out are ignored";
  for (int f = 0; f < static_cast<int>(4.5f / kDt); ++f) {
    Step(1, kDt);
    ASSERT_FALSE(ShotReachesTheBoss()) << "stunned";
  }
  StepSeconds(0.5f, kDt);
  EXPECT_GE(boss->BDC->healthBarFill->fillAmount, 0.0f) << "the bar shows an empty fill, never a negative one";
}

// Stunned with five crystals standing it rises again after 5 s; with one, after 9 s. Its
// health is full again when it does.
TEST_F(BossPhaseTest, TheStunLastsTenSecondsLessOnePerStandingCrystal) {
  const struct {
    int standing;
    float seconds;
  } cases[] = {{5, 5}, {1, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standing);
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    Build();
    ToFirstWindUp();
    LeaveStanding(c.standing);
    ASSERT_TRUE(RunTo("attack", 5));
    boss->BDC->AddDamage(boss->BDC->maxHealth);
    const float stunned = Time::time();
    const auto stun = std::find_if(trace.rbegin(), trace.rend(),
                                   [](const std::string& l) { return l.find("\"step\":\"stun\"") != std::string::npos; });
    ASSERT_NE(stun, trace.rend());
    EXPECT_NE(stun->find("\"seconds\":" + std::to_string(static_cast<int>(c.seconds))), std::string::npos) << *stun;
    ASSERT_TRUE(RunTo("revive", 12));
    EXPECT_NEAR(Time::time() - stunned, c.seconds, 2 * kDt);
    EXPECT_EQ(boss->BDC->currentHealth, boss->BDC->maxHealth);
    EXPECT_FALSE(boss->BDC->noHP);
    EXPECT_NE(trace.back().find("\"step\":\"wind_up\""), std::string::npos) << "back to its attack cycles";
  }
}

// The last crystal ends the fight at once, even in a wind-up; the boss fades away and 7 s
// later the countdown is cut to its final 20 s. A crystal that is not the last only lowers the
// counter.
TEST_F(BossPhaseTest, TheLastCrystalEndsThePhaseAtOnce) {
  Build();
  ToFirstWindUp();
  LeaveStanding(1);
  EXPECT_EQ(boss->crystalsCountText->text, "1/5");
  EXPECT_EQ(Count("boss_phase\",\"step\":\"leave"), 0);
  Step(1, kDt);
  CrystalController* last = nullptr;
  for (CrystalController* c : boss->Crystals)
    if (c->object()->activeSelf()) last = c;
  ASSERT_NE(last, nullptr);
  last->AddDamage(last->crystalHP);
  const float ended = Time::time();
  EXPECT_EQ(Count("boss_phase\",\"step\":\"leave"), 1) << "in the same step";
  EXPECT_NE(trace.back().find("\"timed_out\":false"), std::string::npos);
  EXPECT_EQ(boss->crystalsNotDestroyed, 0);
  EXPECT_FALSE(boss->Crystals_UI_Panel->activeSelf());
  EXPECT_FALSE(boss->canBeHurt());
  StepSeconds(8, kDt);
  EXPECT_EQ(level->fadesOut, 1);
  EXPECT_EQ(level->blocksOn, 1);
  ASSERT_EQ(level->timeToTen, 1);
  EXPECT_NEAR(level->timeToTenAt - ended, 7, 2 * kDt);
  EXPECT_EQ(Count("boss_phase\",\"step\":\"wind_up"), 1) << "no attack after the end";
  // The countdown's end after that must not end the phase again.
  boss->CheckForCrystalsCount(true);
  StepSeconds(8, kDt);
  EXPECT_EQ(Count("boss_phase\",\"step\":\"leave"), 1);
  EXPECT_EQ(level->timeToTen, 1);
}

// The countdown ran out with crystals standing: they are put away (the bonus keeps counting
// them) and the boss leaves without cutting the countdown, which ends the phase itself.
TEST_F(BossPhaseTest, TimeRunningOutPutsTheCrystalsAwayAndKeepsTheirCount) {
  Build();
  ToFirstWindUp();
  LeaveStanding(3);
  StepSeconds(2, kDt);
  boss->CheckForCrystalsCount(true);
  EXPECT_EQ(boss->crystalsNotDestroyed, 3);
  EXPECT_EQ(boss->StandingCrystals(), 0);
  EXPECT_EQ(Count("crystal_destroyed"), 5);
  // A shot still in flight lands on a crystal just put away: it neither hurts nor recounts.
  CrystalController* away = boss->Crystals[4];
  const int hp = away->crystalHP;
  away->AddDamage(30);
  EXPECT_EQ(away->crystalHP, hp);
  EXPECT_EQ(boss->crystalsNotDestroyed, 3) << "the bonus of the crystals left standing stays";
  StepSeconds(8, kDt);
  EXPECT_EQ(level->timeToTen, 0);
  EXPECT_EQ(level->fadesOut, 1);
  EXPECT_FALSE(boss->phaseRunning());
}

// Crystals rise with GrowthFormula(wave, 0.1) + 1550 health.
TEST_F(BossPhaseTest, CrystalHealthGrowsWithTheWave) {
  const struct {
    int wave, health;
  } cases[] = {{10, 1570}, {20, 1630}, {30, 1730}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wave);
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    Build();
    Wake(c.wave);
    ASSERT_TRUE(RunTo("briefing"));
    for (CrystalController* crystal : boss->Crystals) EXPECT_EQ(crystal->crystalHP, c.health);
    EXPECT_EQ(boss->crystalsNotDestroyed, 5);
  }
}

// Every hit recounts: one that leaves the crystal standing rewrites and shows the counter; a
// second hit on a crystal destroyed in the same step does not count again.
TEST_F(BossPhaseTest, EveryHitThatLandsUpdatesTheCounter) {
  Build();
  ToFirstWindUp();
  CrystalController* c = boss->Crystals[0];
  boss->Crystals_UI_Panel->SetActive(false);
  boss->crystalsCountText->text = "";
  Damageable* d = c->object()->GetComponentInParent<Damageable>();
  ASSERT_NE(d, nullptr) << "shots find the crystal through the weapons' interface";
  d->DoHit(nullptr, Vec3(0, 0, 1), 100, {"shot", "test"});
  EXPECT_EQ(c->crystalHP, 1470);
  EXPECT_TRUE(c->object()->activeSelf());
  EXPECT_EQ(boss->crystalsCountText->text, "5/5");
  EXPECT_TRUE(boss->Crystals_UI_Panel->activeSelf());
  c->AddDamage(2000);
  EXPECT_FALSE(c->object()->activeSelf());
  EXPECT_EQ(boss->crystalsCountText->text, "4/5");
  boss->crystalsCountText->text = "unchanged";
  c->AddDamage(50);  // a second pellet of the same shot
  EXPECT_EQ(boss->crystalsCountText->text, "unchanged");
  EXPECT_EQ(Count("crystal_hit"), 2) << "the pellet on a destroyed crystal lands on nothing";
  EXPECT_EQ(Count("crystal_destroyed"), 1);
  // Its debris stays where it stood and goes 5 s later.
  Shatter* debris = c->ShatterEffect;
  EXPECT_EQ(debris->object()->parent(), nullptr);
  EXPECT_TRUE(debris->object()->activeSelf());
  StepSeconds(5.1f, kDt);
  EXPECT_FALSE(debris->object()->activeSelf());
}

// The console's boss commands: wake, continue (a tap on the button) and crystals N.
TEST_F(BossPhaseTest, ConsoleWakesContinuesAndBreaksCrystals) {
  Build(Vec3(0, 0.05f, 10), true);
  Step(1, kDt);
  EXPECT_FALSE(Console::Execute("continue")) << "no briefing yet";
  ASSERT_TRUE(Console::Execute("wake_boss"));
  EXPECT_FALSE(Console::Execute("wake_boss")) << "already awake";
  ASSERT_TRUE(RunTo("briefing"));
  ASSERT_TRUE(Console::Execute("continue"));
  Step(1, kDt);
  EXPECT_FALSE(boss->briefingShown());
  EXPECT_FALSE(Console::Execute("crystals 6"));
  ASSERT_TRUE(Console::Execute("crystals 2"));
  EXPECT_EQ(boss->StandingCrystals(), 2);
  EXPECT_EQ(boss->crystalsNotDestroyed, 2);
  EXPECT_EQ(Count("crystal_destroyed"), 3);
  for (const std::string& l : trace)
    if (l.find("crystal_destroyed") != std::string::npos) {
      EXPECT_NE(l.find("\"cause\":\"console\""), std::string::npos);
    }
}

// Crystals left standing carry into the following waves: a wave-11 zombie with 2 of them gets
// 40 % more health, and so does one of wave 12.
TEST_F(BossPhaseTest, StandingCrystalsStrengthenTheLaterWaves) {
  SaveWave(10);
  Build(Vec3(0, 0.05f, 10), true);
  Step(1, kDt);
  gm->NewWave(false);  // wave 10
  ASSERT_EQ(gm->waveCount, 10);
  gm->NewWave(false);  // cleared: the boss wakes, the wave stays
  EXPECT_EQ(gm->waveCount, 10);
  EXPECT_TRUE(boss->phaseRunning());
  ASSERT_TRUE(RunTo("briefing"));
  ASSERT_TRUE(Console::Execute("continue"));
  Step(1, kDt);
  LeaveStanding(2);
  boss->CheckForCrystalsCount(true);  // the countdown ran out
  StepSeconds(8, kDt);
  gm->NewWave(true);
  ASSERT_EQ(gm->waveCount, 11);
  // 574 + 574 / 100 * 40
  EXPECT_FLOAT_EQ(gm->zombieT[0]->health, 574.0f + 5.74f * 40.0f);
  gm->NewWave(false);
  EXPECT_FLOAT_EQ(gm->zombieT[0]->health, 578.0f + 5.78f * 40.0f) << "wave 12 still";
}

}  // namespace
}  // namespace gh::test
