/*
 * Drives the waves of the game scene by reusing a fixed set of zombies. OnCreate subscribes to the
 * scene's events and OnStart reserves memory and restores the saved wave. From then on each
 * zombieReset event counts one kill through CheckForNextWave, and the kill that completes the
 * total calls NewWave. That either wakes the boss creature, if the cleared wave was a boss wave,
 * or moves the number on, saves it and sends every zombie back in through ReEnter.
 */
#include "flow/MyGameManager.h"

#include "boss/BossAnimation.h"
#include "enemies/Enemy.h"
#include "flow/GameHud.h"
#include "flow/WaveRules.h"
#include "game/GameEvents.h"
#include "game/GameMode.h"
#include "persistence/SaveDataManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Singleton.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Widgets.h"

namespace gh {

// If registration fails the rest is skipped, so a second instance never subscribes and cannot
// count the same kill twice.
void MyGameManager::OnCreate() {
  if (!RegisterSingleton(Instance, this, SingletonPolicy::KeepFirstDestroyOther)) return;
  Require(hud, "hud");
  Require(zombieT, "zombieT");
  Require(bossZombies, "bossZombies");
  GameMode::Of(scene()).touchControlls = touchControlls;
  if (touchControlls) {
    Require(UI_Canvas, "UI_Canvas");
    Cursor::SetLockState(CursorLockMode::None);
    Cursor::SetVisible(true);
    if (UI_Canvas) UI_Canvas->SetActive(true);
  } else {
    Require(JoystickObject, "JoystickObject");
    Cursor::SetLockState(CursorLockMode::Locked);
    Cursor::SetVisible(false);
    if (JoystickObject) JoystickObject->SetActive(false);
  }
  Time::SetTargetFrameRate(Prefs::GetInt("FPS", 120));

  GameEvents& events = GameEvents::Of(scene());
  // Only stores the number; the hit cross reads it when hitConfirmed arrives, so the damage event
  // has to be raised first for the label to match the hit.
  onDamage_ = events.damageDealt.Subscribe([this](int damage) { DamageFromWeapon = damage; });
  onHit_ = events.hitConfirmed.Subscribe([this] { ShowHitCross(); });
  onZombieReset_ = events.zombieReset.Subscribe([this] {
    if (CheckForNextWave()) NewWave(false);
  });
  onPointsChanged_ = events.pointsChanged.Subscribe([this] { UpdatePointsUI(); });
  onBazookaNotice_ = GameMode::Of(scene()).bazookaCooldownNotice.Subscribe([this] { FadeBazookaCooldownInfoText(); });
}

void MyGameManager::OnStart() {
  // What the first wave start and the first attacks would otherwise set up mid-play.
  SaveDataManager::ReserveSaveBuffers();
  const int zombies = static_cast<int>(zombieT.size() + bossZombies.size());
  // One call covers both lists with the total count, while ReserveFirstEntry below runs for each
  // enemy.
  if (!zombieT.empty()) zombieT[0]->ReserveSequences(zombies);
  for (Enemy* e : zombieT) e->ReserveFirstEntry();
  for (Enemy* e : bossZombies) e->ReserveFirstEntry();
  // Their bodies and colliders join the physics world at their first activation.
  int joining = 0;
  std::size_t animating = 0;
  std::vector<Collider*> colliders;
  std::vector<Rigidbody*> bodies;
  std::vector<Animator*> animators;
  for (const auto* list : {&zombieT, &bossZombies})
    for (Enemy* e : *list) {
      e->object()->GetComponentsInChildren(colliders, true);
      e->object()->GetComponentsInChildren(bodies, true);
      e->object()->GetComponentsInChildren(animators, true);
      joining += static_cast<int>(colliders.size() + bodies.size());
      animating += animators.size();
      // Emptied so that the next enemy starts from clean lists; clear keeps the capacity, so the
      // vectors rarely need to grow again.
      colliders.clear();
      bodies.clear();
      animators.clear();
    }
  scene().physics().ReserveBodies(joining);
  // Their animators join the scene's list at the same first activation.
  Animator::Reserve(scene(), animating);
  scene().tweens().Reserve(Tweens::kDefaultSlots + Enemy::kTweens * static_cast<std::size_t>(zombies));
  // The power-ups' end timers and the bazooka notice, started from the HUD in play.
  Sequence::Reserve(2, [this] { return ExplosionBulletsEnd(nullptr, 0); });
  Sequence::Reserve(2, [this] { return RampageEnd(nullptr, nullptr, 0, 0, 0); });
  Sequence::Reserve(2, [this] { return BazookaNotice(); });
  SaveDataManager::LoadCollectedPoints();
  UpdatePointsUI();
  WaveRules::Resume r = WaveRules::ResumeFromSaved(SaveDataManager::WaveCountCurrent);
  waveCount = r.waveCount;
  // The flag is only ever raised here, so one already set stays. With a resumed wave 7 and the
  // flag set, the first NewWave plays 7 and the one after it moves on.
  if (r.skipCurrentWaveCount) skipCurrentWaveCount = true;
  SetWaveLabel();
}

void MyGameManager::SetWaveLabel() {
  if (hud) hud->ShowWave(waveString, waveCount);
}

int MyGameManager::CrystalsNotDestroyed() const { return BioMutant ? BioMutant->crystalsNotDestroyed : 0; }

// False has two causes, no creature or a phase already running; NewWave tells them apart by
// testing BioMutant itself.
bool MyGameManager::WakeBoss() {
  if (!BioMutant || BioMutant->phaseRunning()) return false;
  Trace::Emit(TraceEvents::BossWake, {{"wave", waveCount}});
  BioMutant->object()->SetActive(true);
  // Set before EnableBossNow so that the phase starts with the current wave number in place.
  BioMutant->waveCount = waveCount;
  BioMutant->EnableBossNow();
  return true;
}

// Passing true skips the boss check. When boss wave 10 is cleared, NewWave(false) wakes the boss
// and leaves waveCount at 10; the later NewWave(true) gets past the check and advances.
void MyGameManager::NewWave(bool isCallingFromDead) {
  if (!isCallingFromDead && WaveRules::IsBossWave(waveCount)) {
    // The wave stays; the boss countdown's end starts the next one with NewWave(true).
    if (!WakeBoss() && !BioMutant) Log::Warning("a tenth wave was cleared but the scene has no boss creature to wake");
    return;
  }
  if (skipCurrentWaveCount) {
    skipCurrentWaveCount = false;
  } else {
    waveCount = WaveRules::NextWave(waveCount);
  }
  // Saved as the wave starts, not when it is cleared; OnStart resumes from this number.
  SaveDataManager::WaveCountCurrent = waveCount;
  SaveDataManager::SaveCollectedPoints(false);
  if (hud) hud->ShowWave("Wave: ", waveCount);
  zombieKilledCount = 0;
  // Both counters must be set before a kill of this wave is counted, because CheckForNextWave
  // tests them for equality. The boss zombie is added further down.
  totalZombieCountForWave = static_cast<int>(zombieT.size());

  const int crystals = CrystalsNotDestroyed();
  const float health = WaveRules::WithCrystalBonus(static_cast<float>(WaveRules::ZombieHealth(waveCount)), crystals);
  int shields = 0;
  for (Enemy* e : zombieT) {
    ReEnter(e, health, true);
    // ReEnter has just switched the shield off and perhaps rolled a new one, so an active shield
    // here belongs to this wave. The count is only traced.
    if (e->Shield && e->Shield->activeSelf()) ++shields;
  }
  int bossHealth = 0;
  if (WaveRules::IsBossWave(waveCount) && !bossZombies.empty()) {
    int pick = Random::Range(0, 2);
    // With a single boss zombie a pick of 1 falls back to entry 0.
    if (pick >= static_cast<int>(bossZombies.size())) pick = 0;
    const float bh = WaveRules::WithCrystalBonus(static_cast<float>(WaveRules::BossZombieHealth(waveCount)), crystals);
    ReEnter(bossZombies[static_cast<std::size_t>(pick)], bh, false);
    bossHealth = WaveRules::ToHealth(bh);
    // The boss zombie must die too: 20 zombies plus this one need 21 kills.
    totalZombieCountForWave++;
  }
  Trace::Emit(TraceEvents::WaveStarted, {{"wave", waveCount},
                                         {"zombies", totalZombieCountForWave},
                                         {"health", WaveRules::ToHealth(health)},
                                         {"boss_health", bossHealth},
                                         {"shields", shields}});
  if (hud) hud->ShowWaveBanner(waveCount, totalZombieCountForWave);
  GameEvents::Of(scene()).waveStarted.Raise(waveCount, totalZombieCountForWave);
}

// The position is set before activation, so the zombie and its agent start from the new place.
// Health and the dead and chasing flags are written after activation, so they override whatever
// activation left in them.
void MyGameManager::ReEnter(Enemy* e, float health, bool shieldRoll) {
  if (!e) return;
  if (e->Shield) e->Shield->SetActive(false);
  Vec3 at = spawnPoint + Random::insideUnitSphere();
  // One positive extent is enough; the other axis then adds nothing. A spread of (20, 0) shifts x
  // by up to 20 and leaves z alone. The second component is applied to z.
  if (spawnSpread.x > 0 || spawnSpread.y > 0)
    at += Vec3(Random::Range(-spawnSpread.x, spawnSpread.x), 0, Random::Range(-spawnSpread.y, spawnSpread.y));
  e->transform().SetPosition(at);
  e->object()->SetActive(true);
  e->SetEnabled(true);
  e->health = health;
  e->dead = false;
  e->ActivateAgent();
  e->isChasing = false;
  // Possible from wave 26 on, when the draw is 10 or less. Earlier waves and boss zombies stop
  // before the draw, so they use up no random number.
  if (shieldRoll && waveCount > 25 && Random::Range(0, 101) <= 10 && e->Shield) e->Shield->SetActive(true);
}

// Not a plain query: each call counts a kill, so call it once per death. It is true only when the
// total is reached; with 21 zombies the 21st call returns true and a 22nd would return false, so a
// surplus count starts nothing.
bool MyGameManager::CheckForNextWave() {
  zombieKilledCount++;
  Trace::Emit(TraceEvents::ZombieCounted, {{"killed", zombieKilledCount}, {"total", totalZombieCountForWave}});
  if (hud) hud->ShowZombiesLeft(totalZombieCountForWave - zombieKilledCount);
  return zombieKilledCount == totalZombieCountForWave;
}

int MyGameManager::GetCurrentWave() const { return SaveDataManager::WaveCountCurrent; }

// Changes the saved number only and leaves this scene's waveCount as it is, so GetCurrentWave,
// which reads the saved one, can differ from waveCount afterwards.
int MyGameManager::GetNewWaveAfterDead() {
  SaveDataManager::WaveCountCurrent = WaveRules::WaveAfterDeath(SaveDataManager::WaveCountCurrent);
  SaveDataManager::SaveCollectedPoints(false);
  return SaveDataManager::WaveCountCurrent;
}

void MyGameManager::TurnOffAllZombies() {
  auto off = [](Enemy* e) {
    if (!e) return;
    // Sequences are stopped while the enemy is still enabled and active. The kill counters are not
    // touched here.
    e->StopAllSequences();
    e->SetEnabled(false);
    e->object()->SetActive(false);
  };
  for (Enemy* e : zombieT) off(e);
  for (Enemy* e : bossZombies) off(e);
}

int MyGameManager::GrowthFormula(int level, float modifier) { return WaveRules::GrowthFormula(level, modifier); }

void MyGameManager::UpdatePointsUI() {
  if (hud) hud->ShowPoints(ptsString, SaveDataManager::CollectedPoints);
}

void MyGameManager::ShowHitCross() {
  if (hud) hud->ShowHitCross(DamageFromWeapon);
}

void MyGameManager::DisableButtonForWhile(Button* b) {
  if (!b) return;
  b->SetEnabled(false);
  // The tween moves nothing and serves as a one-second timer. Its callback keeps a plain pointer,
  // so the button must outlive it.
  scene().tweens().Float(0, 1, 1.0f, [](float) {}).OnComplete([b] { b->SetEnabled(true); });
}

}  // namespace gh
