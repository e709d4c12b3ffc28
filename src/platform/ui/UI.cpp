/*
 * Runs the UI of a scene from canvas layout to pointer reports. Refresh sorts the canvases and
 * walks each tree through Visit, which fills two lists in the same back-to-front order: elements
 * for hit tests and path lookups, and draw items for the window. Pointer calls hit-test the
 * element list, walk up the parents to the handling object and keep the targets in a pointer slot
 * until the release. Device input, read right after the layout in OnPreUpdate, and script taps by
 * path both go through PointerDown and PointerUp. Hits are only as fresh as the last Refresh, so a
 * layout change needs another one before it counts.
 */
#include "platform/ui/UI.h"

#include <algorithm>
#include <cmath>

#include "platform/core/InputScriptInternal.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/ui/PointerHandlers.h"

namespace gh {
namespace {
// One size shared by the UI of every scene, since SetScreenSize is static.
Vec2 g_screen{1920, 1080};

bool IsAncestorOrSelf(const SceneObject* ancestor, const SceneObject* o) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

bool IsCanvasRoot(const SceneObject* o) {
  const Canvas* c = o->GetComponent<Canvas>();
  return c && c->enabled();
}

// Disabled or destroyed components don't count, so a search passes over their object and can
// settle on a parent instead.
bool Handles(const SceneObject* o, Component::PointerHook hook) {
  for (auto& c : o->components())
    if (!c->destroyed() && c->isActiveAndEnabled() && c->HandlesPointer(hook)) return true;
  return false;
}

// The first live DragHandler in component order wins; any others on the same object get no drag
// reports.
DragHandler* DragOn(const SceneObject* o) {
  for (auto& c : o->components())
    if (!c->destroyed() && c->isActiveAndEnabled())
      if (auto* d = dynamic_cast<DragHandler*>(c.get())) return d;
  return nullptr;
}

void Warn(std::string_view what, std::string_view path, std::string_view why) {
  // Paths come from scripts: a long one is echoed cut.
  const std::string shown = path.size() > 120 ? std::string(path.substr(0, 120)) + "..." : std::string(path);
  Log::Warning("UI " + std::string(what) + " on \"" + shown + "\" ignored: " + std::string(why));
}
}  // namespace

// The walk ends at the first object without a UiRect, or at an enabled canvas once that canvas has
// been tried itself. A report from a nested canvas therefore doesn't climb into the outer one. A
// null start gives null.
UiRect* FindPointerHandler(UiRect* from, Component::PointerHook hook) {
  for (SceneObject* o = from ? from->object() : nullptr; o; o = o->parent()) {
    UiRect* r = o->GetComponent<UiRect>();
    if (!r) break;
    if (Handles(o, hook)) return r;
    if (IsCanvasRoot(o)) break;
  }
  return nullptr;
}

// Has the same limits as FindPointerHandler; *handler is written only when one is found.
UiRect* FindDragHandler(UiRect* from, DragHandler** handler) {
  for (SceneObject* o = from ? from->object() : nullptr; o; o = o->parent()) {
    UiRect* r = o->GetComponent<UiRect>();
    if (!r) break;
    if (DragHandler* d = DragOn(o)) {
      if (handler) *handler = d;
      return r;
    }
    if (IsCanvasRoot(o)) break;
  }
  return nullptr;
}

UI::UI(Scene& scene) : scene_(scene) {
  // Refresh clears these lists without giving up their capacity, so layouts that fit in it don't
  // allocate for them again.
  canvases_.reserve(8);
  elements_.reserve(512);
  draw_.reserve(512);
  RegisterScriptHandlers();
}

UI::~UI() = default;

UI& Scene::ui() { return MakeService<UI>(); }

namespace {
// Script taps go to the UI of the scene being run.
UI* RunningUI() {
  // The scene is looked up when the script event fires, not when the handler is registered, so the
  // handlers hold no pointer to a UI that may be gone.
  Scene* s = SceneManager::current() ? SceneManager::current() : Scene::Current();
  return s ? &s->ui() : nullptr;
}
}  // namespace

Vec2 UI::screenSize() { return g_screen; }
// Each axis is at least 1 pixel: a window reporting 0 x 600 is stored as 1 x 600.
void UI::SetScreenSize(Vec2 pixels) { g_screen = glm::max(pixels, Vec2(1)); }

void UI::RegisterScriptHandlers() {
  // The lambda below keeps `kind` as a bare pointer, so pass string literals, which live for the
  // whole run.
  auto handler = [](const char* kind, bool (UI::*fn)(std::string_view)) {
    InputScriptRouting::SetHandler(kind, [kind, fn](const nlohmann::json& e) {
      const auto& v = e[kind];
      if (!v.is_string()) {
        Log::Warning(std::string("UI ") + kind + " needs a path string: " + InputScriptRouting::Describe(e));
        return;
      }
      if (UI* ui = RunningUI()) (ui->*fn)(v.get<std::string>());
    });
  };
  handler("tap", &UI::Tap);
  handler("press", &UI::Press);
  handler("release", &UI::Release);
}

// Adding a canvas twice has no effect. The list holds plain pointers that Refresh dereferences, so
// a canvas must be taken out with RemoveCanvas before it dies.
void UI::AddCanvas(Canvas* c) {
  if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}
void UI::RemoveCanvas(Canvas* c) { canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end()); }

