/*
 * Turns the boss's beams and meteors into damage on the player. A beam's capsule is refitted to
 * the line's first two points on every update, and its trigger callbacks raise the event with
 * whatever damage is set at that moment. A meteor's activation restarts a timed sequence that
 * opens its trigger and closes it again. Both start harmless, so an attack has to activate them.
 */
#include "boss/BossHazards.h"

#include <algorithm>
#include <cmath>

#include "game/GameEvents.h"
#include "game/GameLayers.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/render/LineRenderer.h"

namespace gh {

// ---------------------------------------------------------------- LineCollider

void LineCollider::OnCreate() {
  col_ = GetComponent<CapsuleCollider>();
  Require(col_, "CapsuleCollider");
  Require(lineRenderer, "lineRenderer");
  if (col_) {
    col_->SetTrigger(true);
    col_->SetDirection(2);  // along the forward axis, which follows the beam
  }
  object()->SetActive(false);
}

void LineCollider::OnUpdate() { Follow(); }

void LineCollider::Follow() {
  // With fewer than two points there is no segment to span, so the capsule keeps its last pose.
  if (!lineRenderer || !col_ || lineRenderer->positionCount() < 2) return;
  const Vec3 a = lineRenderer->WorldPosition(0), b = lineRenderer->WorldPosition(1);
  const Vec3 d = b - a;
  const float len = glm::length(d);
  transform().SetPosition((a + b) * 0.5f);
  // The length check avoids dividing by zero; a collapsed beam keeps its previous rotation.
  if (len >= 0.00001f) transform().SetRotation(Q::LookRotation(d / len, kUp));
  // Only real changes reshape the capsule. Its height counts its caps: a short beam is still a
  // ball of the radius.
  if (col_->radius() != colliderRadius) col_->SetRadius(colliderRadius);
  // At radius 0.1, a 0.05 beam gives height 0.2, while a 10 beam gives 10.
  const float h = std::max(len, 2 * colliderRadius);
  if (std::fabs(col_->height() - h) > 1e-4f) col_->SetHeight(h);
}

void LineCollider::Hurt() { GameEvents::Of(scene()).playerStruckBy.Raise(currentDamage, source); }

void LineCollider::OnTriggerEnter(Collider* other) {
  if (other && other->CompareTag(Tags::Player)) Hurt();
}

void LineCollider::OnTriggerStay(Collider* other) {
  if (other && other->CompareTag(Tags::Player) && currentDamage < kBurnsBelow) Hurt();
}

// ---------------------------------------------------------------- EffectSound

void EffectSound::OnCreate() {
  if (!col) col = GetComponent<Collider>();
  if (!soundComponent) soundComponent = GetComponent<AudioSource>();
  if (!clip && soundComponent) clip = soundComponent->clip();
  Require(col, "col");
  if (col) {
    col->SetTrigger(true);
    col->SetEnabled(false);
  }
}

void EffectSound::OnEnable() {
  if (soundComponent && clip) soundComponent->PlayOneShot(clip);
  // A window left from an earlier activation would otherwise open or close the trigger at the
  // wrong moment of this one.
  StopAllSequences();
  if (col) col->SetEnabled(false);
  StartSequence(HitWindow());
}

Sequence EffectSound::HitWindow() {
  co_await Wait(kWindowDelay);
  if (col) col->SetEnabled(true);
  co_await Wait(kWindowLength);
  if (col) col->SetEnabled(false);
}

void EffectSound::OnTriggerEnter(Collider* other) {
  if (other && other->CompareTag(Tags::Player)) GameEvents::Of(scene()).playerStruckBy.Raise(kDamage, "meteor");
}

}  // namespace gh
