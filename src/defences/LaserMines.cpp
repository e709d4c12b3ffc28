/*
 * Plants laser mines from a fixed pool, fires them when a zombie crosses the beam, and separately
 * keeps a drone hovering near its target. PlantBombController takes an inactive mine when the
 * button is pressed, lets it follow the view, and after the full hold charges the points and calls
 * DoLaserAnim on it. The mine then arms itself, checks its beam each frame, and switches its
 * object off after firing. An inactive object is what marks a mine as free, so activation and pool
 * state are one thing.
 */
#include "defences/LaserMines.h"

#include <algorithm>
#include <cmath>

#include "enemies/Enemy.h"
#include "enemies/EnemyRagdollController.h"
#include "game/GameEvents.h"
#include "game/GameLayers.h"
#include "persistence/SaveDataManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Console.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Widgets.h"

namespace gh {
namespace {

// The colliders at a mine's crossing; mines never fire inside each other's calls.
std::vector<Collider*>& CrossingBuffer() {
  static std::vector<Collider*> buffer;
  return buffer;
}

}  // namespace

// ---------------------------------------------------------------- LaserInGame

void LaserInGame::OnCreate() {
  TakeParts();
  CrossingBuffer().reserve(64);
}

void LaserInGame::TakeParts() {
  // laserParent also marks that the parts were taken, so later activations skip this. A
  // beamMaxDistance set before that is replaced by 350.
  if (laserTransform && !laserParent) {
    beamMaxDistance = 350;
    laserParent = laserTransform->parent();
    mesh = laserTransform->GetComponent<MeshRenderer>();
  }
  if (!lr) lr = GetComponent<LineRenderer>();
  // OnUpdate writes points 0 and 1.
  if (lr && lr->positionCount() != 2) lr->SetPositionCount(2);
}

// A mine wired after it was added takes its parts at its first activation.
void LaserInGame::OnEnable() { TakeParts(); }

void LaserInGame::OnDisable() {
  // canDetectNow is left alone, so an armed mine that DisableEnableMines hides and shows again is
  // still armed.
  isUsed = false;
  if (ExplosionObj) ExplosionObj->SetActive(false);
}

void LaserInGame::ShowBeam(bool on) {
  if (lr) lr->SetEnabled(on);
}

void LaserInGame::DoLaserAnim() {
  // Holds off OnUpdate, which would otherwise switch the beam on again between the blinks.
  isUsed = true;
  ShowBeam(false);
  if (audioSource) audioSource->Play();
  // The beam blinks on and off, faster toward the end; armed 0.7 s after planting.
  static constexpr float kSteps[] = {0.15f, 0.15f, 0.15f, 0.1f, 0.05f, 0.05f, 0.05f};
  TweenChain chain = scene().tweens().Chain();
  bool on = true;
  // The seven steps add up to 0.7 s, and the callbacks alternate starting with on, so the last one
  // leaves the beam on.
  for (float step : kSteps) {
    chain.Append(scene().tweens().Float(0, 1, step, [this](float v) { myFloat = v; }));
    chain.AppendCallback([this, on] { ShowBeam(on); });
    on = !on;
  }
  chain.AppendCallback([this] {
    isUsed = false;
    canDetectNow = true;
    Trace::Emit(TraceEvents::Mine, {{"planted", true}, {"armed", true}, {"fired", false}});
  });
  chain.tween().SetTarget(this);
}

void LaserInGame::DeactivateOnDelay() { object()->SetActive(false); }

void LaserInGame::OnUpdate() {
  if (isUsed || !laserTransform || !laserParent || !lr) return;
  const Transform& from = laserParent->transform();
  const Vec3 origin = from.position();
  const Vec3 dir = from.forward();
  RaycastHit hit;
  if (!scene().physics().Raycast(origin, dir, hit, beamMaxDistance, beamMask, QueryTriggerInteraction::Ignore)) {
    lr->SetPosition(0, transform().position());
    lr->SetPosition(1, transform().position() + (-transform().up()) * beamMaxDistance + Vec3(0, 0.003f, 0));
    return;
  }
  if (!lr->enabled()) ShowBeam(true);
  lr->SetPosition(0, transform().position());
  lr->SetPosition(1, hit.point);
  lr->startWidth = lr->endWidth = beamThickness;
  // While the mine is still being placed, the beam is drawn but canDetectNow is false, so a zombie
  // in it sets nothing off.
  if (!canDetectNow || !hit.collider || hit.collider->object()->layer != zombieLayer) return;
  Fire(hit.point, hit.point - transform().position());
}

void LaserInGame::Fire(Vec3 point, Vec3 dir) {
  if (ExplosionObj) {
    // Switched off and on, so the object gets a fresh activation at the new place even if it was
    // still active.
    ExplosionObj->SetActive(false);
    ExplosionObj->transform().SetPosition(point);
    ExplosionObj->SetActive(true);
  }
  const float len = glm::length(dir);
  // The direction is scaled to length 50: (0, 0, 4) gives (0, 0, 50). A length near zero gives no
  // push instead of a division by zero.
  const Vec3 push = len > 1e-5f ? dir / len * 50.0f : Vec3(0);
  std::vector<Collider*>& near = CrossingBuffer();
  scene().physics().OverlapSphere(point, 0.5f, near, kAllLayers, QueryTriggerInteraction::Collide);
  int kills = 0;
  for (Collider* col : near) {
    SceneObject* o = col->object();
    if (o->tag == Tags::Player) continue;
    if (Rigidbody* body = col->attachedRigidbody()) body->AddForce(push, ForceMode::Impulse);
    SceneObject* root = o->transform().root()->object();
    if (root->tag != Tags::Blood) continue;
    Enemy* zombie = root->GetComponent<Enemy>();
    if (!zombie || zombie->dead) continue;  // its reset is already running
    if (auto* erc = root->GetComponent<EnemyRagdollController>()) erc->ActivateRagdollOnMove();
    // Set at the first collider found, so a zombie touched at several colliders counts as one
    // kill.
    zombie->dead = true;
    ++kills;
    Trace::Emit(TraceEvents::ZombieKilled, {{"zombie", root->name}, {"damage", 0}, {"cause", "explosion"}, {"weapon", ""}});
    canDetectNow = false;
    ShowBeam(false);
  }
  near.clear();
  Trace::Emit(TraceEvents::Mine, {{"planted", true}, {"armed", true}, {"fired", true}});
  Trace::Emit(TraceEvents::Explosion, {{"kind", "mine"}, {"kills", kills}});
  // Stops the beam checks for the second in which the explosion shows. The object then goes
  // inactive, which clears isUsed and returns the mine to the pool.
  isUsed = true;
  scene().tweens().DelayedCall(1.0f, [this] { DeactivateOnDelay(); }).SetTarget(this);
}

// ---------------------------------------------------------------- PlantBombController

void PlantBombController::OnCreate() {
  MakeMines();
  Console::Register("plant", "plant: holds the mine button for 3 s (plants a mine where the view points)",
                    [this](const Console::Args& a) {
                      if (!a.empty()) {
                        Console::Error("plant: takes no arguments");
                        return false;
                      }
                      if (!object()->activeInHierarchy()) {
                        Console::Error("plant: the mine button is not shown now");
                        return false;
                      }
                      StartSequence(ConsolePress());
                      return true;
                    });
}

void PlantBombController::OnDestroy() { Console::Unregister("plant"); }

void PlantBombController::OnStart() {
  MakeMines();
  Sequence::Reserve(2, [this] { return Planting(); });
  Sequence::Reserve(1, [this] { return ConsolePress(); });
}

void PlantBombController::MakeMines() {
  // Called from OnCreate and again from OnStart, for a minePrefab wired in between; a filled pool
  // is kept.
  if (!mines.empty() || !minePrefab) return;
  mines.reserve(kMines);
  plantedMinesToDisable.reserve(kMines);
  for (int i = 0; i < kMines; ++i) {
    LaserInGame* m = minePrefab(scene(), i);
    if (!m) continue;
    m->object()->SetActive(false);
    mines.push_back(m);
  }
}

Sequence PlantBombController::ConsolePress() {
  OnPress();
  co_await Wait(kPlantSeconds);
  // One frame more, so that Planting gets past its equally long wait before OnRelease would stop
  // it.
  co_await NextFrame();
  OnRelease();
}

LaserInGame* PlantBombController::GetMineFromPool() const {
  for (LaserInGame* m : mines)
    if (!m->object()->activeSelf()) return m;
  return nullptr;
}

void PlantBombController::OnPress() {
  Pressed = true;
  // A second press starts the hold again instead of running two plantings side by side.
  StopSequence(planting_);
  planting_ = StartSequence(Planting());
}

Sequence PlantBombController::Planting() {
  currentMine = GetMineFromPool();
  if (!currentMine) co_return;
  LaserInGame* mine = currentMine;
  Tweens& tw = scene().tweens();
  // Leftover tweens are finished before canDetectNow is cleared, so an old arming callback cannot
  // set it again afterwards.
  tw.Complete(&mine->transform());
  tw.Complete(mine);
  mine->canDetectNow = false;  // a fresh planting is not armed, whatever the mine did before
  mine->transform().SetLocalScale(Vec3(0));
  tw.Scale(mine->transform(), Vec3(2), 0.3f).SetEase(Ease::OutBack);
  if (PlantingFillImage) {
    PlantingFillImage->fillAmount = 0;
    Image* ring = PlantingFillImage;
    ring_ = tw.Float(0, 1, kPlantSeconds, [ring](float f) { ring->fillAmount = f; }).SetTarget(ring);
  }
  if (PlantBombUIObject) PlantBombUIObject->SetActive(true);
  if (As) As->Play();
  co_await Wait(kPlantSeconds);

  // The price is taken only after the full hold, so letting go early costs nothing. Exactly
  // BombPrice is enough, since only a negative rest is refused.
  SaveDataManager::LoadCollectedPoints();
  if (SaveDataManager::CollectedPoints - BombPrice < 0) {
    if (errorSound) errorSound->Play();
    if (PlantBombUIObject) PlantBombUIObject->SetActive(false);
    if (PlantingFillImage) PlantingFillImage->fillAmount = 0;
    tw.Scale(mine->transform(), Vec3(0), 0.2f).SetEase(Ease::InBack).OnComplete([mine] { mine->object()->SetActive(false); });
    if (currentMine == mine) currentMine = nullptr;
    Trace::Emit(TraceEvents::Mine, {{"planted", false}, {"armed", false}, {"fired", false}});
  } else {
    mine->DoLaserAnim();
    SaveDataManager::AddPoints(-BombPrice);
    if (PlantBombUIObject) PlantBombUIObject->SetActive(false);
    // With this cleared, OnUpdate stops moving the mine and OnRelease no longer switches it off.
    currentMine = nullptr;
    Trace::Emit(TraceEvents::Mine, {{"planted", true}, {"armed", false}, {"fired", false}});
    GameEvents::Of(scene()).pointsChanged.Raise();
  }
  hadGroundBefore = false;
}

void PlantBombController::OnRelease() {
  Pressed = false;
  StopSequence(planting_);
  hadGroundBefore = false;
  // Still set when the hold was cut short; the unfinished mine goes back to the pool.
  if (currentMine) {
    currentMine->object()->SetActive(false);
    currentMine = nullptr;
  }
  if (As) As->Stop();
  if (PlantBombUIObject) PlantBombUIObject->SetActive(false);
  ring_.Complete();
}

void PlantBombController::OnUpdate() {
  if (!Pressed || !currentMine || !viewCamera) return;
  const Transform& view = viewCamera->transform();
  RaycastHit hit;
  if (scene().physics().Raycast(view.position(), view.forward(), hit, kReach, ~layerToIgnore,
                                QueryTriggerInteraction::Ignore)) {
    hadGroundBefore = true;
    Transform& m = currentMine->transform();
    // At the first hit the mine is put straight on the point; smoothing would drag it there from
    // where it last stood.
    if (!currentMine->object()->activeSelf()) {
      currentMine->object()->SetActive(true);
      m.SetPosition(hit.point);
      refVel = Vec3(0);
    }
    m.SetPosition(V3::SmoothDamp(m.position(), hit.point, refVel, 0.02f, Time::deltaTime()));
    // Turns the mine's down side along the surface normal. On a floor with normal (0, 1, 0) its up
    // becomes (0, -1, 0), so -up points away from the floor.
    m.SetRotation(Q::FromToRotation(-m.up(), hit.normal) * m.rotation());
    return;
  }
  // With no ground since the press the hold ends at once; if there was some before, the mine waits
  // at its last place.
  if (!hadGroundBefore) OnRelease();
}

void PlantBombController::DisableEnableMines(bool value) {
  // Remembers the mines it hides, so true brings back those and no free ones. A repeated false
  // adds none twice, as hidden mines are no longer active.
  if (!value) {
    for (LaserInGame* m : mines)
      if (m->object()->activeSelf() && m != currentMine) {
        plantedMinesToDisable.push_back(m);
        m->object()->SetActive(false);
      }
    return;
  }
  for (LaserInGame* m : plantedMinesToDisable) m->object()->SetActive(true);
  plantedMinesToDisable.clear();
}

// ---------------------------------------------------------------- DroneController

void DroneController::OnStart() { rb = GetComponent<Rigidbody>(); }

void DroneController::OnFixedUpdate() {
  if (!rb) return;
  const Vec3 at = transform().position();
  RaycastHit hit;
  if (scene().physics().Raycast(at, -kUp, hit, hoverHeight, groundLayer, QueryTriggerInteraction::Ignore)) {
    // The lift grows with the depth below hoverHeight: at height 3, hit distance 2 and hoverForce
    // 10 it is 10, less the damping.
    const Vec3 lift = kUp * ((hoverHeight - hit.distance) * hoverForce) - rb->velocity() * hoverDamping;
    rb->AddForce(lift, ForceMode::Acceleration);
  }
  if (!target) return;
  const Vec3 v = AimPoint(*target) - at;
  const float d = glm::length(v);
  if (d > followDistance) rb->AddForce(v / d * followSpeed, ForceMode::Acceleration);
  // Too close to give a direction to look in.
  if (d < 1e-5f) return;
  const Vec3 dir = v / d;
  // For an almost vertical dir, kUp would be parallel to it and fix no rotation, so kForward
  // stands in.
  const Quat look = Q::LookRotation(dir, std::abs(dir.y) > 0.999f ? kForward : kUp);
  // Turns by a share of the remaining angle: a 0.02 s step at rotationSpeed 5 covers a tenth of
  // it.
  rb->MoveRotation(Q::Slerp(transform().rotation(), look, Time::fixedDeltaTime() * rotationSpeed));
}

}  // namespace gh