// Must run before an element dies, as slots and lists hold plain pointers to it. Entries are set
// to null instead of erased, so indices into the element list stay right if a pointer handler
// causes this; HitIndex skips the null ones.
void UI::Forget(UiRect* r) {
  for (Pointer& p : pointers_) {
    if (p.press == r) p.press = nullptr;
    if (p.click == r) p.click = nullptr;
    if (p.drag == r) p.drag = nullptr;
    if (p.hover == r) p.hover = nullptr;
  }
  for (Element& e : elements_)
    if (e.rect == r) e.rect = nullptr;
  // The draw list keeps its entries for the window, but no longer points at the element.
  for (UiDrawItem& d : draw_)
    if (d.rect == r) {
      d.rect = nullptr;
      d.object = nullptr;
    }
}

// ---- Layout ----

void UI::Refresh() {
  elements_.clear();
  draw_.clear();
  // Insertion sort: stable, and no allocation for the handful of canvases a scene has.
  for (std::size_t i = 1; i < canvases_.size(); ++i)
    for (std::size_t j = i; j > 0 && canvases_[j - 1]->sortingOrder > canvases_[j]->sortingOrder; --j)
      std::swap(canvases_[j - 1], canvases_[j]);
  for (Canvas* c : canvases_) {
    // An inactive canvas adds nothing to either list, so it is neither drawn nor hit.
    if (!c->isActiveAndEnabled()) continue;
    // The walk starts fully opaque, interactable, blocking, unclipped and without dissolve. The
    // identity matrix and empty area are placeholders: with a root given, Visit works both out
    // from the canvas.
    Visit(c->object(), Affine2{}, UiRectArea{}, 1, true, true, false, Vec2(0), Vec2(0), nullptr, c);
  }
}

