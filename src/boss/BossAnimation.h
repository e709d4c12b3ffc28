#pragma once
// The boss creature. Woken after every tenth wave by the wave director, it runs the whole boss
// phase: rises out of transparency, screams, raises its five crystals, explains them on a panel
// that freezes the game, then attacks (a 4 s wind-up, one of five attacks, again) until the
// crystals are gone or the boss countdown runs out, and fades away. Its health only stuns it, for
// 10 s less one per standing crystal. Crystals left standing make the later waves tougher
// (crystalsNotDestroyed, read by the wave director).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Curve.h"
#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"
#include "platform/core/Tween.h"

namespace gh {

class AudioClip;
class AudioSource;
class BossDamageController;
class Button;
class CrystalController;
class EffectSound;
class LevelFlow;
class LineCollider;
class LineRenderer;
class Material;
class MeshRenderer;
class ParticleSystem;
class TextLabel;

class BossAnimation : public Component {
 public:
  enum class LookAtTypes { lookPlayer = 0, lookBeam = 1 };
  // The newest boss creature.
  static inline BossAnimation* Instance = nullptr;

  // ---- the body
  Transform* headTransform = nullptr;
  Transform* playerTransform = nullptr;
  bool isLookingAtPlayer = false;
  bool isAimingBurn = false;
  Vec3 lookAtOffset{0};  // degrees, after the head's look rotation
  LookAtTypes currentLookType = LookAtTypes::lookPlayer;
  float rotSpeed = 3;
  Transform* JawTransform = nullptr;
  Vec3 closedMouth{0}, OpenMouth{0, 0, -30};
  AnimationCurve EaseHeadAnim, EaseStartBreath, EaseEndBreath;
  Transform* SpineRotateTranform = nullptr;
  std::shared_ptr<Material> bossMaterial, bossMaterialTransparent;
  std::vector<MeshRenderer*> myMesh;  // the body's parts, drawn with one of the two materials
  Color ColorOff{0.05f, 0.0f, 0.0f, 1}, ColorOn{1.0f, 0.25f, 0.05f, 1};
  ParticleSystem* spawnParticles = nullptr;
  AudioSource* As = nullptr;
  const AudioClip* ScreamClip = nullptr;
  const AudioClip* SpawningCrystalsClip = nullptr;
  const AudioClip* HorrorSpawn = nullptr;
  const AudioClip* DarkImpact = nullptr;

  // ---- the beams and the meteors
  LineRenderer* lr = nullptr;
  LineRenderer* lr2 = nullptr;
  Transform* laserStartPosition = nullptr;
  Transform* laserTranformFollow = nullptr;
  Transform* fireTransform = nullptr;
  Transform* fireTransform2 = nullptr;
  Material* fireBeamMaterial = nullptr;  // the first beam's; its texture scrolls
  LineCollider* LC = nullptr;
  LineCollider* LC2 = nullptr;
  Transform* leftBeamStartPos = nullptr;
  Transform* rightBeamStartPos = nullptr;
  float lerpSpeed = 2;
  float burnTime = 0;
  LayerMask layerToConsider = kAllLayers;
  float hitPointY = 0;
  LayerMask groundLayerMask = 0;
  std::vector<EffectSound*> meteorites;
  std::vector<SceneObject*> beforeMeteorites;  // [Limit: no longer than meteorites]
  // The placements the attacks start from: the sweep's far ends (x) and the forward line's rest.
  float sweepFromX = -20, sweepToX = 133;
  Vec3 forwardLineRest{52, -2, -35};

  // ---- crystals, health and the HUD
  std::vector<CrystalController*> Crystals;
  int crystalsNotDestroyed = 0;
  TextLabel* crystalsCountText = nullptr;
  std::string crystalNumAddon = "/5";
  SceneObject* Crystals_UI_Panel = nullptr;
  SceneObject* UI_BgPanel = nullptr;
  SceneObject* UI_CrystalInfoPanel = nullptr;
  SceneObject* bossHealthBar = nullptr;
  SceneObject* bossHeadIndicator = nullptr;
  BossDamageController* BDC = nullptr;
  LevelFlow* LM = nullptr;
  // The briefing's continue button (the scene binds it to DisableCrystals_UI_Panel).
  Button* continueButton = nullptr;
  int attackType = 0;
  float baseTime = 10;
  float timePerCrystal = 1;
  // The wave just cleared, set by the wave director as it wakes the boss (crystal health grows with it).
  int waveCount = 0;
  // Closes every reward panel before the briefing (the kill rewards sit above this folder).
  std::function<void()> hideRewardPanels;

  // ---- operations
  void EnableBossNow();
  void CheckForCrystalsCount(bool noTimeTurnMeOff);
  void DeactivateBoss_2();
  // The briefing's continue button. False (nothing done) when the briefing is not shown: a
  // second tap must not start a second attack cycle.
  bool DisableCrystals_UI_Panel();
  void ResetHeadPositionDelay();
  void DeactivateBoss(bool activate);
  void ActivateBeam(bool turnOn);
  void ActivateSecondBeam(bool turnOn);
  int CrystalHealthForWave() const;
  int StandingCrystals() const;
  // Where the boss is in its phase, for the bot and the tests.
  bool briefingShown() const;
  bool canBeHurt() const;
  bool phaseRunning() const { return phaseRunning_; }
  // The last step traced (wake, rise, ..., wind_up, attack, stun, revive, leave) and the game
  // time it began: what a player reads off the creature (its glow winding up, its beams).
  std::string_view phaseStep() const { return step_; }
  float phaseStepTime() const { return stepTime_; }
  static constexpr float kWindUpSeconds = 4;
  static constexpr float kBurnSeconds = 10;

  void OnCreate() override;
  void OnUpdate() override;

  // ---- the sequences (public so tests can run one attack on its own)
  Sequence SpawnBoss();
  Sequence ScreamAnim();
  Sequence EnableEmmisionTimes(int xTimes);
  Sequence AttackPlayer();
  Sequence WaitWhileDeactivated();
  Sequence DeSpawnBoss(bool isTurnedOffByTime);
  Sequence AimBurnPlayer();
  Sequence LaserDoubleLeftRight();
  Sequence LaserForwardLine();
  Sequence LaserX();
  Sequence SkyFall();
  Sequence MeteoritesPositioning(Vec3 hitPoint, int id);
  void ChooseAttackType();
  void PrepareValuesBeforeAttack();
  void AttackBasedOnType();

 private:
  void SpawnCrystals();
  void DeSpawnCrystals();
  void ActivateCrystals_UI();
  void DeactivateBossOnly();
  void LookHeadAtPlayer();
  void ScrollFireBeam();
  void ToOpaqueMode();
  void ToFadeMode();
  void CloseMouth(bool close, float animTime);
  void ChangeBossEmissionIntensity(float animationTime, bool turnOn);
  void ChangeEmissionIntensity(bool turnOn);
  void SetBodyVisible(bool on);
  void SetHurtable(bool on);
  void WriteCounter(int count);
  void Phase(std::string_view step, float seconds = 0, bool timedOut = false);
  // Ground follow of the beam sweeps: the probe under `point`, then the beam end and burn effect.
  void GroundFollow(Transform* point, bool second, bool setStart);
  bool ProbeGround(Vec3 at);
  void TweenXZ(Transform* point, Vec2 to, float seconds, Ease ease, bool second, bool setStart);
  void ScreamChain();
  bool phaseRunning_ = false;
  bool ending_ = false;
  std::string_view step_;
  float stepTime_ = 0;
};

}  // namespace gh
