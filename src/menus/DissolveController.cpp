#include "menus/DissolveController.h"

#include "platform/core/Scene.h"
#include "platform/core/Singleton.h"
#include "platform/ui/Widgets.h"

namespace gh {

void DissolveController::OnCreate() {
  if (!RegisterSingleton(Instance, this, SingletonPolicy::KeepFirstDestroyOther)) return;
  Require(UDE, "UDE");
}

bool DissolveController::covering() const { return UDE && UDE->object()->activeSelf() && UDE->location() < 1.0f; }

// One location tween at a time: a cover asked for while the reveal still runs takes over from it,
// so the reveal's end cannot hide the cover during the next scene's load.
void DissolveController::TweenLocation(float from, float to, Callback<void()> done) {
  scene().tweens().Kill(UDE);
  UDE->SetLocation(from);
  scene().tweens()
      .Float(from, to, kDissolveSeconds, [this](float v) { UDE->SetLocation(v); })
      .SetEase(ease)
      .SetTarget(UDE)
      .OnComplete(std::move(done));
}

void DissolveController::Fade() {
  if (!UDE) return;
  StopAllSequences();
  UDE->object()->SetActive(true);
  TweenLocation(0, 1, [this] { UDE->object()->SetActive(false); });
}

void DissolveController::FadeIn() {
  if (!UDE) return;
  StopAllSequences();
  UDE->object()->SetActive(true);
  TweenLocation(1, 0, [this] {
    if (objectToTurnOff) objectToTurnOff->SetActive(false);
  });
  if (CG) {
    scene().tweens().Kill(CG);
    scene().tweens().FloatFrom([this] { return CG->alpha; }, 1.0f, kGroupSeconds, [this](float a) { CG->alpha = a; })
        .SetTarget(CG);
  }
}

void DissolveController::FadeStart() {
  if (!UDE) return;
  StopAllSequences();
  StartSequence(CoverThenReveal());
}

Sequence DissolveController::CoverThenReveal() {
  scene().tweens().Kill(UDE);
  UDE->object()->SetActive(true);
  UDE->SetLocation(0);
  co_await Wait(kDissolveSeconds);
  TweenLocation(0, 1, [this] { UDE->object()->SetActive(false); });
}

}  // namespace gh
