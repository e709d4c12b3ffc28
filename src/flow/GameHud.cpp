/*
 * Turns game events into short animations on the fight's HUD: points, wave text, hit marks and the
 * wave banner. The Show methods set a widget's text and start tweens on the scene's tween list.
 * Since a call can arrive while an earlier animation still runs, they first kill or complete the
 * old tween by its target, so tweens need the same target that the next call looks up.
 */
#include "flow/GameHud.h"

#include <string>

#include "game/GameEvents.h"
#include "platform/core/Scene.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"

namespace gh {

void GameHud::OnCreate() {
  Require(waveText, "waveText");
  Require(PTS_Text, "PTS_Text");
  Require(HitCrosshair, "HitCrosshair");
  Require(hitDamageText, "hitDamageText");
  Require(CG, "CG");
  Require(banner, "banner");
  Require(bannerTitle, "bannerTitle");
  Require(bannerCount, "bannerCount");
  if (banner) banner->alpha = 0;
  for (TextLabel* l : floatingPoints) l->object()->SetActive(false);
  // Without labels to float there is nothing to show, so the event is not subscribed to at all.
  if (!floatingPoints.empty())
    onPoints_ = GameEvents::Of(scene()).pointsGiven.Subscribe([this](int points, Vec3 where) {
      ShowFloatingPoints(points, where);
    });
}

void GameHud::ShowFloatingPoints(int points, Vec3 where) {
  if (floatingPoints.empty()) return;
  // Labels are used in turn: with 4 of them, the fifth gift takes the first one again, even if it
  // is still rising.
  TextLabel* l = floatingPoints[nextFloating_++ % floatingPoints.size()];
  auto* rect = l->GetComponent<UiRect>();
  if (!rect) return;
  // Ends the label's previous flight; otherwise its completion would hide the label in the middle
  // of the new one.
  scene().tweens().Kill(l);
  const Vec3 above = where + Vec3(0, floatAbove, 0);
  Vec2 at;
  // Only a point beyond the near plane has a usable screen position; one behind the camera would
  // project to a misleading place.
  if (worldCamera && worldCamera->WorldToViewportPoint(above).z > worldCamera->nearClipPlane) {
    const Vec3 screen = worldCamera->WorldToScreenPoint(above);
    at = rect->AnchoredPositionAt(Vec2(screen.x, screen.y));
  } else if (PTS_Text) {
    // Behind the player: under the points label, which counts them anyway.
    auto* pts = PTS_Text->GetComponent<UiRect>();
    at = pts ? rect->AnchoredPositionAt(pts->ScreenCenter()) - Vec2(0, 80) : Vec2(0);
  }
  rect->anchoredPosition = at;
  // A negative number brings its own sign: 50 reads "+50" and -20 reads "-20".
  l->text = (points >= 0 ? "+" : "") + std::to_string(points);
  l->color.a = 1;
  l->object()->SetActive(true);
  const float rise = floatRise;
  // Drives position and fade from one value: at k = 0.5 the label has risen half of floatRise and
  // its alpha is still 0.75.
  scene().tweens()
      .Float(0.0f, 1.0f, floatTime,
             [l, rect, at, rise](float k) {
               rect->anchoredPosition = at + Vec2(0, rise * k);
               l->color.a = 1.0f - k * k;
             })
      .SetEase(Ease::OutCubic)
      .SetTarget(l)
      .OnComplete([l] { l->object()->SetActive(false); });
}

void GameHud::ShowWave(std::string_view prefix, int wave) {
  if (waveText) waveText->text = std::string(prefix) + std::to_string(wave);
}

void GameHud::ShowPoints(std::string_view prefix, int points) {
  if (!PTS_Text) return;
  Transform* t = &PTS_Text->transform();
  // A pop still running is finished before the next starts, so that quick gains do not leave two
  // tweens pulling at the label's scale.
  scene().tweens().Complete(t);
  scene().tweens().Scale(*t, Vec3(1.2f), 0.15f).SetEase(Ease::OutBounce).OnComplete([this, t] {
    scene().tweens().Scale(*t, Vec3(1.0f), 0.1f).SetEase(Ease::Linear);
  });
  PTS_Text->text = std::string(prefix) + std::to_string(points);
}

void GameHud::ShowHitCross(int damage) {
  if (HitCrosshair) {
    Transform* t = &HitCrosshair->transform();
    // Drops the earlier hit's pending hide, which would otherwise switch the crosshair off during
    // this one.
    scene().tweens().Kill(t);
    HitCrosshair->object()->SetActive(true);
    SceneObject* o = HitCrosshair->object();
    scene().tweens().Scale(*t, Vec3(0.5f), 0.1f).OnComplete([o] { o->SetActive(false); });
  }
  if (CG) {
    // Completing comes before alpha is set: it takes the old fade to its end value of 0, which
    // would blank the new number if done afterwards.
    scene().tweens().Complete(CG);
    CG->alpha = 1;
    if (hitDamageText) hitDamageText->text = std::to_string(damage);
    CanvasGroup* g = CG;
    scene().tweens().Float(1.0f, 0.0f, 0.5f, [g](float a) { g->alpha = a; }).SetEase(&ease).SetTarget(CG);
  }
}

}  // namespace gh

namespace gh {
namespace {
std::string ZombiesText(int n) { return std::to_string(n) + (n == 1 ? " zombie" : " zombies"); }
}  // namespace

void GameHud::ShowWaveBanner(int wave, int zombies) {
  Trace::Emit(TraceEvents::WaveBanner, {{"wave", wave}, {"zombies", zombies}});
  if (!banner) return;
  if (bannerTitle) bannerTitle->text = "WAVE " + std::to_string(wave);
  if (bannerCount) bannerCount->text = ZombiesText(zombies);
  scene().tweens().Kill(banner);
  CanvasGroup* g = banner;
  TweenChain c = scene().tweens().Chain();
  // Starts from the present alpha, so a banner still showing brightens from where it is and does
  // not blink out. With FeelTuning's defaults the chain lasts 0.35 + 2.4 + 0.8 = 3.55 s.
  c.Append(scene().tweens().Float(g->alpha, 1.0f, bannerIn, [g](float a) { g->alpha = a; }).SetEase(Ease::OutCubic))
      .AppendInterval(bannerHold)
      .Append(scene().tweens().Float(1.0f, 0.0f, bannerOut, [g](float a) { g->alpha = a; }).SetEase(Ease::InCubic));
  // The target goes on the whole chain, so the Kill above stops all of its steps when the next
  // wave arrives.
  c.tween().SetTarget(banner);
  if (bannerTitle) {
    Transform* t = &bannerTitle->transform();
    scene().tweens().Complete(t);
    // Set after Complete, which would otherwise put the scale back to its end value. OutBack then
    // shrinks the title slightly past 1 before it settles.
    t->SetLocalScale(Vec3(1.35f));
    scene().tweens().Scale(*t, Vec3(1.0f), bannerIn + 0.15f).SetEase(Ease::OutBack).SetTarget(t);
  }
}

void GameHud::ShowZombiesLeft(int left) {
  // Does nothing once the banner has faded; a negative count reads as "0 zombies".
  if (bannerCount && bannerShown()) bannerCount->text = ZombiesText(left < 0 ? 0 : left);
}

// The small threshold counts a banner at the very end of its fade as gone.
bool GameHud::bannerShown() const { return banner && banner->alpha > 0.01f; }

}  // namespace gh
