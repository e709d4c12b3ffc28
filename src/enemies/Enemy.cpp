/*
 * Runs a zombie from creation to death. Each frame it tests the attack range, then chases, strikes
 * or fades the attack out, and finally aims the head; the animator's IK pass applies the look
 * weight worked out there. The agent's speed is shared: the movement reset, the chase, the crouch
 * probe and the slow effect write it, so a change to one must be checked against the others. Blows
 * go out as an event, and damage comes in through two hit methods that mark the zombie dead before
 * starting the ragdoll.
 */
#include "enemies/Enemy.h"

#include "enemies/EnemyRagdollController.h"
#include "enemies/ZombieBody.h"
#include "game/GameEvents.h"
#include "platform/anim/SkinnedMeshRenderer.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Sequence.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Physics.h"
#include "player/Character.h"

namespace gh {
namespace {
const int kMoveType = Animator::StringToHash("MoveType");
const int kState = Animator::StringToHash("State");
const int kTriggerState = Animator::StringToHash("TriggerState");
const int kTriggerCrouch = Animator::StringToHash("TriggerCrouch");
const int kIsAttacking = Animator::StringToHash("isAttacking");
const int kBlend = Animator::StringToHash("Blend");
}  // namespace

void Enemy::OnCreate() {
  // Body variants: the active child's first child carries the mesh with the mouth blend.
  SceneObject* root = object();
  const auto& ch = root->children();
  if (ch.size() >= 6) {
    // Leaves out the first child and the last two: with 6 children, indices 1 to 3 are tried. A
    // later active variant replaces an earlier one, and an active V5 below takes precedence.
    for (std::size_t i = 1; i + 2 < ch.size(); ++i)
      if (ch[i]->activeSelf() && !ch[i]->children().empty())
        SMR = ch[i]->children()[0]->GetComponent<SkinnedMeshRenderer>();
    if (SceneObject* v5 = root->FindChild("V5"); v5 && v5->activeSelf() && !v5->children().empty())
      SMR = v5->children()[0]->GetComponent<SkinnedMeshRenderer>();
  }
  player = scene().FindFirst<Character>(true);
  if (player) objTarget = player->headT;
  CreatePivot();
  if (!agent) agent = GetComponent<NavMeshAgent>();
  if (!Anim) Anim = GetComponent<Animator>();
  if (!As) As = GetComponent<AudioSource>();
  if (!ERC) ERC = GetComponent<EnemyRagdollController>();
  events_ = &GameEvents::Of(scene());
  // Must follow the lookups above, since it sets up both the animator and the agent.
  SetAnimMovementType();
  haveShieldPicked = Shield != nullptr;
}

void Enemy::OnEnable() { SetAnimMovementType(); }

void Enemy::SetAnimMovementType() {
  if (Anim) Anim->SetInteger(kMoveType, Random::value() < 0.5f ? 1 : 0);
  if (agent) {
    agent->SetSpeed(tuning.chase.speed);
    agent->SetRadius(agentRadius);
    agent->SetAutoBraking(false);
    agent->SetAcceleration(tuning.chase.startAcceleration);
    agent->SetStoppingDistance(tuning.chase.startStoppingDistance);
    // The normal speed, which the fixed step writes back while nothing blocks the crouch probe.
    startAgentSpeed = agent->speed();
  }
  currentStateID = 0;
  if (Anim) {
    Anim->SetInteger(kState, 0);
    Anim->SetTrigger(kTriggerState);
  }
}

void Enemy::OnStart() {
  path.ClearCorners();  // keeps its reserved storage
  // Starts past the re-path period, so the first far path is not held back.
  elapsed = 2 * pathUpdateFrequency;
  destination = lastPos = PlayerGround();
  if (player) targetT = player->headTOffsetObject;
}

Vec3 Enemy::PlayerGround() const { return player ? player->groundPosition : Vec3(0); }

void Enemy::OnUpdate() {
  if (dead) {
    // The hit methods leave the agent on; it is switched off here, on the next update.
    if (agent) agent->SetEnabled(false);
    return;
  }
  headHitTime += Time::deltaTime();
  if (headHitTime > tuning.look.headHitSeconds) isHeadHit = false;
  // The player is always seen: only the attack range is tested.
  playerInAttackRange = scene().physics().CheckSphere(transform().position(), attackRange, IsPlayer);
  ikActive = true;
  // Once isChasing is set, Chase also runs inside the attack range, so AgentMovement can still
  // plant the zombie while it strikes.
  if (isChasing || !playerInAttackRange) Chase();
  if (playerInAttackRange) {
    Attack();
  } else {
    FadeOutAttack();
  }
  HeadLook();
}

void Enemy::FadeOutAttack() {
  // Both fades write attackWeight, so the old one must stop first. The new fade starts from the
  // current weight, which avoids a jump.
  attackTween_.Kill();
  attackTween_ = scene().tweens().Float(attackWeight, 0.0f, tuning.attack.blendSeconds, [this](float v) {
    attackWeight = v;
    if (Anim) Anim->SetLayerWeight(1, v);
  });
  isAttacking = false;
}

void Enemy::HeadLook() {
  Transform* look = isHeadHit ? targetT : objTarget;
  if (!look || !objPivot) return;
  objPivot->transform().LookAt(look->position());
  // This is a quaternion component, not an angle: a pure yaw of 60 degrees gives sin 30 = 0.5, and
  // tuning.look.limit is on that scale. The pivot is the zombie's child, so the turn is measured
  // from the body.
  float y = objPivot->transform().localRotation().y;
  const float dt = Time::deltaTime();
  if (y > -tuning.look.limit && y < tuning.look.limit) {
    // The clamp keeps a long frame from carrying the weight past its goal.
    lookWeight = Mathf::Lerp(lookWeight, 1.0f, Mathf::Clamp01(tuning.look.turnIn * dt));
    if (As && !As->isPlaying()) {
      // The quiet scream is allowed again only after the player has left the view and come back.
      if (isOutOfLook) {
        canPlayScreamQuiet = true;
        isOutOfLook = false;
      }
      if (!isChasing && canPlayScreamQuiet && !screamQuietClips.empty()) {
        As->SetPitch(Random::Range(tuning.look.pitchMin, tuning.look.pitchMax));
        As->PlayOneShot(screamQuietClips[static_cast<std::size_t>(Random::Range(0, static_cast<int>(screamQuietClips.size())))]);
      }
      DoMouth(50);
      canPlayScreamQuiet = false;
    }
  } else {
    lookWeight = Mathf::Lerp(lookWeight, 0.0f, Mathf::Clamp01(tuning.look.turnOut * dt));
    isOutOfLook = true;
  }
}

void Enemy::OnAnimatorIK(int) {
  if (!Anim) return;
  if (!ikActive) {
    Anim->SetLookAtWeight(0);
    return;
  }
  if (!objTarget) return;
  Anim->SetLookAtWeight(lookWeight);
  Transform* look = isHeadHit && targetT ? targetT : objTarget;
  Anim->SetLookAtPosition(look->position());
}

void Enemy::Chase() {
  if (!isChasing) {
    if (canCrouch && Anim) {
      Anim->SetInteger(kState, 1);
      Anim->SetTrigger(kTriggerState);
    }
    // Recorded even if crouching skipped the trigger above; standing up sends this state to the
    // animator.
    currentStateID = 1;
  }
  AgentMovement();
  // Planting sets the speed to 0, hence the guard on the division.
  if (agent) animationBlendValue = agent->speed() > 0 ? glm::length(agent->velocity()) / agent->speed() : 0.0f;
  PlayRandom(angryClips, 100);
  if (animationBlendValue > 0.1f && agent) {
    blendTween_.Kill();
    blendTween_ = scene().tweens().Float(blendTweenValue, glm::length(agent->velocity()), 0.3f, [this](float v) {
      blendTweenValue = v;
      if (Anim) Anim->SetFloat(kBlend, v);
    });
  }
  isChasing = true;
}

void Enemy::AgentMovement() {
  if (!agent || !agent->enabled()) return;
  const Vec3 ground = PlayerGround();
  if (V3::SqrMagnitude(ground - lastPos) > 1.0f) {
    // A player who has moved over 1 m since the last mark forces a re-path: elapsed becomes the
    // full period, and the frame time added below takes it past the test.
    elapsed = pathUpdateFrequency;
    lastPos = ground;
  }
  const Vec3 me = transform().position();
  if (V3::Distance(me, ground) < tuning.planted.distance) {
    // Planted next to the player.
    agent->SetAvoidancePriority(tuning.planted.avoidancePriority);
    agent->SetSpeed(0);
    agent->SetAcceleration(tuning.planted.acceleration);
    agent->SetStoppingDistance(tuning.planted.stoppingDistance);
    return;
  }
  agent->SetAvoidancePriority(tuning.chase.avoidancePriority);
  agent->SetAcceleration(tuning.chase.acceleration);
  agent->SetStoppingDistance(tuning.chase.stoppingDistance);
  // While crouched under an obstacle the fixed step writes no speed, so a zombie planted there
  // would stay at 0 after the player walks off.
  if (isCrouching && agent->speed() == 0) agent->SetSpeed(tuning.chase.crouchCreepSpeed);
  elapsed += Time::deltaTime();
  // maxDestinationValue is a squared distance: 100 would mean 10 m.
  if (V3::SqrMagnitude(ground - me) > maxDestinationValue) {
    // Far away: follow where the player was at the previous re-path.
    if (elapsed > pathUpdateFrequency) {
      elapsed = 0;
      if (agent->CalculatePath(destination, path)) agent->SetPath(path);
      destination = ground;
    }
  } else if (elapsed > tuning.chase.nearRepathSeconds) {
    elapsed = 0;
    agent->SetDestination(ground);
  }
}

void Enemy::Attack() {
  if (!agent || !agent->enabled()) return;
  if (!isAttacking) {
    isAttacking = true;
    if (player) {
      Vec3 to = player->transform().position() - transform().position();
      to.y = 0;
      // Turns once, as the attack begins. Dropping the height keeps the zombie upright, and the
      // length test avoids a rotation from a zero direction.
      if (glm::dot(to, to) > 1e-6f) transform().SetRotation(Q::LookRotation(to));
    }
    if (Anim) Anim->SetBool(kIsAttacking, true);
    attackTween_.Kill();
    attackTween_ = scene().tweens().Float(attackWeight, 1.0f, tuning.attack.blendSeconds, [this](float v) {
      attackWeight = v;
      if (Anim) Anim->SetLayerWeight(1, v);
    });
  }
  // The first blow lands on the first update in range, not at a point in the animation; the
  // sequence then holds the next one back for the interval.
  if (!alreadyAttacked) {
    alreadyAttacked = true;
    PlayRandom(attackingClips, 100);
    if (events_) events_->playerStruck.Raise(tuning.attack.damage);
    if (body) body->OnBlow();
    if (object()->activeInHierarchy()) StartSequence(ClearAttackAfter(tuning.attack.interval));
  }
}

void Enemy::ReserveSequences(int count) {
  // The 1.0f is just a sample argument; real blows pass tuning.attack.interval.
  Sequence::Reserve(count, [this] { return ClearAttackAfter(1.0f); });
  if (ERC) ERC->ReserveSequences(count);
}

void Enemy::CreatePivot() {
  // Both OnCreate and ReserveFirstEntry call this, and whichever comes second must not add another
  // pivot.
  if (objPivot) return;
  objPivot = scene().CreateObject("DummyPivot", object());
  objPivot->transform().SetLocalPosition(Vec3(0, 1.55f, 0));
}

void Enemy::ReserveFirstEntry() {
  CreatePivot();
  // May run before OnCreate has filled the fields, so missing components are looked up here.
  if (auto* erc = ERC ? ERC : GetComponent<EnemyRagdollController>()) erc->ReserveStorage();
  // The binding keeps the bones' rest pose: that of the built zombie, never animated yet.
  if (auto* anim = Anim ? Anim : GetComponent<Animator>()) anim->Rebind();
}

Sequence Enemy::ClearAttackAfter(float seconds) {
  co_await Wait(seconds);
  alreadyAttacked = false;
}

void Enemy::OnFixedUpdate() {
  if (!agent || !crouchDetectorTransform) return;
  const bool blocked = scene().physics().CheckBox(crouchDetectorTransform->position(), tuning.crouch.probeHalfExtents,
                                                  kIdentity, crouchOverlapsMask);
  // canCrouch and isCrouching flip together, so each crouch or rise triggers its animation once,
  // not on every step.
  if (blocked && canCrouch) {
    canCrouch = false;
    isCrouching = true;
    float speed = (Shield && haveShieldPicked && Shield->activeSelf()) ? tuning.crouch.shieldSpeed : tuning.crouch.speed;
    if (isSlowed) {
      ApplySlowTo(speed);
    } else {
      agent->SetSpeed(speed);
    }
    if (Anim) {
      Anim->SetInteger(kState, 2);
      Anim->SetTrigger(kTriggerCrouch);
    }
  } else if (!blocked && isCrouching) {
    isCrouching = false;
    canCrouch = true;
    if (Anim) {
      Anim->SetInteger(kState, currentStateID);
      Anim->SetTrigger(kTriggerState);
    }
  } else if (!blocked) {
    // This branch writes the speed on every clear step, so without the slow case a slow would be
    // undone at the next one.
    if (isSlowed) {
      ApplySlowTo(startAgentSpeed);
    } else {
      agent->SetSpeed(startAgentSpeed);
    }
  }
}

void Enemy::ApplySlowTo(float baseSpeed) {
  // The end of the slow restores this value, so it must follow a change of stance made meanwhile.
  speedBeforeSlow = baseSpeed;
  // The percentage is what remains: a base of 4 at 75 gives 3.
  agent->SetSpeed(baseSpeed / 100.0f * lastSlowPercentage);
}

void Enemy::SlowMe(float p) {
  if (!agent) return;
  if (isSlowed && p <= lastSlowPercentage) return;
  // Finishing the old slow lets its callback restore the speed before it is read below. From 4, a
  // slow to 50 gives 2; a following 75 then gives 3, not 1.5.
  slowTween_.Complete();
  lastSlowPercentage = p;
  speedBeforeSlow = agent->speed();
  agent->SetSpeed(agent->speed() / 100.0f * p);
  isSlowed = true;
  // The tween serves as a timer of SlowTime seconds; its value sets no speed.
  slowTween_ = scene().tweens().Float(SlowTimeValue, 1.0f, SlowTime, [this](float v) { SlowTimeValue = v; })
                   .OnComplete([this] {
                     if (agent) agent->SetSpeed(speedBeforeSlow);
                     isSlowed = false;
                   });
}

void Enemy::RewriteTargetYPos() {
  headHitTime = 0;
  if (!targetT || !objTarget) return;
  scene().tweens().Complete(targetT);
  Transform* t = targetT;
  Transform* home = objTarget;
  TweenChain c = scene().tweens().Chain();
  // Lifts the look target 8 up in 0.4 s and returns it in 0.3 s to where the home point was at the
  // call. The return reads its start through a getter, as the target has moved by then.
  c.Append(scene().tweens().Move(*t, home->position() + Vec3(0, 8, 0), 0.4f))
      .Append(scene().tweens().Vector3From([t] { return t->position(); }, home->position(), 0.3f,
                                           [t](Vec3 p) { t->SetPosition(p); }));
  // The tag lets the Complete call above find this chain on the next hit.
  c.tween().SetTarget(t);
}

void Enemy::DoHit(Rigidbody* rb, Vec3 dir, int damage, HitSource from) {
  if (dead) return;
  if (events_) events_->damageDealt.Raise(damage);
  // With health 100, hits of 60 leave 40, then -20, and the second kills. The event above reports
  // the full 60 both times.
  health -= static_cast<float>(damage);
  if (body) body->OnHit(rb, dir, health <= 0);
  if (health <= 0) {
    dead = true;
    if (As) As->Stop();
    Trace::Emit(TraceEvents::ZombieKilled,
                {{"zombie", name()}, {"damage", damage}, {"cause", from.cause}, {"weapon", from.weapon}});
    if (ERC) ERC->ActivateRagdoll(rb, dir);
  }
}

// Kills whatever the health and raises no damageDealt. The null body and zero direction give the
// ragdoll no struck bone or push.
void Enemy::DoObjectHit(std::string_view cause) {
  if (dead) return;
  dead = true;
  if (As) As->Stop();
  if (body) body->OnHit(nullptr, -transform().forward(), true);
  Trace::Emit(TraceEvents::ZombieKilled, {{"zombie", name()}, {"damage", 0}, {"cause", cause}, {"weapon", ""}});
  if (ERC) ERC->ActivateRagdoll(nullptr, Vec3(0));
}

void Enemy::ActivateAgent() {
  if (agent) agent->SetEnabled(true);
}

void Enemy::ActivateShield(bool on) {
  if (Shield) Shield->SetActive(on);
}

void Enemy::PlayScreamLoud() {
  if (!As || As->isPlaying() || !screamLoud) return;
  // Undoes the random pitch that other clips leave on the shared source.
  As->SetPitch(1);
  As->PlayOneShot(screamLoud);
  DoMouth(100);
}

bool Enemy::OnMessage(std::string_view method, const MessageArgs&) {
  if (method == "PlayScreamLoud") {
    PlayScreamLoud();
    return true;
  }
  return false;
}

void Enemy::PlayRandom(const std::vector<const AudioClip*>& clips, float mouth) {
  // Chase calls this every frame; waiting for silence keeps clips from piling up.
  if (!As || As->isPlaying() || clips.empty()) return;
  As->SetPitch(Random::Range(tuning.look.pitchMin, tuning.look.pitchMax));
  As->PlayOneShot(clips[static_cast<std::size_t>(Random::Range(0, static_cast<int>(clips.size())))]);
  DoMouth(mouth);
}

void Enemy::DoMouth(float value) {
  if (!haveBlend || !SMR || SMR->GetBlendShapeWeight(0) == 100.0f) return;
  // Ends the running tween first, so two never write the same blend shape.
  mouthTween_.Complete();
  SkinnedMeshRenderer* smr = SMR;
  mouthTween_ = scene().tweens().Float(0.0f, value, 0.4f, [smr](float v) { smr->SetBlendShapeWeight(0, v); });
}

}  // namespace gh
