#include "flow/MyGameManager.h"

#include <climits>

#include "enemies/Enemy.h"
#include "flow/WaveRules.h"
#include "persistence/ProductionEncryption.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Console.h"
#include "platform/core/Prefs.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Sequence.h"
#include "platform/core/Singleton.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"

namespace gh {

void MyGameManager::OnCreate() {
  if (!RegisterSingleton(Instance, this, SingletonPolicy::KeepFirstDestroyOther)) return;
  if (touchControlls) {
    Cursor::SetLockState(CursorLockMode::None);
    Cursor::SetVisible(true);
    if (UI_Canvas) UI_Canvas->SetActive(true);
  } else {
    Cursor::SetLockState(CursorLockMode::Locked);
    Cursor::SetVisible(false);
    if (JoystickObject) JoystickObject->SetActive(false);
  }
  Time::SetTargetFrameRate(Prefs::GetInt("FPS", 120));

  Console::Register("kill_all", "kill_all: every living zombie takes a lethal hit", [](const Console::Args&) {
    MyGameManager* gm = Instance;
    if (!gm) return false;
    int n = 0;
    auto hit = [&n](Enemy* e) {
      if (!e || e->dead || !e->object()->activeInHierarchy()) return;
      const int h = WaveRules::ToHealth(e->health);
      e->DoHit(nullptr, e->transform().forward() * -1.0f, h == INT_MAX ? h : h + 1);  // no wrap on huge health
      ++n;
    };
    for (Enemy* e : gm->zombieT) hit(e);
    for (Enemy* e : gm->bossZombies) hit(e);
    Console::Print("kill_all: " + std::to_string(n) + " zombies hit");
    return true;
  });
}

void MyGameManager::OnDestroy() {
  if (Instance == this) Console::Unregister("kill_all");
}

void MyGameManager::OnStart() {
  // What the first wave start and the first attacks would otherwise set up mid-play.
  ProductionEncryption::Warm();
  if (!zombieT.empty()) zombieT[0]->ReserveSequences(static_cast<int>(zombieT.size() + bossZombies.size()));
  SaveDataManager::LoadCollectedPoints();
  UpdatePointsUI();
  WaveRules::Resume r = WaveRules::ResumeFromSaved(SaveDataManager::WaveCountCurrent);
  waveCount = r.waveCount;
  if (r.skipCurrentWaveCount) skipCurrentWaveCount = true;
  SetWaveLabel();
}

void MyGameManager::SetWaveLabel() {
  if (waveText) waveText->text = waveString + std::to_string(waveCount);
}

int MyGameManager::CrystalsNotDestroyed() const { return 0; }

void MyGameManager::NewWave(bool isCallingFromDead) {
  if (!isCallingFromDead && WaveRules::IsBossWave(waveCount)) {
    Trace::Emit(TraceEvents::BossWake, {{"wave", waveCount}});
    if (BioMutant) {
      BioMutant->SetActive(true);
      return;
    }
    // Scaffold until the boss creature exists: a cleared tenth wave moves straight on.
    isCallingFromDead = true;
  }
  if (skipCurrentWaveCount) {
    skipCurrentWaveCount = false;
  } else {
    waveCount = WaveRules::NextWave(waveCount);
  }
  SaveDataManager::WaveCountCurrent = waveCount;
  SaveDataManager::SaveCollectedPoints(false);
  if (waveText) waveText->text = "Wave: " + std::to_string(waveCount);
  zombieKilledCount = 0;
  totalZombieCountForWave = static_cast<int>(zombieT.size());

  const int crystals = CrystalsNotDestroyed();
  const float health = WaveRules::WithCrystalBonus(static_cast<float>(WaveRules::ZombieHealth(waveCount)), crystals);
  int shields = 0;
  for (Enemy* e : zombieT) {
    ReEnter(e, health, true);
    if (e->Shield && e->Shield->activeSelf()) ++shields;
  }
  int bossHealth = 0;
  if (WaveRules::IsBossWave(waveCount) && !bossZombies.empty()) {
    int pick = Random::Range(0, 2);
    if (pick >= static_cast<int>(bossZombies.size())) pick = 0;
    const float bh = WaveRules::WithCrystalBonus(static_cast<float>(WaveRules::BossZombieHealth(waveCount)), crystals);
    ReEnter(bossZombies[static_cast<std::size_t>(pick)], bh, false);
    bossHealth = WaveRules::ToHealth(bh);
    totalZombieCountForWave++;
  }
  Trace::Emit(TraceEvents::WaveStarted, {{"wave", waveCount},
                                         {"zombies", totalZombieCountForWave},
                                         {"health", WaveRules::ToHealth(health)},
                                         {"boss_health", bossHealth},
                                         {"shields", shields}});
}

void MyGameManager::ReEnter(Enemy* e, float health, bool shieldRoll) {
  if (!e) return;
  if (e->Shield) e->Shield->SetActive(false);
  Vec3 at = spawnPoint + Random::insideUnitSphere();
  if (spawnSpread.x > 0 || spawnSpread.y > 0)
    at += Vec3(Random::Range(-spawnSpread.x, spawnSpread.x), 0, Random::Range(-spawnSpread.y, spawnSpread.y));
  e->transform().SetPosition(at);
  e->object()->SetActive(true);
  e->SetEnabled(true);
  e->health = health;
  e->dead = false;
  e->ActivateAgent();
  e->isChasing = false;
  if (shieldRoll && waveCount > 25 && Random::Range(0, 101) <= 10 && e->Shield) e->Shield->SetActive(true);
}

bool MyGameManager::CheckForNextWave() {
  zombieKilledCount++;
  Trace::Emit(TraceEvents::ZombieCounted, {{"killed", zombieKilledCount}, {"total", totalZombieCountForWave}});
  return zombieKilledCount == totalZombieCountForWave;
}

int MyGameManager::GetCurrentWave() const { return SaveDataManager::WaveCountCurrent; }

int MyGameManager::GetNewWaveAfterDead() {
  SaveDataManager::WaveCountCurrent = WaveRules::WaveAfterDeath(SaveDataManager::WaveCountCurrent);
  SaveDataManager::SaveCollectedPoints(false);
  return SaveDataManager::WaveCountCurrent;
}

void MyGameManager::TurnOffAllZombies() {
  auto off = [](Enemy* e) {
    if (!e) return;
    e->StopAllSequences();
    e->SetEnabled(false);
    e->object()->SetActive(false);
  };
  for (Enemy* e : zombieT) off(e);
  for (Enemy* e : bossZombies) off(e);
}

int MyGameManager::GrowthFormula(int level, float modifier) { return WaveRules::GrowthFormula(level, modifier); }

void MyGameManager::UpdatePointsUI() {
  if (!PTS_Text) return;
  Transform* t = &PTS_Text->transform();
  scene().tweens().Complete(t);
  scene().tweens().Scale(*t, Vec3(1.2f), 0.15f).SetEase(Ease::OutBounce).OnComplete([this, t] {
    scene().tweens().Scale(*t, Vec3(1.0f), 0.1f).SetEase(Ease::Linear);
  });
  PTS_Text->text = ptsString + std::to_string(SaveDataManager::CollectedPoints);
}

void MyGameManager::ShowHitCross() {
  if (HitCrosshair) {
    Transform* t = &HitCrosshair->transform();
    scene().tweens().Kill(t);
    HitCrosshair->object()->SetActive(true);
    SceneObject* o = HitCrosshair->object();
    scene().tweens().Scale(*t, Vec3(0.5f), 0.1f).OnComplete([o] { o->SetActive(false); });
  }
  if (CG) {
    scene().tweens().Complete(CG);
    CG->alpha = 1;
    if (hitDamageText) hitDamageText->text = std::to_string(DamageFromWeapon);
    CanvasGroup* g = CG;
    scene().tweens().Float(1.0f, 0.0f, 0.5f, [g](float a) { g->alpha = a; }).SetEase(&ease).SetTarget(CG);
  }
}

void MyGameManager::DisableButtonForWhile(Button* b) {
  if (!b) return;
  b->SetEnabled(false);
  scene().tweens().Float(0, 1, 1.0f, [](float) {}).OnComplete([b] { b->SetEnabled(true); });
}

}  // namespace gh
