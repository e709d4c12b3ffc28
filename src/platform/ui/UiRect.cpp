/*
 * Works out where UI elements lie on the screen, afresh for each query. Compute climbs from an
 * element to an enabled canvas or to the last parent with a rect, then builds a matrix and an area
 * on the way back down; the corner, hit and position queries start from that pair. Separately,
 * Bind caches pointers to components on the same object, and Invalidate marks them stale through
 * bound_.
 */
#include "platform/ui/UiRect.h"

#include <cmath>

#include "platform/core/Scene.h"
#include "platform/core/SceneInternal.h"
#include "platform/ui/UI.h"
#include "platform/ui/Widgets.h"

namespace gh {

bool Affine2::InverseApply(Vec2 p, Vec2* out) const { return InverseApplyVector(p - t, out); }

// Solves x * a + y * b = v by Cramer's rule: with x = (2, 0), y = (0, 4) and v = (6, 8) the
// determinant is 8 and the result (3, 2). On false, out is left unwritten.
bool Affine2::InverseApplyVector(Vec2 v, Vec2* out) const {
  float det = Determinant();
  if (std::fabs(det) < 1e-12f) return false;
  *out = Vec2(v.x * y.y - v.y * y.x, x.x * v.y - x.y * v.x) / det;
  return true;
}

UiRect* EnsureRect(SceneObject* o) {
  if (UiRect* r = o->GetComponent<UiRect>()) return r;
  return o->AddComponent<UiRect>();
}

Vec3 UiRect::localScale() const { return transform().localScale(); }
void UiRect::SetLocalScale(Vec3 s) { transform().SetLocalScale(s); }
float UiRect::rotation() const {
  // Only the turned right axis is measured, so the result lies in -180..180: 270 set reads back as
  // about -90.
  Vec3 x = transform().localRotation() * kRight;
  return std::atan2(x.y, x.x) * kRad2Deg;
}
void UiRect::SetRotation(float degrees) { transform().SetLocalRotation(Q::AngleAxis(degrees, Vec3(0, 0, 1))); }

void UiRect::SetAnchors(Vec2 min, Vec2 max) {
  anchorMin = min;
  anchorMax = max;
}
void UiRect::Stretch() {
  anchorMin = Vec2(0);
  anchorMax = Vec2(1);
  sizeDelta = Vec2(0);
  anchoredPosition = Vec2(0);
}
void UiRect::SetSize(Vec2 s) {
  UiRect* p = parentRect();
  Vec2 parentSize = p ? p->size() : UI::screenSize();
  // Place's size formula solved for sizeDelta, so set the anchors first: in a parent 800 wide with
  // anchors 0.25..0.75, a width of 500 gives 100.
  sizeDelta = s - (anchorMax - anchorMin) * parentSize;
}

UiRect* UiRect::parentRect() const {
  // Only the direct parent counts; an object without a rect in between cuts the chain, and Compute
  // then falls back to the screen.
  SceneObject* p = object()->parent();
  return p ? p->GetComponent<UiRect>() : nullptr;
}

Canvas* UiRect::canvas() const {
  for (SceneObject* o = object(); o; o = o->parent())
    if (Canvas* c = o->GetComponent<Canvas>(); c && c->enabled()) return c;
  return nullptr;
}

void UiRect::Place(const UiRectArea& parent, Vec2* pivotPoint, Vec2* sz) const {
  Vec2 aMin = parent.min + anchorMin * parent.size;
  Vec2 aMax = parent.min + anchorMax * parent.size;
  *sz = (aMax - aMin) + sizeDelta;
  *pivotPoint = aMin + (aMax - aMin) * pivot + anchoredPosition;
}

Affine2 UiRect::LocalMatrix(Vec2 pivotPoint) const {
  const Transform& t = transform();
  Vec3 s = t.localScale();
  Quat q = t.localRotation();
  Vec3 x = q * kRight, y = q * kUp;
  return {Vec2(x) * s.x, Vec2(y) * s.y, pivotPoint};
}

namespace {
// Layout of one element from the top: a canvas covers the screen, an element with no rect above
// it is placed in the screen at one pixel per unit.
void Compute(const UiRect* r, Affine2* m, UiRectArea* area) {
  // At screen 1280x720, scale 2 and pivot 0.5, the area is 640x360 from (-320, -180) and the pivot
  // sits at pixel (640, 360). Anchors and parents are not consulted.
  if (Canvas* c = r->object()->GetComponent<Canvas>(); c && c->enabled()) {
    float s = c->scaleFactor();
    Vec2 sz = c->size();
    *m = Affine2{Vec2(s, 0), Vec2(0, s), UI::screenSize() * r->pivot};
    *area = {-r->pivot * sz, sz};
    return;
  }
  Affine2 pm;
  UiRectArea pa;
  if (UiRect* p = r->parentRect()) {
    Compute(p, &pm, &pa);
  } else {
    pa = {Vec2(0), UI::screenSize()};
  }
  Vec2 pp, sz;
  // The parent's unscaled area sizes the child; scale and rotation travel only in the matrix.
  r->Place(pa, &pp, &sz);
  *m = pm * r->LocalMatrix(pp);
  *area = {-r->pivot * sz, sz};
}
}  // namespace

UiRectArea UiRect::rect() const {
  Affine2 m;
  UiRectArea a;
  Compute(this, &m, &a);
  return a;
}

Affine2 UiRect::localToScreen() const {
  Affine2 m;
  UiRectArea a;
  Compute(this, &m, &a);
  return m;
}

void UiRect::GetScreenCorners(Vec2 out[4]) const {
  Affine2 m;
  UiRectArea a;
  Compute(this, &m, &a);
  out[0] = m.Apply(a.min);
  out[1] = m.Apply(Vec2(a.min.x, a.max().y));
  out[2] = m.Apply(a.max());
  out[3] = m.Apply(Vec2(a.max().x, a.min.y));
}

Vec2 UiRect::ScreenCenter() const {
  Affine2 m;
  UiRectArea a;
  Compute(this, &m, &a);
  return m.Apply(a.center());
}

bool UiRect::ScreenToLocal(Vec2 screen, Vec2* local) const { return localToScreen().InverseApply(screen, local); }

bool UiRect::ContainsScreenPoint(Vec2 screen) const {
  Affine2 m;
  UiRectArea a;
  Compute(this, &m, &a);
  Vec2 q;
  return m.InverseApply(screen, &q) && a.Contains(q);
}

Vec2 UiRect::AnchoredPositionAt(Vec2 screen) const {
  Affine2 pm;
  UiRectArea pa;
  if (UiRect* p = parentRect()) {
    Compute(p, &pm, &pa);
  } else {
    pa = {Vec2(0), UI::screenSize()};
  }
  Vec2 local;
  // A parent scaled to 0 cannot be inverted, so the current position is kept.
  if (!pm.InverseApply(screen, &local)) return anchoredPosition;
  Vec2 pp, sz;
  Place(pa, &pp, &sz);
  // pp already contains anchoredPosition; taking it off leaves the anchor part. With pp 50,
  // anchoredPosition 10 and local 65 the answer is 25.
  return local - (pp - anchoredPosition);
}

void UiRect::OnCreate() { bound_ = false; }

void UiRect::OnDisable() {
  if (UI* ui = detail::SceneAccess::Find<UI>(scene())) ui->Forget(this);
}

void UiRect::Invalidate(SceneObject* o) {
  if (UiRect* r = o->GetComponent<UiRect>()) r->bound_ = false;
}

void UiRect::Bind() {
  // Reset first: the loop fills only null slots, so a removed component would otherwise stay
  // bound.
  graphic_ = nullptr;
  group_ = nullptr;
  dissolve_ = nullptr;
  canvas_ = nullptr;
  for (auto& c : object()->components()) {
    if (c->destroyed()) continue;
    Component* raw = c.get();
    if (!graphic_) graphic_ = dynamic_cast<Graphic*>(raw);
    if (!group_) group_ = dynamic_cast<CanvasGroup*>(raw);
    if (!dissolve_) dissolve_ = dynamic_cast<UIDissolve*>(raw);
    if (!canvas_) canvas_ = dynamic_cast<Canvas*>(raw);
  }
  bound_ = true;
}

}  // namespace gh