// Goes depth first, parent before children. Inherited state is passed by value, so what one
// subtree changes never reaches its siblings, and an early return leaves out the whole subtree.
void UI::Visit(SceneObject* o, const Affine2& parentM, const UiRectArea& parentArea, float alpha, bool interactable,
               bool blocks, bool clipped, Vec2 clipMin, Vec2 clipMax, const UIDissolve* dissolve, Canvas* root) {
  UiRect* r = o->GetComponent<UiRect>();
  if (!r || !r->enabled()) return;
  // The cached canvas_, group_, dissolve_ and graphic_ pointers are read below, so binding comes
  // first.
  if (!r->bound_) r->Bind();
  if (!root && r->canvas_ && r->canvas_->enabled()) return;  // a canvas inside a canvas draws on its own turn

  Affine2 m;
  UiRectArea area;
  if (root) {
    float s = root->scaleFactor();
    Vec2 sz = root->size();
    // Local coordinates have the pivot as origin. With pivot 0.5, scale 2 and size 960 x 540 on a
    // 1920 x 1080 screen, the area starts at (-480, -270), and 2 * -480 + 960 = 0 puts that corner
    // at the screen's left edge.
    m = Affine2{Vec2(s, 0), Vec2(0, s), g_screen * r->pivot};
    area = {-r->pivot * sz, sz};
  } else {
    Vec2 pp, sz;
    r->Place(parentArea, &pp, &sz);
    // Multiplying by the parent's matrix hands its scale and rotation down to the child.
    m = parentM * r->LocalMatrix(pp);
    area = {-r->pivot * sz, sz};
  }

  if (CanvasGroup* g = r->group_; g && g->enabled()) {
    // A group that ignores its parents replaces the inherited values. Otherwise alphas multiply,
    // so 0.5 inside 0.5 shows at 0.25, and a flag switched off above can't be switched on again
    // below.
    if (g->ignoreParentGroups) {
      alpha = g->alpha;
      interactable = g->interactable;
      blocks = g->blocksRaycasts;
    } else {
      alpha *= g->alpha;
      interactable = interactable && g->interactable;
      blocks = blocks && g->blocksRaycasts;
    }
  }
  // The nearest enabled dissolve replaces one from further up, for this element and all below it.
  if (r->dissolve_ && r->dissolve_->enabled()) dissolve = r->dissolve_;

  // Elements without a graphic are listed too, so scripts can find a plain container by its path.
  // The clip stored here comes from above; the element's own clipChildren affects only its
  // children.
  elements_.push_back({r, m, area, alpha, interactable, blocks, clipped, clipMin, clipMax});

  if (Graphic* gr = r->graphic_; gr && gr->enabled()) {
    // This reference is good only until the children are visited, as their emplace_back may move
    // the list.
    UiDrawItem& d = draw_.emplace_back();
    d.object = o;
    d.rect = r;
    d.corners[0] = m.Apply(area.min);
    d.corners[1] = m.Apply(Vec2(area.min.x, area.max().y));
    d.corners[2] = m.Apply(area.max());
    d.corners[3] = m.Apply(Vec2(area.max().x, area.min.y));
    // The length of a matrix column is the scale along that axis, even under rotation. A y column
    // of length 2 turns a height of 50 into 100 pixels.
    Vec2 axisScale(glm::length(m.x), glm::length(m.y));
    d.size = area.size * axisScale;
    d.rotation = std::atan2(m.x.y, m.x.x) * kRad2Deg;
    d.color = gr->color;
    // The look is settled during layout, so a press or hover that comes after this Refresh shows
    // from the next one on.
    if (const Button* b = gr->stateOf_) {
      b->look_ = LookOf(*b, interactable);
      d.color = b->Tinted(d.color, b->look_);
    }
    d.color.a *= alpha;
    d.groupAlpha = alpha;
    gr->FillDrawItem(d, axisScale.y);
    if (dissolve) {
      d.hasDissolve = true;
      d.dissolveLocation = dissolve->location();
      d.dissolveWidth = dissolve->width;
      d.dissolveSoftness = dissolve->softness;
      d.dissolveColor = dissolve->edgeColor;
    }
    d.clipped = clipped;
    d.clipMin = clipMin;
    d.clipMax = clipMax;
  }

  // The clip is the upright box around the four corners, so a rotated element clips its children
  // to its bounding box, not to its slanted edges.
  if (r->clipChildren) {
    Vec2 c[4] = {m.Apply(area.min), m.Apply(Vec2(area.min.x, area.max().y)), m.Apply(area.max()),
                 m.Apply(Vec2(area.max().x, area.min.y))};
    Vec2 lo = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
    Vec2 hi = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
    if (clipped) {
      // Nested clips intersect, so a child can only narrow the area it was given.
      lo = glm::max(lo, clipMin);
      hi = glm::min(hi, clipMax);
    }
    clipped = true;
    clipMin = lo;
    // Clips that don't overlap would leave hi below lo; lo.x = 300 and hi.x = 200 become an empty
    // range at 300.
    clipMax = glm::max(hi, lo);
  }

  const auto& kids = o->children();
  for (std::size_t i = 0; i < kids.size(); ++i)
    if (kids[i]->activeInHierarchy() && !kids[i]->destroyed())
      Visit(kids[i], m, area, alpha, interactable, blocks, clipped, clipMin, clipMax, dissolve, nullptr);
}

