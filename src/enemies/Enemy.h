#pragma once
// One zombie: chases the player over the navmesh, looks at the player's head, growls, crouches
// under low obstacles, strikes for 5 once a second in range, slows when shot and falls into its
// ragdoll at 0 health. The same objects are re-used wave after wave. The numbers are in `tuning`
// and the design-named fields, set from data/zombies.json by the scene builder.
#include <string>
#include <vector>

#include "enemies/ZombieTuning.h"
#include "game/Damageable.h"
#include "platform/anim/Animator.h"
#include "platform/core/Object.h"
#include "platform/core/Tween.h"
#include "platform/nav/Navigation.h"

namespace gh {

class AudioClip;
class AudioSource;
class Character;
class EnemyRagdollController;
class GameEvents;
class NavMeshAgent;
class Rigidbody;
class SkinnedMeshRenderer;
class ZombieBody;

class Enemy : public Component, public AnimatorIKReceiver, public Damageable {
 public:
  EnemyRagdollController* ERC = nullptr;
  SceneObject* Shield = nullptr;
  bool haveShieldPicked = false;
  float health = 50;
  bool dead = false;
  bool isChasing = false;
  bool isHeadHit = false;
  float headHitTime = 0;
  NavMeshAgent* agent = nullptr;
  Character* player = nullptr;
  Transform* objTarget = nullptr;
  Transform* targetT = nullptr;
  SceneObject* objPivot = nullptr;
  LayerMask IsPlayer = 0;
  float attackRange = 1.2f;
  bool playerInAttackRange = false;
  bool alreadyAttacked = false;
  bool isAttacking = false;
  float attackWeight = 0;
  Animator* Anim = nullptr;
  bool ikActive = false;
  float lookWeight = 0;
  bool isOutOfLook = true;
  bool canPlayScreamQuiet = true;
  AudioSource* As = nullptr;
  const AudioClip* screamLoud = nullptr;
  std::vector<const AudioClip*> screamQuietClips, angryClips, attackingClips;
  SkinnedMeshRenderer* SMR = nullptr;
  bool haveBlend = true;
  float startAgentSpeed = 5;
  bool isSlowed = false;
  float lastSlowPercentage = 100;
  float speedBeforeSlow = 5;
  float SlowTime = 1;
  float SlowTimeValue = 20;
  float animationBlendValue = 0, blendTweenValue = 0;
  float pathUpdateFrequency = 2;
  float maxDestinationValue = 1500;
  NavMeshPath path;
  float elapsed = 0;
  Vec3 destination{0};
  Vec3 lastPos{0};
  bool canCrouch = true;
  bool isCrouching = false;
  LayerMask crouchOverlapsMask = 0;
  Transform* crouchDetectorTransform = nullptr;
  int currentStateID = 0;
  ZombieTuning tuning;
  // Set by the scene: the navigation agent's radius (how far zombies keep apart), and the drawn
  // body that shows blows, hits and death (none in bare test zombies).
  float agentRadius = 0.15f;
  ZombieBody* body = nullptr;

  // Damage interface (bullets, hazards, the wave director).
  void DoHit(Rigidbody* rb, Vec3 dir, int damage, HitSource from = {}) override;
  bool IsDead() const override { return dead; }
  float RemainingHealth() const override { return health; }
  void SlowMe(float percantageOfSlow);
  void RewriteTargetYPos();
  // A hazard's knock-down: a rewarded kill through the ragdoll; cause names it in the trace.
  void DoObjectHit(std::string_view cause = "object");
  void ActivateAgent();
  void ActivateShield(bool activateValue);
  void SetAnimMovementType();
  void PlayScreamLoud();

  // Frames for `count` zombies waiting out an attack and sinking after death at once, made at
  // scene start instead of in the frames of the first attacks and kills.
  void ReserveSequences(int count);
  // Storage a pooled zombie's first activation fills (its body lists, the rest pose, the animator's
  // bone binding), made at scene start. Runs no hook and draws no random number.
  void ReserveFirstEntry();
  // The head-height pivot child, made once (at scene start for the pooled zombies).
  void CreatePivot();
  static constexpr std::size_t kTweens = 4;  // attack, blend, slow and mouth run at once at most

  void OnCreate() override;
  void OnEnable() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnFixedUpdate() override;
  bool OnMessage(std::string_view method, const MessageArgs& args) override;
  void OnAnimatorIK(int layerIndex) override;

 private:
  void Chase();
  void AgentMovement();
  void Attack();
  void HeadLook();
  void FadeOutAttack();
  void ApplySlowTo(float baseSpeed);
  void PlayRandom(const std::vector<const AudioClip*>& clips, float mouth);
  void DoMouth(float value);
  Sequence ClearAttackAfter(float seconds);
  Vec3 PlayerGround() const;

  GameEvents* events_ = nullptr;
  Tween attackTween_, blendTween_, slowTween_, mouthTween_;
  float mouthValue_ = 0;
};

}  // namespace gh
