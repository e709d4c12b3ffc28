/*
 * Moves the player to another scene behind a fade, in three independent components. Each sets a
 * flag on its first trigger so repeated calls or entries cannot start a second load, then covers
 * the screen before loading if it has something to cover it with. The plane and the portal load
 * asynchronously and wait frame by frame, while the trigger volume loads directly from a tween
 * callback.
 */
#include "flow/SceneTransitions.h"

#include <algorithm>

#include "platform/core/Prefs.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/Tween.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Widgets.h"

namespace gh {
namespace {

bool IsPlayer(const Collider* c) { return c && c->object()->CompareTag("Player"); }

}  // namespace

// ---- PlaneLoadNextScene

void PlaneLoadNextScene::OnStart() { Time::SetTargetFrameRate(Prefs::GetInt("FPS", kDefaultFps)); }

void PlaneLoadNextScene::LoadScene() {
  if (started_) return;
  started_ = true;
  if (!fadePlane) {
    StartSequence(WaitForLoad());
    return;
  }
  Image* img = fadePlane;
  img->object()->SetActive(true);
  scene()
      .tweens()
      .Float(img->color.a, 1.0f, 1.0f, [img](float a) { img->color.a = a; })
      .SetEase(Ease::Linear)
      .SetTarget(img)
      .OnComplete([this] { StartSequence(WaitForLoad()); });
}

Sequence PlaneLoadNextScene::WaitForLoad() {
  AsyncOperation* op = SceneManager::LoadSceneAsync(kNextScene);
  while (op && !op->isDone) co_await NextFrame();
}

// ---- LoadSceneTransition

void LoadSceneTransition::OnTriggerEnter(Collider* other) {
  if (!IsPlayer(other) || triggered_) return;
  triggered_ = true;
  // Copied to a local, like the group below, so the tween callbacks do not depend on this
  // component.
  const int id = sceneID;
  if (!CG) {
    SceneManager::LoadScene(id);
    return;
  }
  CanvasGroup* g = CG;
  g->object()->SetActive(true);
  Tweens& tw = scene().tweens();
  tw.Kill(g);
  tw.Float(g->alpha, 1.0f, kCoverSeconds, [g](float a) { g->alpha = a; })
      .SetTarget(g)
      .OnComplete([g, id] {
        // The hold: a second tween to the same alpha, then the load at once.
        Tweens& t = g->scene().tweens();
        // The alpha does not change; the tween serves as a timer. The load comes 0.3 + 1.0 = 1.3
        // seconds after entry.
        t.Float(1.0f, 1.0f, kHoldSeconds, [g](float a) { g->alpha = a; })
            .SetTarget(g)
            .OnComplete([id] { SceneManager::LoadScene(id); });
      });
}

// ---- PortalTeleport

void PortalTeleport::OnStart() {
  if (canvasGroup) canvasGroup->alpha = 0;
}

void PortalTeleport::OnTriggerEnter(Collider* other) {
  if (!IsPlayer(other) || teleporting_) return;
  teleporting_ = true;
  StartSequence(Teleport());
}

Sequence PortalTeleport::Teleport() {
  if (loadingScreen) loadingScreen->SetActive(true);
  if (sceneText) sceneText->text = displayName;
  // Awaited, so loading starts only once the fade has finished.
  co_await Await(StartSequence(Fade(1.0f)));
  AsyncOperation* op = SceneManager::LoadSceneAsync(sceneToLoad);
  while (op && !op->isDone) co_await NextFrame();
  co_await Await(StartSequence(Fade(0.0f)));
  teleporting_ = false;
  object()->SetActive(false);
}

Sequence PortalTeleport::Fade(float target) {
  if (!canvasGroup) co_return;
  const float start = canvasGroup->alpha;
  float t = 0;
  while (t < fadeDuration) {
    // Linear from the starting alpha: from 0 to 1 over 2 seconds, t = 0.5 gives 0.25.
    canvasGroup->alpha = start + std::clamp(t / fadeDuration, 0.0f, 1.0f) * (target - start);
    co_await NextFrame();
    t += Time::deltaTime();
  }
  // The loop stops short of the end, so this sets the exact target. It is also the only write when
  // fadeDuration is 0.
  canvasGroup->alpha = target;
}

}  // namespace gh