// -1 means the last Refresh didn't reach the element, for instance because it or a parent is
// switched off.
int UI::ElementIndex(const UiRect* r) const {
  for (std::size_t i = 0; i < elements_.size(); ++i)
    if (elements_[i].rect == r) return static_cast<int>(i);
  return -1;
}

int UI::HitIndex(Vec2 screen) const {
  // Runs from the back because the last element laid out is drawn on top. The decrement sits in
  // the test so that the unsigned index stops at 0 without wrapping.
  for (std::size_t k = elements_.size(); k-- > 0;) {
    const Element& e = elements_[k];
    if (!e.rect || !e.blocks) continue;
    Graphic* gr = e.rect->graphic_;
    if (!gr || !gr->enabled() || !gr->raycastTarget) continue;
    if (e.clipped && (screen.x < e.clipMin.x || screen.y < e.clipMin.y || screen.x > e.clipMax.x || screen.y > e.clipMax.y))
      continue;
    Vec2 q;
    // The point is taken into the element's own space, so a rotated element is tested against its
    // true rectangle.
    if (!e.m.InverseApply(screen, &q) || !e.area.Contains(q)) continue;
    // With area.min (-50, -20) and size (100, 40), the point (0, 10) gives uv (0.5, 0.75). An area
    // without width or height uses 0 and so avoids a division by zero.
    Vec2 uv = e.area.size.x > 0 && e.area.size.y > 0 ? (q - e.area.min) / e.area.size : Vec2(0);
    if (!gr->HitAt(uv)) continue;
    return static_cast<int>(k);
  }
  return -1;
}

UiRect* UI::HitTest(Vec2 screen) {
  int i = HitIndex(screen);
  return i >= 0 ? elements_[static_cast<std::size_t>(i)].rect : nullptr;
}

// ---- Pointers ----

UI::Pointer* UI::FindPointer(int id) {
  for (Pointer& p : pointers_)
    if (p.used && p.id == id) return &p;
  return nullptr;
}

// The slot is reset in full so that no target of its former pointer carries over. With all
// kMaxPointers slots taken it returns null, and PointerDown then drops the press.
UI::Pointer* UI::NewPointer(int id) {
  for (Pointer& p : pointers_)
    if (!p.used) {
      p = Pointer{};
      p.used = true;
      p.id = id;
      return &p;
    }
  return nullptr;
}

PointerEventData UI::Event(const Pointer& p) const {
  PointerEventData e;
  e.position = p.position;
  e.pointerId = p.id;
  e.button = p.button;
  return e;
}

// Every live component on the object that handles the hook gets the report, not just the first.
void UI::SendTo(UiRect* target, Component::PointerHook hook, const PointerEventData& e) {
  if (!target) return;
  SceneObject* o = target->object();
  // Index loop: a handler may add components.
  for (std::size_t i = 0; i < o->components().size(); ++i) {
    Component* c = o->components()[i].get();
    if (c->destroyed() || !c->isActiveAndEnabled() || !c->HandlesPointer(hook)) continue;
    RunningComponentScope running(c);
    switch (hook) {
      case Component::kPointerDown: c->OnPointerDown(e); break;
      case Component::kPointerUp: c->OnPointerUp(e); break;
      case Component::kPointerClick: c->OnPointerClick(e); break;
      case Component::kPointerEnter: c->OnPointerEnter(e); break;
      case Component::kPointerExit: c->OnPointerExit(e); break;
    }
  }
}

// `which` is 0 for begin, 1 for drag and anything else for end. The handler is looked up for each
// report, so one disabled during a drag is passed over, at its end too.
void UI::SendDrag(UiRect* target, int which, const PointerEventData& e) {
  if (!target) return;
  DragHandler* d = DragOn(target->object());
  if (!d) return;
  if (which == 0) d->OnBeginDrag(e);
  else if (which == 1) d->OnDrag(e);
  else d->OnEndDrag(e);
}

