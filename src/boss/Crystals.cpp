/*
 * Runs the life of a crystal from its rise to its shattering, and the boss's own health bar. A hit
 * raises damageDealt, lowers the health and, at zero or below, shatters the crystal or stuns the
 * boss. Crystal hits then make the boss recount. The debris and explosion objects are detached
 * when a crystal shatters and attached again when it is next enabled, so one set serves every
 * phase.
 */
#include "boss/Crystals.h"

#include "boss/BossAnimation.h"
#include "game/GameEvents.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Widgets.h"

namespace gh {

// ---------------------------------------------------------------- Shatter

void Shatter::EmitAll() {
  if (p1) p1->Emit(kBurst);
  if (p2) p2->Emit(kBurst);
}

void Shatter::PlayShutter() {
  // Detached first, because the crystal is about to be deactivated and would take its children
  // with it.
  object()->SetParent(nullptr, true);
  if (p1) p1->Play();
  if (p2) p2->Play();
  StartSequence(GoLater());
}

Sequence Shatter::GoLater() {
  co_await Wait(kLinger);
  object()->SetActive(false);
}

// ---------------------------------------------------------------- CrystalController

void CrystalController::OnCreate() {
  if (!As) As = GetComponent<AudioSource>();
  // The scene placement is the rise's target, so it must be read before the crystal moves to its
  // hiding place.
  startPosition = transform().position();
  transform().SetPosition(hidePosition);
  SetEmission(CrystalDarkColor);
  const auto& kids = object()->children();
  if (!ShatterEffect && !kids.empty()) ShatterEffect = kids[0]->GetComponent<gh::Shatter>();
  if (!explosionEffect && kids.size() > 1) explosionEffect = kids[1];
  if (!col) col = GetComponent<Collider>();
  Require(ShatterEffect, "ShatterEffect");
  Require(col, "col");
}

// Rises from hidePosition to startPosition and starts pulsing only on arrival. crystalHP is not
// refilled here, so it has to be set separately for each phase.
void CrystalController::OnEnable() {
  alreadyDisabled = false;
  if (As) As->Play();
  StopAllSequences();
  Tweens& tw = scene().tweens();
  tw.Kill(&transform());
  tw.Move(transform(), startPosition, riseSeconds).SetEase(Ease::Linear).OnComplete([this] { StartSequence(Pulse()); });
  for (SceneObject* fx : {ShatterEffect ? ShatterEffect->object() : nullptr, explosionEffect}) {
    if (!fx) continue;
    // Brings back the effects that the last shattering left in the world and centres them on the
    // crystal again.
    fx->SetParent(object(), false);
    fx->transform().SetLocalPosition(Vec3(0));
  }
  if (ShatterEffect) ShatterEffect->object()->SetActive(true);
  if (explosionEffect) explosionEffect->SetActive(false);
  if (col) col->SetEnabled(true);
}

void CrystalController::OnDisable() {
  // A rise still running would keep moving the hidden crystal, and the next rise must begin from
  // hidePosition.
  scene().tweens().Kill(&transform());
  transform().SetPosition(hidePosition);
}

// Loops until stopped. With pulseSeconds at 1.5, a full dark-shine-dark cycle takes about 3 s. The
// colour tweens are targeted at the material, so stopping the sequence alone does not end them.
Sequence CrystalController::Pulse() {
  for (;;) {
    co_await Wait(0.001f);
    Material* m = CurrentMaterial.get();
    if (m) {
      scene().tweens().ColorTo(m->emissionColor, CrystalShineColor, pulseSeconds, [m](Vec4 c) { m->emissionColor = c; })
          .SetEase(Ease::Linear).SetTarget(m);
    }
    co_await Wait(pulseSeconds);
    if (m) {
      scene().tweens().ColorTo(m->emissionColor, CrystalDarkColor, pulseSeconds, [m](Vec4 c) { m->emissionColor = c; })
          .SetEase(Ease::Linear).SetTarget(m);
    }
    co_await Wait(pulseSeconds);
  }
}

void CrystalController::SetEmission(Color c) {
  if (!CurrentMaterial) return;
  CurrentMaterial->emission = true;
  CurrentMaterial->emissionColor = c;
}

void CrystalController::DoHit(Rigidbody*, Vec3, int damage, HitSource from) {
  GameEvents::Of(scene()).damageDealt.Raise(damage);
  AddDamage(damage, from);
}

void CrystalController::AddDamage(int damage, HitSource from) {
  // A shot still in flight when the crystal was destroyed or put away lands on nothing: its
  // recount would find no crystal standing and wipe the bonus the phase left.
  if (alreadyDisabled) return;
  crystalHP -= damage;
  if (ShatterEffect) ShatterEffect->EmitAll();
  Trace::Emit(TraceEvents::CrystalHit, {{"crystal", std::string_view(object()->name)}, {"damage", damage}, {"hp", crystalHP}});
  // Overkill counts too: 20 health minus 30 damage leaves -10 and shatters. The recount below
  // follows every accepted hit, lethal or not, and comes after the shattering.
  if (crystalHP <= 0) ShatterNow(true, from.cause);
  if (BossAnimation::Instance) BossAnimation::Instance->CheckForCrystalsCount(false);
}

void CrystalController::DisableOnNoTime() {
  if (alreadyDisabled) return;
  ShatterNow(false, "time");
}

void CrystalController::ShatterNow(bool activateDebris, std::string_view cause) {
  // Set before anything else, so that later hits and a second DisableOnNoTime return early.
  alreadyDisabled = true;
  if (explosionEffect) explosionEffect->SetParent(nullptr, true);
  if (ShatterEffect) {
    if (activateDebris) ShatterEffect->object()->SetActive(true);
    // The linger sequence is started only on active debris. When time runs out, inactive debris is
    // merely detached.
    if (ShatterEffect->object()->activeInHierarchy()) {
      ShatterEffect->PlayShutter();
    } else {
      ShatterEffect->object()->SetParent(nullptr, true);
    }
  }
  if (col) col->SetEnabled(false);
  if (explosionEffect) explosionEffect->SetActive(true);
  StopAllSequences();
  Tweens& tw = scene().tweens();
  // The glow tweens belong to the material and the rise to the transform, so each needs its own
  // kill.
  if (CurrentMaterial) tw.Kill(CurrentMaterial.get());
  tw.Kill(&transform());
  // Deactivation runs OnDisable, which moves the crystal to hidePosition. The effects must already
  // be detached or they would go with it.
  DestroyCrystal();
  int standing = 0;
  if (BossAnimation::Instance) standing = BossAnimation::Instance->StandingCrystals();
  Trace::Emit(TraceEvents::CrystalDestroyed, {{"crystal", std::string_view(object()->name)}, {"cause", cause}, {"standing", standing}});
}

void CrystalController::DestroyCrystal() { object()->SetActive(false); }

// ---------------------------------------------------------------- BossDamageController

void BossDamageController::OnCreate() {
  if (!col) col = GetComponent<Collider>();
  if (col) col->SetEnabled(false);
  Require(BA, "BA");
  Require(healthBarFill, "healthBarFill");
}

void BossDamageController::DoHit(Rigidbody*, Vec3, int damage, HitSource) {
  // While the health is spent, hits raise no damageDealt either, until ResetMe.
  if (noHP) return;
  GameEvents::Of(scene()).damageDealt.Raise(damage);
  AddDamage(damage);
}

void BossDamageController::AddDamage(int dmg) {
  if (noHP) return;
  currentHealth -= dmg;
  Trace::Emit(TraceEvents::BossDamaged, {{"damage", dmg}, {"health", currentHealth}});
  if (currentHealth <= 0) {
    // Set before the boss is told, so the stun is requested once per emptied bar.
    noHP = true;
    if (BA) BA->DeactivateBoss_2();
  }
  if (healthBarFill) {
    Image* fill = healthBarFill;
    Tweens& tw = scene().tweens();
    // Finishing the previous tween makes the new one start from the last hit's value. A first hit
    // of 500 on 12500 takes the fill to 0.96.
    tw.Complete(fill);
    // The image clamps what it draws: a fill below 0 shows as empty.
    tw.Float(fill->fillAmount, static_cast<float>(currentHealth) / static_cast<float>(maxHealth), 0.2f,
             [fill](float v) { fill->fillAmount = v; })
        .SetEase(Ease::Linear)
        .SetTarget(fill);
  }
}

void BossDamageController::ResetMe() {
  currentHealth = maxHealth;
  if (healthBarFill) {
    // A running tween would overwrite the full bar on its next step.
    scene().tweens().Kill(healthBarFill);
    healthBarFill->fillAmount = 1;
  }
  noHP = false;
}

void BossDamageController::EnableCollider(bool on) {
  if (col) col->SetEnabled(on);
}

}  // namespace gh
