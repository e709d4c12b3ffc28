#pragma once
// The rectangle of a UI element, placed in its parent's rectangle by anchors, pivot, position
// and size, as screen-space UI layouts usually are:
//   anchor points = parent rect corners interpolated by anchorMin / anchorMax (0..1 each axis)
//   size          = (anchorMax - anchorMin) * parent size + sizeDelta
//   pivot point   = lerp(anchor min point, anchor max point, pivot) + anchoredPosition
// Scale and rotation are the object's Transform (localScale, the roll about Z), so transform
// tweens work on UI elements too; the Transform's position is not used by the UI.
// Units are canvas units (see Canvas): screen pixels divided by the canvas scale factor.
// Only objects with a UiRect take part in the UI; an object without one hides its subtree.
#include "platform/core/Object.h"

namespace gh {

class Canvas;
class Graphic;
class CanvasGroup;
class UIDissolve;

// 2D affine map: p -> t + x * p.x + y * p.y.
struct Affine2 {
  Vec2 x{1, 0}, y{0, 1}, t{0, 0};
  Vec2 Apply(Vec2 p) const { return t + x * p.x + y * p.y; }
  Vec2 ApplyVector(Vec2 v) const { return x * v.x + y * v.y; }
  Affine2 operator*(const Affine2& o) const { return {ApplyVector(o.x), ApplyVector(o.y), Apply(o.t)}; }
  float Determinant() const { return x.x * y.y - y.x * x.y; }
  // False for a degenerate map (an element scaled to 0).
  bool InverseApply(Vec2 p, Vec2* out) const;
  bool InverseApplyVector(Vec2 v, Vec2* out) const;
};

struct UiRectArea {
  Vec2 min{0}, size{0};  // in the element's own units, relative to its pivot
  Vec2 max() const { return min + size; }
  Vec2 center() const { return min + size * 0.5f; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

class UiRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  // Children are cut to this rectangle when drawn and hit (a scroll view's viewport).
  bool clipChildren = false;

  // Forwarded to the object's Transform.
  Vec3 localScale() const;
  void SetLocalScale(Vec3 s);
  // Degrees, counter-clockwise on screen.
  float rotation() const;
  void SetRotation(float degrees);

  void SetAnchors(Vec2 min, Vec2 max);
  // Fill the parent: anchors 0..1, no size or position offset.
  void Stretch();
  void SetSize(Vec2 size);  // sizeDelta for the current anchors so that the rect has this size

  // Layout, computed from the parents now.
  UiRectArea rect() const;
  Vec2 size() const { return rect().size; }
  // Element units (relative to the pivot) to screen pixels (origin bottom-left).
  Affine2 localToScreen() const;
  // Bottom-left, top-left, top-right, bottom-right, in screen pixels.
  void GetScreenCorners(Vec2 out[4]) const;
  Vec2 ScreenCenter() const;
  bool ContainsScreenPoint(Vec2 screen) const;
  bool ScreenToLocal(Vec2 screen, Vec2* local) const;
  // The anchoredPosition that puts this element's pivot on a screen point.
  Vec2 AnchoredPositionAt(Vec2 screen) const;

  UiRect* parentRect() const;
  // The nearest enabled Canvas at or above this object.
  Canvas* canvas() const;

  void OnCreate() override;
  void OnDisable() override;

  // Components that change what this object holds call this (Image, TextLabel, CanvasGroup...).
  static void Invalidate(SceneObject* o);

  // Parent-space placement: the pivot point and this rect's size, given the parent's rect.
  void Place(const UiRectArea& parent, Vec2* pivotPoint, Vec2* size) const;
  // This element's units to its parent's, with the pivot at pivotPoint.
  Affine2 LocalMatrix(Vec2 pivotPoint) const;

 private:
  friend class UI;
  void Bind();

  bool bound_ = false;
  Graphic* graphic_ = nullptr;
  CanvasGroup* group_ = nullptr;
  UIDissolve* dissolve_ = nullptr;
  Canvas* canvas_ = nullptr;
};

// A UiRect on the object, added when missing.
UiRect* EnsureRect(SceneObject* o);

}  // namespace gh