void UI::UpdateHover(Pointer& p, UiRect* now, Vec2 screen) {
  if (p.hover == now) return;
  UiRect* old = p.hover;
  // Stored before any report goes out, so a handler that asks for a button's look already sees the
  // new element.
  p.hover = now;
  PointerEventData e = Event(p);
  e.position = screen;
  SceneObject* oldObj = old ? old->object() : nullptr;
  SceneObject* nowObj = now ? now->object() : nullptr;
  // Exits from the old element up to the first object that also holds the new one; then enters.
  for (SceneObject* o = oldObj; o && !(nowObj && IsAncestorOrSelf(o, nowObj)); o = o->parent())
    if (UiRect* r = o->GetComponent<UiRect>()) SendTo(r, Component::kPointerExit, e);
  for (SceneObject* o = nowObj; o && !(oldObj && IsAncestorOrSelf(o, oldObj)); o = o->parent())
    if (UiRect* r = o->GetComponent<UiRect>()) SendTo(r, Component::kPointerEnter, e);
}

void UI::PointerDown(int pointerId, Vec2 screen, int button) {
  // A second press without a release first ends the old one where it was. That can free the slot,
  // which is why the pointer is looked up again.
  if (Pointer* old = FindPointer(pointerId); old && old->pressed) PointerUp(pointerId, old->position);
  Pointer* p = FindPointer(pointerId);
  if (!p) p = NewPointer(pointerId);
  if (!p) return;
  p->position = p->pressPosition = screen;
  p->button = button;
  p->pressed = true;
  p->dragging = false;
  int hit = HitIndex(screen);
  UiRect* h = hit >= 0 ? elements_[static_cast<std::size_t>(hit)].rect : nullptr;
  // Hover comes first, so a touch reports enter before down.
  UpdateHover(*p, h, screen);
  p->press = FindPointerHandler(h, Component::kPointerDown);
  p->click = FindPointerHandler(h, Component::kPointerClick);
  // An element that handles only clicks still becomes the press target, which lets IsPressed
  // report it as held.
  if (!p->press) p->press = p->click;
  p->drag = FindDragHandler(h, nullptr);
  SendTo(p->press, Component::kPointerDown, Event(*p));
}

void UI::PointerMove(int pointerId, Vec2 screen) {
  Pointer* p = FindPointer(pointerId);
  // Any other id without a press is ignored, since its slot exists only from down to up.
  if (!p && pointerId == -1) p = NewPointer(pointerId);  // the mouse hovers without a press
  if (!p) return;
  p->position = screen;
  if (p->pressed && p->drag) {
    if (!p->dragging) {
      DragHandler* d = DragOn(p->drag->object());
      // With a threshold of 10 and a press at (100, 100), a move to (104, 103) covers 5 and does
      // nothing; one to (106, 108) covers 10 and starts the drag. Begin reports the press
      // position, and the drag report that follows has the current one.
      if (d && glm::length(screen - p->pressPosition) >= d->DragThreshold()) {
        p->dragging = true;
        PointerEventData e = Event(*p);
        e.position = p->pressPosition;
        SendDrag(p->drag, 0, e);
      }
    }
    // Tested again because OnBeginDrag may have released the pointer, which clears `dragging`.
    if (p->dragging) SendDrag(p->drag, 1, Event(*p));
  }
  Pointer* again = FindPointer(pointerId);  // a handler may have released it
  if (again) {
    int hit = HitIndex(screen);
    UpdateHover(*again, hit >= 0 ? elements_[static_cast<std::size_t>(hit)].rect : nullptr, screen);
  }
}

void UI::PointerUp(int pointerId, Vec2 screen) {
  Pointer* p = FindPointer(pointerId);
  if (!p || !p->pressed) return;
  p->position = screen;
  PointerEventData e = Event(*p);
  // The targets are copied and the slot is cleared before any handler runs, so a handler that
  // releases the same pointer again returns at the check above. Reports go out as up, click, end
  // of drag, then exits.
  UiRect* press = p->press;
  UiRect* click = p->click;
  UiRect* drag = p->drag;
  bool dragged = p->dragging;
  p->pressed = false;
  p->dragging = false;
  p->press = p->click = p->drag = nullptr;

  SendTo(press, Component::kPointerUp, e);
  if (click && !dragged) {
    // Forget may have cleared the element meanwhile; HitTest sees this frame's layout.
    int hit = HitIndex(screen);
    UiRect* h = hit >= 0 ? elements_[static_cast<std::size_t>(hit)].rect : nullptr;
    // The click target is only compared here, not dereferenced, until it is found in the list;
    // Forget has nulled its entry if it died during the up report.
    bool stillThere = false;
    for (const Element& el : elements_)
      if (el.rect == click) stillThere = true;
    // The handlers are compared, not the elements hit, so pressing a button's edge and releasing
    // over its label still clicks.
    if (stillThere && h && FindPointerHandler(h, Component::kPointerClick) == click)
      SendTo(click, Component::kPointerClick, e);
  }
  if (dragged && drag) SendDrag(drag, 2, e);
  if (pointerId != -1) {
    // Touches and script pointers leave no hover behind and give their slot back, unless a handler
    // pressed the same id again. The mouse keeps both its slot and its hover.
    if (Pointer* q = FindPointer(pointerId); q && !q->pressed) {
      UpdateHover(*q, nullptr, screen);
      q->used = false;
    }
  }
}

