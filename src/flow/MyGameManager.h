#pragma once
// The wave director of the game scene: the wave number, the re-entry of every zombie at each
// wave start with health that grows with the wave, the kill count and the boss wake after every
// tenth wave. What the HUD shows is decided here and drawn by GameHud.
#include <string>
#include <vector>

#include "game/EventList.h"
#include "platform/core/Object.h"

namespace gh {

class BossAnimation;
class Button;
class Enemy;
class GameHud;

class MyGameManager : public Component {
 public:
  static inline MyGameManager* Instance = nullptr;

  bool touchControlls = true;
  SceneObject* UI_Canvas = nullptr;
  SceneObject* JoystickObject = nullptr;
  int waveCount = 0;
  std::string waveString = "Wave: ";
  std::vector<Enemy*> zombieT;
  std::vector<Enemy*> bossZombies;
  Vec3 spawnPoint{0};
  // Half extents (x, z) of the ground a stress wave spreads over around spawnPoint; zero keeps
  // every zombie within the 1 m sphere of the designed wave.
  Vec2 spawnSpread{0};
  // The boss creature, woken after every tenth wave; its crystals feed the crystal bonus.
  BossAnimation* BioMutant = nullptr;
  int zombieKilledCount = 0;
  int totalZombieCountForWave = 0;
  bool skipCurrentWaveCount = false;
  std::string ptsString = "PTS: ";
  // The damage of the last hit, from the scene's damageDealt event.
  int DamageFromWeapon = 0;
  // The wave and points labels, the hit cross and the damage label.
  GameHud* hud = nullptr;

  void NewWave(bool isCallingFromDead);
  bool CheckForNextWave();
  int GetCurrentWave() const;
  int GetNewWaveAfterDead();
  void TurnOffAllZombies();
  static int GrowthFormula(int _level, float growthModifier);
  void UpdatePointsUI();
  void ShowHitCross();
  void DisableButtonForWhile(Button* btnToDisable);
  // Crystals left standing by the last boss fight; 0 while the scene has no boss creature.
  // Wakes the boss creature now (after a cleared tenth wave, or from the console); false when
  // the scene has none or its phase is already running.
  bool WakeBoss();
  int CrystalsNotDestroyed() const;

  void OnCreate() override;
  void OnStart() override;

 private:
  void ReEnter(Enemy* e, float health, bool shieldRoll);
  void SetWaveLabel();

  Subscription onDamage_, onHit_, onZombieReset_;
};

}  // namespace gh
