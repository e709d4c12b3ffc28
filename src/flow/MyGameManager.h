#pragma once
// The wave director of the game scene: the wave number, the re-entry of every zombie at each
// wave start with health that grows with the wave, the kill count, the boss wake after every
// tenth wave, the wave and points labels, the hit cross and the damage label.
#include <string>
#include <vector>

#include "platform/core/Curve.h"
#include "platform/core/Object.h"

namespace gh {

class Button;
class CanvasGroup;
class Enemy;
class Image;
class TextLabel;

class MyGameManager : public Component {
 public:
  static inline MyGameManager* Instance = nullptr;

  bool touchControlls = true;
  SceneObject* UI_Canvas = nullptr;
  SceneObject* JoystickObject = nullptr;
  int waveCount = 0;
  TextLabel* waveText = nullptr;
  std::string waveString = "Wave: ";
  std::vector<Enemy*> zombieT;
  std::vector<Enemy*> bossZombies;
  Vec3 spawnPoint{0};
  // Half extents (x, z) of the ground a stress wave spreads over around spawnPoint; zero keeps
  // every zombie within the 1 m sphere of the designed wave.
  Vec2 spawnSpread{0};
  // The boss creature; until it exists no crystals stand (see CrystalsNotDestroyed).
  SceneObject* BioMutant = nullptr;
  int zombieKilledCount = 0;
  int totalZombieCountForWave = 0;
  bool skipCurrentWaveCount = false;
  TextLabel* PTS_Text = nullptr;
  std::string ptsString = "PTS: ";
  int DamageFromWeapon = 0;
  Image* HitCrosshair = nullptr;
  TextLabel* hitDamageText = nullptr;
  CanvasGroup* CG = nullptr;
  AnimationCurve ease = AnimationCurve::Linear(0, 0, 1, 1);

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
  int CrystalsNotDestroyed() const;

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void ReEnter(Enemy* e, float health, bool shieldRoll);
  void SetWaveLabel();
};

}  // namespace gh