void UI::Scroll(Vec2 screen, Vec2 notches) {
  int hit = HitIndex(screen);
  if (hit < 0) return;
  // The nearest ScrollHandler takes the whole scroll. An object's components are tried before the
  // end of the walk is checked, so the canvas object itself can take it.
  for (SceneObject* o = elements_[static_cast<std::size_t>(hit)].rect->object(); o; o = o->parent()) {
    for (auto& c : o->components())
      if (!c->destroyed() && c->isActiveAndEnabled())
        if (auto* s = dynamic_cast<ScrollHandler*>(c.get())) {
          s->OnScroll(notches);
          return;
        }
    UiRect* r = o->GetComponent<UiRect>();
    if (!r || IsCanvasRoot(o)) return;
  }
}

// Disabled outranks everything, and Pressed returns at once, so one pointer holding the button
// outweighs others that merely hover.
Button::Look UI::LookOf(const Button& b, bool interactable) const {
  if (!interactable || !b.IsInteractable()) return Button::Look::Disabled;
  const SceneObject* o = b.object();
  bool over = false;
  for (const Pointer& p : pointers_) {
    if (!p.used || !p.hover || !IsAncestorOrSelf(o, p.hover->object())) continue;
    // Held down on this button and still over it; a press that began elsewhere only hovers.
    if (p.pressed) {
      if (p.click && p.click->object() == o) return Button::Look::Pressed;
      continue;
    }
    over = true;
  }
  return over ? Button::Look::Hovered : Button::Look::Normal;
}

// Goes by the press target and not by hover, so it stays true while a held pointer slides off the
// element.
bool UI::IsPressed(const UiRect* rect) const {
  if (!rect) return false;
  for (const Pointer& p : pointers_)
    if (p.used && p.pressed && p.press && IsAncestorOrSelf(rect->object(), p.press->object())) return true;
  return false;
}

void UI::ReadDevices() {
  if (!Engine::services().input()) return;
  // A locked cursor skips the whole mouse, wheel included, and leaves lastMouse_ as it was.
  if (Cursor::lockState() != CursorLockMode::Locked) {
    Vec2 mp = Input::mousePosition();
    bool moved = mp != lastMouse_;
    bool down = Input::GetMouseButtonDown(0), up = Input::GetMouseButtonUp(0);
    // Until the mouse first moves or is pressed it makes no pointer, so a resting mouse hovers
    // over nothing.
    if (moved || down) mouseSeen_ = true;
    if (mouseSeen_) {
      // Move goes before down so the hover is current, and down before up so that a press and
      // release within one frame still click.
      if (moved) PointerMove(-1, mp);
      if (down) PointerDown(-1, mp, 0);
      if (up) PointerUp(-1, mp);
      Vec2 wheel = Input::mouseScrollDelta();
      if (wheel != Vec2(0)) Scroll(mp, wheel);
    }
    lastMouse_ = mp;
  }
  const int n = Input::touchCount();
  for (int i = 0; i < n; ++i) {
    Touch t = Input::GetTouch(i);
    switch (t.phase) {
      case TouchPhase::Began: PointerDown(t.fingerId, t.position, 0); break;
      case TouchPhase::Moved: PointerMove(t.fingerId, t.position); break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled: PointerUp(t.fingerId, t.position); break;
      case TouchPhase::Stationary: break;
    }
  }
}

void UI::OnPreUpdate(float) {
  // Layout comes first so that the pointers read next hit what the elements' current state gives.
  Refresh();
  ReadDevices();
}

