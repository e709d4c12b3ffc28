/*
 * Drives small looping animations and places screen buttons over 3D points. The flipbook is a
 * coroutine that runs until a flag stops it, while both pulses are tweens whose completion starts
 * the next half. The aligner waits briefly, then projects each anchor object through the camera
 * into canvas units. It does so once, so buttons do not follow later camera movement unless
 * AlignAll is called again.
 */
#include "menus/UIHelpers.h"

#include "platform/core/Scene.h"
#include "platform/core/Tween.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"

namespace gh {

// ---------------------------------------------------------------- UIAnimator

void UIAnimator::OnCreate() { Require(myImage, "myImage"); }

void UIAnimator::OnStart() { PlayUIAnim(); }

void UIAnimator::PlayUIAnim() {
  // Must be cleared before the chain starts, or the chain would end after its first frame. The
  // handle below holds only the newest chain.
  IsDone = false;
  m_CorotineAnim = StartSequence(FrameSteps());
}

// The wait comes first, so the first sprite appears speedVal seconds after the start. The continue
// jumps to the loop condition, so a stop request is honoured even with no frames.
Sequence UIAnimator::FrameSteps() {
  do {
    co_await Wait(speedVal);
    // No frames: nothing to show, but the chain keeps its rhythm in case frames are added.
    if (allSprites.empty()) continue;
    // Checked just before use, because the list may have shrunk or the index been set from outside
    // since the last frame.
    if (m_IndexSprite >= static_cast<int>(allSprites.size()) || m_IndexSprite < 0) m_IndexSprite = 0;
    if (myImage) myImage->sprite = allSprites[static_cast<size_t>(m_IndexSprite)];
    ++m_IndexSprite;
  } while (!IsDone);
}

// ---------------------------------------------------------------- BounceScaleAnim

void BounceScaleAnim::OnEnable() { Restart(); }

void BounceScaleAnim::Restart() {
  // Completing the running half fires its completion, which must not start a pulse of its own:
  // only the newest generation goes on.
  const unsigned gen = ++generation_;
  // The generation is raised before this, so the completion fired here sees an old number and
  // returns. Kill then removes whatever is still attached to the transform.
  scene().tweens().Complete(&transform());
  scene().tweens().Kill(&transform());
  Half(scale, false, gen);
}

void BounceScaleAnim::Half(float to, bool back, unsigned gen) {
  Tween t = scene().tweens().Scale(transform(), Vec3(to), time).SetUnscaled();
  if (ease.length() > 0) t.SetEase(&ease);
  t.OnComplete([this, back, gen] {
    if (gen != generation_) return;
    if (back)
      Restart();
    else
      Half(1.0f, true, gen);
  });
}

// ---------------------------------------------------------------- PulsingScript

void PulsingScript::OnStart() { Step(true); }

void PulsingScript::Step(bool up) {
  // Each completion starts the opposite half. The first step begins from whatever scale the object
  // has.
  scene().tweens().Scale(transform(), Vec3(up ? 0.03f : 0.025f), 0.3f).OnComplete([this, up] { Step(!up); });
}

// ---------------------------------------------------------------- CanvasAlignWith3D

void CanvasAlignWith3D::OnCreate() {
  Require(cam, "cam");
  Require(cnvs, "cnvs");
}

void CanvasAlignWith3D::OnStart() { StartSequence(AlignSoon()); }

Sequence CanvasAlignWith3D::AlignSoon() {
  co_await Wait(0.1f);
  AlignAll();
}

void CanvasAlignWith3D::AlignAll() {
  Convert3DPosToCanvas* const buttons[] = {customizeBTN, skinsBTN,     statsBTN,  statsBackBTN, buyBTN,
                                           weaponsBtn,   backSkinsBTN, switchPos, buyPos,       buyBtnSkins};
  // Only the switch button is measured against the second canvas.
  for (Convert3DPosToCanvas* b : buttons) Align(b, b == switchPos ? cnvs2 : cnvs);
}

void CanvasAlignWith3D::Align(Convert3DPosToCanvas* button, const Canvas* canvas) {
  if (!button || !button->RealWorldObject || !canvas || !cam) return;
  UiRect* rect = button->GetComponent<UiRect>();
  if (!rect) return;
  const Vec3 p = WorldToCanvasPosition(*canvas, button->RealWorldObject->transform().position(), *button);
  rect->anchoredPosition = Vec2(p.x, p.y);
}

Vec3 CanvasAlignWith3D::WorldToCanvasPosition(const Canvas& canvas, Vec3 worldPosition,
                                              const Convert3DPosToCanvas& objectValueHolder) const {
  // Without a camera the point counts as the view's centre, which the default offset turns into
  // (0, 0).
  const Vec3 v = cam ? cam->WorldToViewportPoint(worldPosition) : Vec3(0.5f, 0.5f, 0);
  return ViewportToCanvasPosition(canvas, v, objectValueHolder.offset);
}

Vec3 CanvasAlignWith3D::ViewportToCanvasPosition(const Canvas& canvas, Vec3 viewportPosition, Vec3 offset) {
  const Vec2 s = canvas.size();
  // On a 1920 x 1080 canvas, viewport (0.75, 0.5) with offset (0.5, 0.5) gives (480, 0). Depth is
  // dropped.
  return Vec3((viewportPosition.x - offset.x) * s.x, (viewportPosition.y - offset.y) * s.y, 0);
}

}  // namespace gh
