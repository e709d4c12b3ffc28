/*
 * Moves the content rect in answer to drags, wheel notches, inertia and direct position calls, and
 * pulls it back within the view. Limits are worked out on screen-space bounds by ClampOffset, and
 * MoveContentScreen turns the resulting offset into the content's own units. A drag stores its
 * starting point in OnBeginDrag; OnLateUpdate measures the speed while the drag lasts and lets it
 * run out afterwards.
 */
#include "platform/ui/ScrollView.h"

#include <cmath>

#include "platform/core/Time.h"

namespace gh {
namespace {
void ScreenBounds(const UiRect* r, Vec2* lo, Vec2* hi) {
  Vec2 c[4];
  r->GetScreenCorners(c);
  *lo = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
  *hi = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
}
}  // namespace

UiRect* ScrollView::viewRect() const { return viewport ? viewport : EnsureRect(object()); }

void ScrollView::OnCreate() { EnsureRect(object()); }
void ScrollView::OnStart() { viewRect()->clipChildren = true; }
void ScrollView::OnDisable() {
  dragging_ = false;
  velocity_ = Vec2(0);
}

void ScrollView::Bounds(Vec2* vmin, Vec2* vmax, Vec2* cmin, Vec2* cmax) const {
  ScreenBounds(viewRect(), vmin, vmax);
  ScreenBounds(content, cmin, cmax);
}

Vec2 ScrollView::ClampOffset(Vec2 delta) const {
  Vec2 vmin, vmax, cmin, cmax;
  Bounds(&vmin, &vmax, &cmin, &cmax);
  cmin += delta;
  cmax += delta;
  Vec2 off(0);
  const bool axis[2] = {horizontal, vertical};
  for (int k = 0; k < 2; ++k) {
    if (!axis[k]) continue;
    // The smaller content's bounds are padded to the view's size, split by the pivot. For a view
    // of 0 to 100, content at 20 to 60 and pivot 1, the excess is 60, the padded bounds are -40 to
    // 60 and the offset is 40, which puts the content at 60 to 100.
    float excess = (vmax[k] - vmin[k]) - (cmax[k] - cmin[k]);
    if (excess > 0) {
      // Content smaller than the view: it rests where its pivot puts it.
      cmin[k] -= excess * content->pivot[k];
      cmax[k] += excess * (1 - content->pivot[k]);
    }
    // Content at 10 to 210 in a view of 0 to 100 leaves a gap at the low end and gets -10; at -150
    // to 50 it gets 50. The small thresholds ignore rounding noise.
    float minOff = vmin[k] - cmin[k], maxOff = vmax[k] - cmax[k];
    if (minOff < -0.001f) off[k] = minOff;
    else if (maxOff > 0.001f) off[k] = maxOff;
  }
  return off;
}

void ScrollView::MoveContentScreen(Vec2 d) {
  if (!content) return;
  Vec2 local = d;
  if (UiRect* p = content->parentRect()) {
    // Converted as a direction, without the parent's translation, since anchoredPosition is in the
    // parent's space. If the transform cannot be inverted, the content stays put.
    if (!p->localToScreen().InverseApplyVector(d, &local)) return;
  }
  content->anchoredPosition += local;
}

void ScrollView::OnBeginDrag(const PointerEventData& e) {
  if (!content) return;
  dragging_ = true;
  dragStartPointer_ = e.position;
  dragStartContent_ = content->anchoredPosition;
  velocity_ = Vec2(0);
}

void ScrollView::OnDrag(const PointerEventData& e) {
  if (!content || !dragging_) return;
  Vec2 before = content->anchoredPosition;
  // Each event starts again from the position at the start of the drag and applies the whole
  // pointer movement, so clamping errors do not add up.
  content->anchoredPosition = dragStartContent_;
  Vec2 d = e.position - dragStartPointer_;
  if (!horizontal) d.x = 0;
  if (!vertical) d.y = 0;
  MoveContentScreen(d);
  MoveContentScreen(ClampOffset(Vec2(0)));
  // Keep the axis that is not scrolled exactly where it was.
  if (!horizontal) content->anchoredPosition.x = before.x;
  if (!vertical) content->anchoredPosition.y = before.y;
}

void ScrollView::OnEndDrag(const PointerEventData&) { dragging_ = false; }

void ScrollView::OnScroll(Vec2 notches) {
  if (!content) return;
  Vec2 d(notches.x, -notches.y);  // wheel away from the user shows what is above
  // A view with one axis takes the stronger wheel direction, so either wheel can drive it.
  if (vertical && !horizontal) {
    if (std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
    d.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(d.y) > std::fabs(d.x)) d.x = d.y;
    d.y = 0;
  }
  content->anchoredPosition += d * scrollSensitivity;
  MoveContentScreen(ClampOffset(Vec2(0)));
}

void ScrollView::OnLateUpdate() {
  if (!content) return;
  // Unscaled time keeps scrolling alive when game time is slowed or stopped.
  const float dt = Time::unscaledDeltaTime();
  if (dt <= 0) return;
  if (dragging_) {
    if (inertia) {
      Vec2 now = (content->anchoredPosition - prevPosition_) / dt;
      // Smooths the measured speed: at 60 frames a second each frame contributes about a sixth,
      // and from 0.1 seconds up it replaces the old value.
      velocity_ = glm::mix(velocity_, now, std::min(1.0f, dt * 10));
    }
  } else {
    if (inertia && velocity_ != Vec2(0)) {
      // The power of dt makes the slowdown independent of frame rate: at 0.135, a speed of 500 is
      // 67.5 after one second.
      velocity_ *= std::pow(decelerationRate, dt);
      for (int k = 0; k < 2; ++k)
        if (std::fabs(velocity_[k]) < 1) velocity_[k] = 0;
      if (!horizontal) velocity_.x = 0;
      if (!vertical) velocity_.y = 0;
      content->anchoredPosition += velocity_ * dt;
    } else if (!inertia) {
      velocity_ = Vec2(0);
    }
    // Back inside when the content moved, shrank or the view grew.
    Vec2 off = ClampOffset(Vec2(0));
    if (off != Vec2(0)) {
      MoveContentScreen(off);
      for (int k = 0; k < 2; ++k)
        if (off[k] != 0) velocity_[k] = 0;
    }
  }
  // Stored outside of drags too, so the first frame of a new drag measures from a recent position.
  prevPosition_ = content->anchoredPosition;
}

Vec2 ScrollView::normalizedPosition() const {
  if (!content) return Vec2(0);
  Vec2 vmin, vmax, cmin, cmax;
  Bounds(&vmin, &vmax, &cmin, &cmax);
  Vec2 n(0);
  for (int k = 0; k < 2; ++k) {
    float range = (cmax[k] - cmin[k]) - (vmax[k] - vmin[k]);
    // A view of 0 to 100 with content at -50 to 250 has a range of 200 and reads 0.25.
    n[k] = range > 0.001f ? (vmin[k] - cmin[k]) / range : 0.0f;
  }
  return n;
}

void ScrollView::SetNormalizedPosition(Vec2 p) {
  SetHorizontalNormalizedPosition(p.x);
  SetVerticalNormalizedPosition(p.y);
}

void ScrollView::SetHorizontalNormalizedPosition(float v) {
  if (!content) return;
  Vec2 vmin, vmax, cmin, cmax;
  Bounds(&vmin, &vmax, &cmin, &cmax);
  float range = (cmax.x - cmin.x) - (vmax.x - vmin.x);
  if (range <= 0) return;
  // The inverse of normalizedPosition: finds where the content's left edge belongs and moves by
  // the difference.
  MoveContentScreen(Vec2(vmin.x - Mathf::Clamp01(v) * range - cmin.x, 0));
  velocity_.x = 0;
}

void ScrollView::SetVerticalNormalizedPosition(float v) {
  if (!content) return;
  Vec2 vmin, vmax, cmin, cmax;
  Bounds(&vmin, &vmax, &cmin, &cmax);
  float range = (cmax.y - cmin.y) - (vmax.y - vmin.y);
  if (range <= 0) return;
  MoveContentScreen(Vec2(0, vmin.y - Mathf::Clamp01(v) * range - cmin.y));
  velocity_.y = 0;
}

}  // namespace gh