// Lays out again so the draw list shows what changed during the frame.
void UI::OnEndFrame() { Refresh(); }

// ---- Script access by path ----

bool UI::TapPoint(std::string_view path, const char* what, Vec2* at, UiRect** rectOut) {
  // The checks and the hit test below read the element list, so it must match the scene as it is
  // now.
  Refresh();
  SceneObject* o = scene_.Find(path);
  if (!o) return Warn(what, path, "no such object"), false;
  UiRect* r = o->GetComponent<UiRect>();
  if (!r) return Warn(what, path, "not a UI element"), false;
  int idx = o->activeInHierarchy() ? ElementIndex(r) : -1;
  if (idx < 0) return Warn(what, path, "hidden"), false;
  const Element& e = elements_[static_cast<std::size_t>(idx)];
  if (!e.interactable) return Warn(what, path, "not interactable"), false;
  if (Button* b = o->GetComponent<Button>(); b && !b->IsInteractable()) return Warn(what, path, "not interactable"), false;
  if (!e.blocks) return Warn(what, path, "blocked (its canvas group lets taps pass through)"), false;
  Vec2 centre = e.m.Apply(e.area.center());
  int hit = HitIndex(centre);
  if (hit < 0) return Warn(what, path, "nothing there takes taps"), false;
  UiRect* h = elements_[static_cast<std::size_t>(hit)].rect;
  // A hit on a child, such as a button's label, counts as the element itself. A hit on anything
  // else, a parent included, means it is covered.
  if (!IsAncestorOrSelf(o, h->object())) return Warn(what, path, "blocked by \"" + h->object()->Path() + "\""), false;
  // The click may climb to a button above the named element: tapping the label of a disabled
  // button is refused here.
  if (UiRect* c = FindPointerHandler(h, Component::kPointerClick))
    if (Button* b = c->object()->GetComponent<Button>(); b && !b->IsInteractable())
      return Warn(what, path, "not interactable"), false;
  *at = centre;
  if (rectOut) *rectOut = r;
  return true;
}

// True means that the tap was sent, not that some component handled it.
bool UI::Tap(std::string_view path) {
  Vec2 at;
  if (!TapPoint(path, "tap", &at, nullptr)) return false;
  int id = nextScriptPointer_;
  // Ids run from 1000 to 1999 and then start over, which keeps them apart from the mouse's -1.
  nextScriptPointer_ = nextScriptPointer_ + 1 >= kScriptPointerBase + 1000 ? kScriptPointerBase : nextScriptPointer_ + 1;
  PointerDown(id, at);
  PointerUp(id, at);
  return true;
}

bool UI::Press(std::string_view path) {
  for (auto& [p, id] : scriptPresses_)
    if (p == path) return Warn("press", path, "already pressed"), false;
  Vec2 at;
  if (!TapPoint(path, "press", &at, nullptr)) return false;
  int id = nextScriptPointer_;
  nextScriptPointer_ = nextScriptPointer_ + 1 >= kScriptPointerBase + 1000 ? kScriptPointerBase : nextScriptPointer_ + 1;
  // Noted before the press is sent, so a handler that releases this path at once finds it.
  scriptPresses_.emplace_back(std::string(path), id);
  PointerDown(id, at);
  return true;
}

bool UI::Release(std::string_view path) {
  auto it = std::find_if(scriptPresses_.begin(), scriptPresses_.end(), [&](auto& e) { return e.first == path; });
  if (it == scriptPresses_.end()) return Warn("release", path, "not pressed"), false;
  int id = it->second;
  // Erased before the release is sent, so a handler may press the same path again.
  scriptPresses_.erase(it);
  Refresh();
  Vec2 at(0);
  if (Pointer* p = FindPointer(id)) at = p->position;
  // The release lands on the element's present centre, so one that has moved since the press can
  // still be clicked. If it is gone or hidden, the pointer's last position is used and the press
  // still ends.
  if (SceneObject* o = scene_.Find(path))
    if (UiRect* r = o->GetComponent<UiRect>(); r && ElementIndex(r) >= 0) at = r->ScreenCenter();
  PointerUp(id, at);
  return true;
}

}  // namespace gh
