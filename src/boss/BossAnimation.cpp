/*
 * Runs a boss fight as a chain of sequences in which each link starts the next: wake, rise,
 * scream, crystals, a briefing that stops time, then attack after attack. EnableBossNow starts the
 * chain and DisableCrystals_UI_Panel carries it on after the briefing. An attack is chosen and
 * aimed during the wind-up and then run by one of five sequences, which lead back to AttackPlayer.
 * A stun or the end of the phase first stops the running sequences and then starts its own. Point
 * 1 of lr is shared: it is the beam's far end and what the head looks at in beam attacks.
 */
#include "boss/BossAnimation.h"

#include <algorithm>

#include "boss/BossHazards.h"
#include "boss/Crystals.h"
#include "game/Growth.h"
#include "game/LevelHooks.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Singleton.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Widgets.h"

namespace gh {

namespace {
constexpr float kWindUp = BossAnimation::kWindUpSeconds;
constexpr float kBeamWidth = 0.6f;
constexpr float kBurnSeconds = BossAnimation::kBurnSeconds;
// Keeps the beam's end just above the surface, so that it is not drawn inside the ground.
constexpr float kGroundLift = 0.07f;
void PlayClip(AudioSource* a, const AudioClip* c) {
  if (a && c) a->PlayOneShot(c);
}
void Show(SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}
// Drops the height, for directions and moves meant to run along the ground.
Vec3 Flat(Vec3 v) { return Vec3(v.x, 0, v.z); }
}  // namespace

// ---------------------------------------------------------------- life

void BossAnimation::OnCreate() {
  RegisterSingleton(Instance, this, SingletonPolicy::KeepLast);
  Require(headTransform, "headTransform");
  Require(playerTransform, "playerTransform");
  Require(lr, "lr");
  Require(lr2, "lr2");
  Require(laserStartPosition, "laserStartPosition");
  Require(laserTranformFollow, "laserTranformFollow");
  Require(fireTransform, "fireTransform");
  Require(fireTransform2, "fireTransform2");
  Require(LC, "LC");
  Require(LC2, "LC2");
  Require(BDC, "BDC");
  Require(LM, "LM");
  Require(Crystals, "Crystals");
  if (lr && laserStartPosition) {
    // The beam code writes point 0 as the source and point 1 as the far end, so both must exist.
    if (lr->positionCount() < 2) lr->SetPositionCount(2);
    lr->SetPosition(1, laserStartPosition->position());
  }
  if (lr2 && lr2->positionCount() < 2) lr2->SetPositionCount(2);
}

void BossAnimation::OnUpdate() {
  if (isLookingAtPlayer) LookHeadAtPlayer();
  if (isAimingBurn) {
    // The source is followed every frame, since it may move while the beam is on.
    if (lr && laserStartPosition) lr->SetPosition(0, laserStartPosition->position());
    ScrollFireBeam();
  }
}

// Turns the head a part of the way towards its target each frame, so it trails behind quick moves.
// The target is the player or the far end of the beam, depending on currentLookType.
void BossAnimation::LookHeadAtPlayer() {
  if (!headTransform) return;
  Vec3 target;
  float speed;
  if (currentLookType == LookAtTypes::lookPlayer) {
    if (!playerTransform) return;
    target = playerTransform->position();
    speed = rotSpeed;
  } else {
    if (!lr) return;
    target = lr->WorldPosition(1);
    speed = 10;
  }
  const Vec3 d = target - headTransform->position();
  // A direction of almost no length (under 0.0001) gives no usable rotation, so the head stays as
  // it is.
  if (glm::dot(d, d) < 1e-8f) return;
  // The offset is multiplied on the right and so turns in the axes of the look rotation. The
  // scream tweens it to move the head without changing the target.
  const Quat want = Q::LookRotation(d, kUp) * Q::Euler(lookAtOffset);
  headTransform->SetRotation(Q::Slerp(headTransform->rotation(), want, Time::deltaTime() * speed));
}

void BossAnimation::ScrollFireBeam() {
  if (!fireBeamMaterial) return;
  scene().tweens().Complete(fireBeamMaterial);
  // The offset comes from the clock and not from a running sum: 2 seconds in it is -10.
  fireBeamMaterial->textureOffset = Vec2(-5.0f * Time::time(), 1);
}

// Notes the step and its time and reports it to the trace. The crystals are counted afresh here
// and not read from crystalsNotDestroyed.
void BossAnimation::Phase(std::string_view step, float seconds, bool timedOut) {
  step_ = step;  // always a literal
  stepTime_ = Time::time();
  Trace::Emit(TraceEvents::BossPhase, {{"step", step},
                                       {"attack", attackType},
                                       {"crystals", StandingCrystals()},
                                       {"seconds", seconds},
                                       {"timed_out", timedOut}});
}

// Counts by the objects' own active switch, skipping null entries. The decisions to end the phase
// or to set a stun's length rest on this count.
int BossAnimation::StandingCrystals() const {
  int n = 0;
  for (const CrystalController* c : Crystals)
    if (c && c->object()->activeSelf()) ++n;
  return n;
}

int BossAnimation::CrystalHealthForWave() const {
  return GrowthFormula(waveCount, 0.1f) + CrystalController::kBaseHealth;
}

bool BossAnimation::briefingShown() const { return UI_CrystalInfoPanel && UI_CrystalInfoPanel->activeSelf(); }

bool BossAnimation::canBeHurt() const { return BDC && BDC->col && BDC->col->enabled() && !BDC->noHP; }

// ---------------------------------------------------------------- waking, rise and scream

void BossAnimation::EnableBossNow() {
  // These flags open CheckForCrystalsCount, which ignores calls outside a phase or once its end
  // has begun.
  phaseRunning_ = true;
  ending_ = false;
  attackType = 0;
  Phase("wake");
  if (LM) LM->DoFadeForBoss(true);
  StartSequence(SpawnBoss());
}

// Keeps the boss hidden for 2 seconds, then fades it in over 4. The sequence itself finishes
// early: the fade's completion is what leads on to the scream, so the fight needs
// bossMaterialTransparent to get past this point.
Sequence BossAnimation::SpawnBoss() {
  if (LM) LM->SetAllUsedBuildBlocks(false);
  SetBodyVisible(false);
  co_await Wait(2);
  Phase("rise");
  SetBodyVisible(true);
  if (spawnParticles) spawnParticles->Play();
  PlayClip(As, HorrorSpawn);
  if (bossMaterial) {
    bossMaterial->emissionColor = ColorOff;
    bossMaterial->emission = true;
  }
  ToFadeMode();
  if (Material* m = bossMaterialTransparent.get()) {
    m->color.a = 0;
    scene().tweens().Float(0, 1, 4, [m](float a) { m->color.a = a; }).SetTarget(m).OnComplete([this] {
      // The opaque material must be back first, as the glow that follows is tweened on
      // bossMaterial and not on the transparent one.
      ToOpaqueMode();
      ChangeBossEmissionIntensity(2, true);
      isLookingAtPlayer = true;
      StartSequence(ScreamAnim());
    });
  }
  // A time of 0 sets the jaw at once, while the fade is still beginning.
  CloseMouth(true, 0);
}

// Runs beside the tweens of ScreamChain. These take 0.8 + 1.2 + 0.5 = 2.5 seconds up to the cry,
// so the mouth stands open for about 2 seconds before it is closed at 4.5.
Sequence BossAnimation::ScreamAnim() {
  Phase("scream");
  rotSpeed = 20;
  scene().tweens()
      .Vector3(lookAtOffset, Vec3(-15, 120, -105), 0.8f, [this](Vec3 v) { lookAtOffset = v; })
      .SetEase(Ease::InOutQuad)
      .SetTarget(&lookAtOffset)
      .OnComplete([this] { ScreamChain(); });
  co_await Wait(4.5f);
  CloseMouth(true, 0.5f);
  co_await Wait(0.5f);
  rotSpeed = 1;
  // By now the chained tweens have ended; earlier, they would have overwritten this value.
  lookAtOffset.z = -70;
  StartSequence(EnableEmmisionTimes(22));
  SpawnCrystals();
  // The flicker started above lasts about 3.8 seconds, so the briefing comes just after it.
  scene().tweens().DelayedCall(4.1f, [this] { ResetHeadPositionDelay(); });
}

// The scream's chained tweens: the head turns, the spine bends back, the jaw opens with the cry.
void BossAnimation::ScreamChain() {
  Tweens& tw = scene().tweens();
  // Pins the exact end value of the previous tween, so that the next one starts from it.
  lookAtOffset = Vec3(-15, 120, -105);
  tw.Vector3(lookAtOffset, Vec3(15, 60, -105), 1.2f, [this](Vec3 v) { lookAtOffset = v; })
      .SetEase(Ease::InOutQuad)
      .SetTarget(&lookAtOffset)
      .OnComplete([this] {
        Tweens& t = scene().tweens();
        if (SpineRotateTranform) t.LocalRotate(*SpineRotateTranform, Q::Euler(0, 0, -35), 1).SetEase(&EaseStartBreath);
        lookAtOffset = Vec3(15, 60, -105);
        t.Vector3(lookAtOffset, Vec3(0, 90, -105), 0.5f, [this](Vec3 v) { lookAtOffset = v; })
            .SetTarget(&lookAtOffset)
            .OnComplete([this] {
              if (SpineRotateTranform)
                scene().tweens().LocalRotate(*SpineRotateTranform, Q::Euler(0, 0, -2.779f), 0.8f).SetEase(&EaseEndBreath);
              CloseMouth(false, 0.3f);
              PlayClip(As, ScreamClip);
            });
      });
}

// Blinks the glow faster and faster. Pauses shrink from 0.15 s by 0.006 s a round: with 22 rounds
// the last is 0.024 s and the whole takes 2 * (3.3 - 1.386) = 3.8 s. From round 26 on the pause
// would be zero or less, so xTimes should stay at 25 or below.
Sequence BossAnimation::EnableEmmisionTimes(int xTimes) {
  for (int i = 0; i < xTimes; ++i) {
    const float wait = 0.15f - 0.006f * static_cast<float>(i);
    if (bossMaterial) bossMaterial->emission = false;
    co_await Wait(wait);
    if (bossMaterial) bossMaterial->emission = true;
    co_await Wait(wait);
  }
}

// ---------------------------------------------------------------- crystals and the briefing

void BossAnimation::SpawnCrystals() {
  PlayClip(As, SpawningCrystalsClip);
  const int hp = CrystalHealthForWave();
  for (CrystalController* c : Crystals) {
    if (!c) continue;
    c->object()->SetActive(true);
    // Health is written after the activation, so this value has the last word.
    c->crystalHP = hp;
  }
  // A starting value; CheckForCrystalsCount replaces it with a real count.
  crystalsNotDestroyed = static_cast<int>(Crystals.size());
}

void BossAnimation::DeSpawnCrystals() {
  for (CrystalController* c : Crystals)
    if (c && c->object()->activeSelf()) c->DisableOnNoTime();
}

void BossAnimation::ResetHeadPositionDelay() {
  lookAtOffset.z = -105;
  rotSpeed = 3;
  ActivateCrystals_UI();
}

// Leaves the fight waiting with time stopped. No sequence carries it on from here; that takes a
// call to DisableCrystals_UI_Panel.
void BossAnimation::ActivateCrystals_UI() {
  if (hideRewardPanels) hideRewardPanels();
  Show(UI_BgPanel, true);
  Show(UI_CrystalInfoPanel, true);
  Time::SetTimeScale(0);
  Phase("briefing");
}

// Returns whether the briefing was up and has now been closed. A second call finds the panel gone
// and does nothing, so it cannot start a second attack cycle beside the first.
bool BossAnimation::DisableCrystals_UI_Panel() {
  if (!briefingShown()) return false;
  Show(UI_BgPanel, false);
  Show(UI_CrystalInfoPanel, false);
  if (LM) LM->ActivateButtons();
  WriteCounter(static_cast<int>(Crystals.size()));
  Show(Crystals_UI_Panel, true);
  Time::SetTimeScale(1);
  Phase("continue");
  StartSequence(AttackPlayer());
  return true;
}

void BossAnimation::WriteCounter(int count) {
  if (crystalsCountText) crystalsCountText->text = std::to_string(count) + crystalNumAddon;
}

void BossAnimation::CheckForCrystalsCount(bool noTimeTurnMeOff) {
  // Once the phase has ended its count stands until the next phase raises the crystals: nothing
  // counted later (a late shot, the countdown's end after the last crystal fell) may change it.
  if (!phaseRunning_ || ending_) return;
  // Counts again from the objects instead of decrementing, so repeated calls for the same crystal
  // do no harm.
  const int count = StandingCrystals();
  crystalsNotDestroyed = count;
  WriteCounter(count);
  Show(Crystals_UI_Panel, true);
  // Ends the phase when no crystal stands, or at once when the caller says that time is up.
  if (count > 0 && !noTimeTurnMeOff) return;
  // Set before the crystals are switched off, so that a count reported during the calls below
  // returns at the guard above.
  ending_ = true;
  if (BDC) BDC->ResetMe();
  Show(Crystals_UI_Panel, false);
  DeSpawnCrystals();
  // This must come before DeSpawnBoss is started, because it stops all sequences and would stop
  // that one too.
  DeactivateBossOnly();
  StartSequence(DeSpawnBoss(noTimeTurnMeOff));
}

// ---------------------------------------------------------------- attack cycles

void BossAnimation::SetHurtable(bool on) {
  Show(bossHealthBar, on);
  Show(bossHeadIndicator, on);
  // This collider is also what canBeHurt tests, so the bar, the indicator and the boss's
  // vulnerability change together.
  if (BDC && BDC->col) BDC->col->SetEnabled(on);
}

// One turn of the attack cycle. The boss cannot be hurt during the wind-up, and becomes hurtable
// as the attack begins. The attack is aimed before the wait, so the player has the wind-up to move
// away from the chosen spot.
Sequence BossAnimation::AttackPlayer() {
  SetHurtable(false);
  PlayClip(As, SpawningCrystalsClip);
  StartSequence(EnableEmmisionTimes(22));
  ChooseAttackType();
  Phase("wind_up");
  co_await Wait(kWindUp);
  AttackBasedOnType();
  SetHurtable(true);
  Phase("attack");
}

void BossAnimation::ChooseAttackType() {
  if (lr && playerTransform) lr->SetPosition(1, playerTransform->position());
  // The switches know 1 to 5. Another value would attack with nothing and end the cycle, since it
  // is the attack sequences that start the next AttackPlayer.
  attackType = Random::Range(1, 6);
  PrepareValuesBeforeAttack();
}

// Sets the head's target, the damage and the starting points for the chosen attack, while the beam
// is still off.
void BossAnimation::PrepareValuesBeforeAttack() {
  lookAtOffset.z = -105;
  const Vec3 player = playerTransform ? playerTransform->position() : Vec3(0);
  // The point that gets tweened, the fire and the line's far end must agree, or the beam would
  // jump when it is switched on.
  auto placeFirst = [this](Vec3 at) {
    if (laserTranformFollow) laserTranformFollow->SetPosition(at);
    if (fireTransform) fireTransform->SetPosition(at);
    if (lr) lr->SetPosition(1, at);
  };
  switch (attackType) {
    case 1:
      currentLookType = LookAtTypes::lookBeam;
      if (LC) LC->currentDamage = 1;
      placeFirst(player + Vec3(0, 0.1f, 0));
      break;
    case 2:
      currentLookType = LookAtTypes::lookBeam;
      if (LC) LC->currentDamage = 25;
      // Starts at one end of the sweep, level with where the player stands along z.
      placeFirst(Vec3(sweepFromX, player.y + 0.1f, player.z));
      break;
    case 3:
      currentLookType = LookAtTypes::lookBeam;
      if (LC) LC->currentDamage = 25;
      placeFirst(forwardLineRest);
      break;
    case 4:
      currentLookType = LookAtTypes::lookPlayer;
      // Tilts the head 40 degrees further than the -105 of the other attacks.
      lookAtOffset.z = -145;
      break;
    case 5: {
      currentLookType = LookAtTypes::lookPlayer;
      if (LC) LC->currentDamage = 25;
      const Vec3 start = laserStartPosition ? laserStartPosition->position() : Vec3(0);
      if (lr) lr->SetPosition(0, start);
      // Both beams leave from the same source. The second one's damage is set later, in LaserX.
      if (lr2) lr2->SetPosition(0, start);
      if (leftBeamStartPos) placeFirst(leftBeamStartPos->position());
      if (rightBeamStartPos) {
        const Vec3 r = rightBeamStartPos->position();
        if (lr2) lr2->SetPosition(1, r);
        if (fireTransform2) fireTransform2->SetPosition(r);
      }
      break;
    }
    default:
      break;
  }
}

void BossAnimation::AttackBasedOnType() {
  switch (attackType) {
    case 1:
      ActivateBeam(true);
      StartSequence(AimBurnPlayer());
      break;
    case 2:
      ActivateBeam(true);
      StartSequence(LaserDoubleLeftRight());
      break;
    case 3:
      ActivateBeam(true);
      StartSequence(LaserForwardLine());
      break;
    case 4:
      StartSequence(SkyFall());
      break;
    case 5:
      ActivateBeam(true);
      ActivateSecondBeam(true);
      StartSequence(LaserX());
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- stun and leaving

void BossAnimation::DeactivateBossOnly() {
  // Breaks the chain: an attack left running would finish by starting the next one.
  StopAllSequences();
  if (As) As->Stop();
  PlayClip(As, DarkImpact);
  SetHurtable(false);
  ActivateBeam(false);
  ActivateSecondBeam(false);
  // ActivateBeam switches the hit object off after its half-second fade; here it goes at once, so
  // a fading beam no longer hits.
  if (LC) LC->object()->SetActive(false);
  if (LC2) LC2->object()->SetActive(false);
  lookAtOffset = Vec3(0, 90, -70);
  currentLookType = LookAtTypes::lookPlayer;
  // Must be off for the tween below, as OnUpdate would otherwise turn the head back every frame.
  isLookingAtPlayer = false;
  if (headTransform) scene().tweens().Rotate(*headTransform, Q::Euler(0, 90, -70), 0.5f);
  ChangeBossEmissionIntensity(0.3f, false);
}

// The stun: the same shutdown as at the end of a phase, followed by a wait and a revival. The wait
// is started second because the shutdown stops all sequences.
void BossAnimation::DeactivateBoss_2() {
  DeactivateBossOnly();
  StartSequence(WaitWhileDeactivated());
}

Sequence BossAnimation::WaitWhileDeactivated() {
  const int count = StandingCrystals();
  if (count == 0) {
    Phase("stun", 0);
    co_await Wait(3);
    // True makes DeSpawnBoss leave the boss time as it is.
    StartSequence(DeSpawnBoss(true));
    co_return;
  }
  // Each standing crystal shortens the stun, down to zero at the least. Were baseTime 10 and
  // timePerCrystal 2, three crystals would leave 4 seconds and six would leave none.
  const float seconds = std::max(baseTime - timePerCrystal * static_cast<float>(count), 0.0f);
  Phase("stun", seconds);
  co_await Wait(seconds);
  if (BDC) BDC->ResetMe();
  SetHurtable(true);
  ChangeBossEmissionIntensity(0.3f, true);
  // Undoes what the shutdown switched off, or the head would stay still through the next attacks.
  isLookingAtPlayer = true;
  Phase("revive");
  StartSequence(AttackPlayer());
}

Sequence BossAnimation::DeSpawnBoss(bool isTurnedOffByTime) {
  Phase("leave", 0, isTurnedOffByTime);
  ToFadeMode();
  if (Material* m = bossMaterialTransparent.get()) {
    m->color.a = 1;
    scene().tweens().Float(1, 0, 4, [m](float a) { m->color.a = a; }).SetEase(Ease::OutQuint).SetTarget(m);
  }
  PlayClip(As, HorrorSpawn);
  if (spawnParticles) spawnParticles->Play();
  // Matches the length of the fade, so the body is not hidden while it can still be seen.
  co_await Wait(4);
  SetBodyVisible(false);  // faded out: nothing left to draw
  if (LM) {
    LM->DoFadeForBoss(false);
    LM->SetAllUsedBuildBlocks(true);
  }
  co_await Wait(3);
  // Applies when the crystals were destroyed, not when time ran out.
  if (!isTurnedOffByTime && LM) LM->SetBossTimeToTen();
  // Falls last, 7 seconds after the boss began to leave.
  phaseRunning_ = false;
}

// Passing true opens the mouth and lights the boss; false closes it and puts the glow out.
void BossAnimation::DeactivateBoss(bool activate) {
  CloseMouth(!activate, 1.5f);
  Material* m = bossMaterial.get();
  if (!m) return;
  const Color c = activate ? ColorOn : ColorOff;
  scene().tweens().Float(0, 1, 1.5f, [m, c](float) { m->emissionColor = c; }).SetTarget(m);
}

// ---------------------------------------------------------------- looks

void BossAnimation::SetBodyVisible(bool on) {
  for (MeshRenderer* r : myMesh)
    if (r) r->SetEnabled(on);
}

// Replaces the first material slot and leaves further slots alone, as does ToFadeMode.
void BossAnimation::ToOpaqueMode() {
  if (!bossMaterial) return;
  for (MeshRenderer* r : myMesh)
    if (r && !r->materials.empty()) r->materials[0] = bossMaterial;
}

void BossAnimation::ToFadeMode() {
  if (!bossMaterialTransparent) return;
  for (MeshRenderer* r : myMesh)
    if (r && !r->materials.empty()) r->materials[0] = bossMaterialTransparent;
}

void BossAnimation::CloseMouth(bool close, float animTime) {
  if (!JawTransform) return;
  Tweens& tw = scene().tweens();
  // Ends an earlier jaw movement, so that two tweens do not pull the jaw in different directions.
  tw.Kill(JawTransform);
  const Quat to = Q::Euler(close ? closedMouth : OpenMouth);
  if (animTime <= 0) {
    JawTransform->SetLocalRotation(to);
    return;
  }
  Tween t = tw.LocalRotate(*JawTransform, to, animTime);
  if (!close) t.SetEase(&EaseHeadAnim);
}

void BossAnimation::ChangeBossEmissionIntensity(float animationTime, bool turnOn) {
  Material* m = bossMaterial.get();
  if (!m) return;
  Tweens& tw = scene().tweens();
  // The new fade starts from the colour shown right now, so reversing one halfway causes no jump.
  // Setting the material as the target is what lets this Kill find the tween.
  tw.Kill(m);
  tw.ColorTo(m->emissionColor, turnOn ? ColorOn : ColorOff, animationTime, [m](Vec4 c) { m->emissionColor = c; }).SetTarget(m);
}

void BossAnimation::ChangeEmissionIntensity(bool turnOn) { ChangeBossEmissionIntensity(0.3f, turnOn); }

// ---------------------------------------------------------------- beams

void BossAnimation::ActivateBeam(bool turnOn) {
  if (!lr) return;
  Tweens& tw = scene().tweens();
  LineRenderer* line = lr;
  // Drops a fade still running. A leftover fade-out would go on writing the width and finally
  // disable the line that is being switched on.
  tw.Kill(line);
  if (turnOn) {
    line->SetEnabled(true);
    // Despite its name this is set for every attack that uses the first beam; OnUpdate then moves
    // the source and scrolls the texture.
    isAimingBurn = true;
    if (fireTransform) fireTransform->object()->SetActive(true);
    tw.Float(0, kBeamWidth, 0.5f, [line](float w) { line->startWidth = line->endWidth = w; }).SetTarget(line);
    if (LC) LC->object()->SetActive(true);
    return;
  }
  if (fireTransform) fireTransform->object()->SetActive(false);
  isAimingBurn = false;
  // The completion works on local copies of the pointers, so it does not reach through the boss
  // when it runs.
  LineCollider* hit = LC;
  tw.Float(1, 0, 0.5f, [line](float w) { line->startWidth = line->endWidth = w; }).SetTarget(line).OnComplete([line, hit] {
    line->SetEnabled(false);
    if (hit) hit->object()->SetActive(false);
  });
}

void BossAnimation::ActivateSecondBeam(bool turnOn) {
  if (!lr2) return;
  Tweens& tw = scene().tweens();
  LineRenderer* line = lr2;
  tw.Kill(line);
  if (turnOn) {
    line->SetEnabled(true);
    tw.Float(0, kBeamWidth, 0.5f, [line](float w) { line->startWidth = line->endWidth = w; }).SetTarget(line);
    if (LC2) LC2->object()->SetActive(true);
    return;
  }
  // Unlike the first beam's, this fire burns until the fade has ended. LaserX is what lights it.
  LineCollider* hit = LC2;
  Transform* fire = fireTransform2;
  tw.Float(1, 0, 0.5f, [line](float w) { line->startWidth = line->endWidth = w; }).SetTarget(line).OnComplete([line, hit, fire] {
    line->SetEnabled(false);
    if (hit) hit->object()->SetActive(false);
    if (fire) fire->object()->SetActive(false);
  });
}

// Looks for ground from 5 above the point downwards and stores its height plus the lift: ground at
// 0 gives 0.07. If the first hit is not tagged Ground, hitPointY keeps its old value, so a beam
// crossing an obstacle runs on at the last known height.
bool BossAnimation::ProbeGround(Vec3 at) {
  RaycastHit hit;
  if (scene().physics().Raycast(at + Vec3(0, 5, 0), Vec3(0, -1, 0), hit, 100, layerToConsider,
                                QueryTriggerInteraction::Ignore) &&
      hit.collider && hit.collider->object()->CompareTag("Ground")) {
    hitPointY = hit.point.y + kGroundLift;
    return true;
  }
  return false;
}

// Drops the point onto the ground and bends the chosen beam to it. For the second beam setStart
// has no effect: its source is always updated, as OnUpdate looks after the first beam alone.
void BossAnimation::GroundFollow(Transform* point, bool second, bool setStart) {
  if (!point) return;
  ProbeGround(point->position());
  Vec3 p = point->position();
  p.y = hitPointY;
  point->SetPosition(p);
  const Vec3 start = laserStartPosition ? laserStartPosition->position() : Vec3(0);
  if (!second) {
    if (lr) lr->SetPosition(1, p);
    if (fireTransform) fireTransform->SetPosition(p);
    if (setStart && lr) lr->SetPosition(0, start);
  } else {
    if (lr2) {
      lr2->SetPosition(1, p);
      lr2->SetPosition(0, start);
    }
  }
}

// Moves a point across the ground and drags its beam along. The y of the target holds a z
// coordinate. Height is not tweened: it is found again by GroundFollow on each update.
void BossAnimation::TweenXZ(Transform* point, Vec2 to, float seconds, Ease ease, bool second, bool setStart) {
  if (!point) return;
  scene()
      .tweens()
      .Vector3From([point] { return Flat(point->position()); }, Vec3(to.x, 0, to.y), seconds,
                   [this, point, second, setStart](Vec3 v) {
                     Vec3 p = point->position();
                     p.x = v.x;
                     p.z = v.z;
                     point->SetPosition(p);
                     GroundFollow(point, second, setStart);
                   })
      .SetEase(ease)
      .SetTarget(point);
}

// ---------------------------------------------------------------- the five attacks

Sequence BossAnimation::AimBurnPlayer() {
  // A value left from an earlier burn would end the loop before its first pass.
  burnTime = 0;
  if (LC) LC->object()->SetActive(true);
  if (lr && laserStartPosition) lr->SetPosition(0, laserStartPosition->position());
  const float start = Time::time();
  while (burnTime < kBurnSeconds) {
    burnTime = Time::time() - start;
    if (playerTransform && fireTransform && lr) {
      const Vec3 p = playerTransform->position() + Vec3(0, 0.05f, 0);
      ProbeGround(p);
      // Closes a fraction of the gap each frame, so a moving player can outrun the fire. At a
      // lerpSpeed of 2 and a frame of 0.02 s that is 4 percent; the clamp keeps a long frame from
      // overshooting.
      const float t = Mathf::Clamp01(Time::deltaTime() * lerpSpeed);
      const Vec3 f = fireTransform->position();
      const Vec3 end(Mathf::Lerp(f.x, p.x, t), hitPointY, Mathf::Lerp(f.z, p.z, t));
      lr->SetPosition(1, end);
      fireTransform->SetPosition(end);
    }
    co_await NextFrame();
  }
  ActivateBeam(false);
  // Gives the half-second fade time to finish before the next attack begins.
  co_await Wait(1);
  StartSequence(AttackPlayer());
}

Sequence BossAnimation::LaserDoubleLeftRight() {
  currentLookType = LookAtTypes::lookBeam;
  if (LC) LC->object()->SetActive(true);
  Transform* f = laserTranformFollow;
  auto playerZ = [this] { return playerTransform ? playerTransform->position().z : 0.0f; };
  // Keeps the depth fixed during a sweep, so a player who moves along z gets clear of it. Between
  // sweeps the beam lines up with the player's new depth.
  auto followZ = [f] { return f ? f->position().z : 0.0f; };
  TweenXZ(f, Vec2(sweepFromX, playerZ()), 1, Ease::Linear, false, true);
  // Each wait equals the tween before it, so two tweens never move the same point at once.
  co_await Wait(1);
  if (lr) lr->SetEnabled(true);
  TweenXZ(f, Vec2(sweepToX, followZ()), 3, Ease::Default, false, false);
  co_await Wait(3);
  TweenXZ(f, Vec2(sweepToX, playerZ()), 1, Ease::Linear, false, true);
  co_await Wait(1);
  TweenXZ(f, Vec2(sweepFromX, followZ()), 3, Ease::Default, false, false);
  co_await Wait(3);
  ActivateBeam(false);
  co_await Wait(1);
  StartSequence(AttackPlayer());
}

Sequence BossAnimation::LaserForwardLine() {
  if (LC) LC->object()->SetActive(true);
  const Vec3 p = (playerTransform ? playerTransform->position() : Vec3(0)) + Vec3(0, 0.05f, 0);
  const Vec3 d = V3::Normalized((lr ? lr->WorldPosition(1) : p) - p);
  // Goes through the player to 12 units beyond. With the player at z 0 and the beam resting at z
  // 10, the direction is 1 and the target z = -12.
  TweenXZ(laserTranformFollow, Vec2(p.x - 12 * d.x, p.z - 12 * d.z), 1.5f, Ease::InOutQuad, false, true);
  co_await Wait(1.5f);
  TweenXZ(laserTranformFollow, Vec2(forwardLineRest.x, forwardLineRest.z), 1.5f, Ease::InOutQuad, false, true);
  // 1.5 seconds for the way back and half a second of rest.
  co_await Wait(2);
  ActivateBeam(false);
  co_await Wait(1);
  StartSequence(AttackPlayer());
}

Sequence BossAnimation::LaserX() {
  if (LC) LC->object()->SetActive(true);
  if (LC2) {
    LC2->object()->SetActive(true);
    LC2->currentDamage = 25;
  }
  if (fireTransform2) fireTransform2->object()->SetActive(true);
  const Vec3 L = leftBeamStartPos ? leftBeamStartPos->position() : Vec3(0);
  const Vec3 R = rightBeamStartPos ? rightBeamStartPos->position() : Vec3(0);
  const Vec3 start = laserStartPosition ? laserStartPosition->position() : Vec3(0);
  if (lr) lr->SetPositions({start, L});
  if (lr2) lr2->SetPositions({start, R});
  if (laserTranformFollow) laserTranformFollow->SetPosition(L);
  if (fireTransform) fireTransform->SetPosition(L);
  if (fireTransform2) fireTransform2->SetPosition(R);
  const Vec3 p = playerTransform ? playerTransform->position() : Vec3(0);
  // Height is removed before normalizing, so that both beams travel the full 12 units along the
  // ground past the player.
  const Vec3 dL = V3::Normalized(Flat(L - p)), dR = V3::Normalized(Flat(R - p));
  TweenXZ(laserTranformFollow, Vec2(p.x - 12 * dL.x, p.z - 12 * dL.z), 1.5f, Ease::InOutQuad, false, true);
  // The second beam has no separate follow point; its fire is moved directly.
  TweenXZ(fireTransform2, Vec2(p.x - 12 * dR.x, p.z - 12 * dR.z), 1.5f, Ease::InOutQuad, true, true);
  co_await Wait(1.5f);
  TweenXZ(laserTranformFollow, Vec2(L.x, L.z), 1.5f, Ease::InOutQuad, false, true);
  TweenXZ(fireTransform2, Vec2(R.x, R.z), 1.5f, Ease::InOutQuad, true, true);
  co_await Wait(2);
  ActivateBeam(false);
  ActivateSecondBeam(false);
  co_await Wait(1);
  StartSequence(AttackPlayer());
}

Sequence BossAnimation::SkyFall() {
  // Taken once: the strikes spread around where the player stood at the start, even if he moves
  // on.
  const Vec3 P = playerTransform ? playerTransform->position() : Vec3(0);
  for (std::size_t i = 0; i < beforeMeteorites.size(); ++i) {
    const Vec3 o = P + 20.0f * Random::insideUnitSphere() + Vec3(0, 10, 0);
    RaycastHit hit;
    // The fallback when the ray finds nothing: below the random point, at the player's height.
    Vec3 strike(o.x, P.y, o.z);
    if (scene().physics().Raycast(o, Vec3(0, -1, 0), hit, 50, ~groundLayerMask, QueryTriggerInteraction::Ignore))
      strike = hit.point;
    if (SceneObject* mark = beforeMeteorites[i]) {
      mark->SetActive(true);
      mark->transform().SetPosition(strike + Vec3(0, 0.05f, 0));
    }
    StartSequence(MeteoritesPositioning(strike, static_cast<int>(i)));
    // Strikes follow each other at this interval, each landing 2 seconds after its mark appears.
    co_await Wait(0.2f);
  }
  // The last strike lands 1.8 seconds into this wait, which leaves 3.2 seconds to play it out
  // before the meteorites are switched off.
  co_await Wait(5);
  for (EffectSound* m : meteorites)
    if (m) m->object()->SetActive(false);
  StartSequence(AttackPlayer());
}

Sequence BossAnimation::MeteoritesPositioning(Vec3 hitPoint, int id) {
  co_await Wait(2);
  // The id counts marks, and there may be fewer meteorites than marks or empty entries among them.
  if (id < 0 || id >= static_cast<int>(meteorites.size()) || !meteorites[static_cast<std::size_t>(id)]) co_return;
  SceneObject* m = meteorites[static_cast<std::size_t>(id)]->object();
  m->transform().SetPosition(hitPoint);
  // One left on by a sky fall a stun cut short must land again: off first, so it strikes anew.
  m->SetActive(false);
  m->SetActive(true);
  if (auto* fx = m->GetComponentInChildren<ParticleSystem>()) fx->Play();
}

}  // namespace gh
