/*
 * Keeps the player's health and runs the death. Two scene events feed AddDamage, which lowers
 * currentHp, announces the result through playerHurt and calls Die once nothing is left. Each blow
 * also raises fadeVal, and OnUpdate moves the blood overlay's alpha toward it until two seconds
 * pass without a blow.
 */
#include "flow/PlayerGameManager.h"

#include "flow/MyGameManager.h"
#include "game/GameEvents.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Scene.h"
#include "platform/core/Singleton.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"

namespace gh {

void PlayerGameManager::OnCreate() {
  // An instance that fails to register leaves before subscribing, so it takes no blows from the
  // events.
  if (!RegisterSingleton(Instance, this, SingletonPolicy::KeepFirstDestroyOther)) return;
  Require(Ui_Blood, "Ui_Blood");
  Require(hpText, "hpText");
  Require(BG_Object, "BG_Object");
  Require(YouDiedPanel, "YouDiedPanel");
  Require(currentWaveText, "currentWaveText");
  Require(newWaveText, "newWaveText");
  Require(CanvasControllsObject, "CanvasControllsObject");
  Require(CanvasJoystick, "CanvasJoystick");
  onStruck_ = GameEvents::Of(scene()).playerStruck.Subscribe([this](int damage) { AddDamage(damage, "zombie"); });
  onStruckBy_ = GameEvents::Of(scene()).playerStruckBy.Subscribe(
      [this](int damage, std::string_view source) { AddDamage(damage, source); });
}

void PlayerGameManager::OnStart() { UpdateHpUI(); }

void PlayerGameManager::AddDamage(int damage, std::string_view source) {
  if (died_ || godMode) return;  // the death runs once
  isAttacked = true;
  // Restarted by every blow, so the overlay's fade-out counts from the latest one.
  attackTime = 0;
  fadeVal += 0.05f;
  const int before = currentHp;
  currentHp = std::max(0, currentHp - damage);
  Trace::Emit(TraceEvents::PlayerDamaged, {{"damage", damage}, {"hp", currentHp}, {"source", source}});
  // Raised before a death runs, so listeners find the world as the blow did (the striker in place).
  GameEvents::Of(scene()).playerHurt.Raise(damage, currentHp);
  // The old health minus the blow: 20 blows of 5 kill on the 20th, not the 19th.
  if (before - damage <= 0) Die();
  UpdateHpUI();
}

void PlayerGameManager::Die() {
  // Set before anything else in the death, so damage arriving from here on is ignored by
  // AddDamage.
  died_ = true;
  const int reached = SaveDataManager::WaveCountCurrent;
  if (currentWaveText) currentWaveText->text = std::to_string(reached);
  int next = MyGameManager::Instance ? MyGameManager::Instance->GetNewWaveAfterDead() : reached;
  if (newWaveText) newWaveText->text = std::to_string(next);
  if (BG_Object) BG_Object->SetActive(true);
  if (YouDiedPanel) YouDiedPanel->SetActive(true);
  if (CanvasControllsObject) CanvasControllsObject->SetActive(false);
  if (CanvasJoystick) CanvasJoystick->SetActive(false);
  for (SceneObject* p : upgradePanelsToTurnOff)
    if (p) p->SetActive(false);
  if (MyGameManager::Instance) MyGameManager::Instance->TurnOffAllZombies();
  // Stops everything on scaled time, including the attack timer below. PlayerFeedback uses
  // unscaled time and goes on.
  Time::SetTimeScale(0.0f);
  // The death panel's buttons need the pointer, also in keyboard-and-mouse play.
  Cursor::SetLockState(CursorLockMode::None);
  Cursor::SetVisible(true);
  Trace::Emit(TraceEvents::PlayerDied, {{"wave", reached}, {"new_wave", next}});
}

void PlayerGameManager::UpdateHpUI() {
  if (hpText) hpText->text = std::to_string(currentHp);
}

void PlayerGameManager::OnUpdate() {
  if (Ui_Blood) {
    // Finishes the tween started last frame before a new one begins, so two never write the alpha
    // together.
    scene().tweens().Complete(Ui_Blood);
    Image* img = Ui_Blood;
    // Rescales fadeVal so that the image's threshold maps to 0 and 1 stays 1. With a threshold of
    // 0.5, a fadeVal of 0.75 gives 0.5.
    const float target = invLerp(img->alphaHitTestMinimumThreshold, 1.0f, fadeVal);
    scene().tweens()
        .Float(img->color.a, target, 0.8f, [img](float a) { img->color.a = a; })
        .SetTarget(Ui_Blood);
  }
  if (isAttacked) {
    attackTime += Time::deltaTime();
    if (attackTime > 2.0f) {
      isAttacked = false;
      attackTime = 0;
      scene().tweens().Float(fadeVal, 0.0f, 1.5f, [this](float v) { fadeVal = v; });
    }
  }
}

}  // namespace gh
