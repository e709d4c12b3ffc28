#pragma once
// The wave director of the game scene: the wave number, the re-entry of every zombie at each
// wave start with health that grows with the wave, the kill count and the boss wake after every
// tenth wave. What the HUD shows is decided here and drawn by GameHud.
#include <string>
#include <vector>

#include "game/EventList.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"
#include "platform/core/Tween.h"

namespace gh {

class AudioClip;
class AudioSource;
class BossAnimation;
class Button;
class CanvasGroup;
class Character;
class CharacterBehaviour;
class Enemy;
class GameHud;
class Image;
class Inventory;
class Movement;
class PlayerGameManager;
class TextLabel;
class WeaponDamageController;
class Weapon;
class MagazineBehaviour;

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

  // ---- combat power-ups, bought from the HUD with points (PowerUps.cpp)
  float explosionBulletsActiveTime = 15;  // seconds [Limit: > 0]
  float onFireActiveTime = 15;            // seconds [Limit: > 0]
  float terminatorActiveTime = 30;        // seconds [Limit: > 0]
  bool canBuyExplosionBullets = true, canBuyOnFire = true, canBuyTerminator = true;
  Image* ExplosionBulletsCounter = nullptr;
  Image* OnFireCounter = nullptr;
  Image* TerminatorCounter = nullptr;
  TextLabel* ExplosionBulletsCounterText = nullptr;
  TextLabel* OnFireCounterText = nullptr;
  TextLabel* TerminatorCounterText = nullptr;
  SceneObject* ExplosionBulletsIcon = nullptr;
  SceneObject* OnFireIcon = nullptr;
  SceneObject* TerminatorIcon = nullptr;
  std::string secondString = "s";
  AudioSource* AsBuyEffects = nullptr;
  const AudioClip* buyEffect = nullptr;
  const AudioClip* noCoinsEffect = nullptr;
  const AudioClip* terminatorChargeEffect = nullptr;
  Image* terminatorVignette = nullptr;
  SceneObject* priceObject = nullptr;
  CanvasGroup* bazookaInfoGRP = nullptr;
  Inventory* currentInventory = nullptr;
  Character* character = nullptr;
  CharacterBehaviour* CharBehaviour = nullptr;
  Movement* MVMNT = nullptr;
  PlayerGameManager* PGM = nullptr;
  // The HUD buttons, each passing its price (the console's `buy` taps them).
  Button* ExplosionBulletsButton = nullptr;
  Button* OnFireButton = nullptr;
  Button* TerminatorButton = nullptr;
  Button* GrenadeButton = nullptr;

  void BuyExplosionBullets(int price);
  void BuyRampage(int price);
  void BuyTerminator(int price);
  void BuyGrenade(int price);
  void FadeBazookaCooldownInfoText();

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

  Subscription onDamage_, onHit_, onZombieReset_, onBazookaNotice_, onPointsChanged_;

  // Power-ups.
  struct Counter {
    Image* fill = nullptr;
    TextLabel* text = nullptr;
    SceneObject* icon = nullptr;
    bool* canBuy = nullptr;
    float seconds = 0;
    int shown = -1;  // the whole seconds on the label
  };
  bool Pay(int price, std::string_view kind, bool refuse);
  void StartCounter(Counter& c, float seconds, bool terminator);
  void CounterDone(Counter& c, bool terminator);
  Sequence ExplosionBulletsEnd(WeaponDamageController* wdc, float seconds);
  Sequence RampageEnd(Weapon* w, MagazineBehaviour* mag, int current, int total, float seconds);
  Sequence BazookaNotice();
  Counter explosionCounter_, onFireCounter_, terminatorCounter_;
  SequenceHandle bazookaNotice_;
};

}  // namespace gh
