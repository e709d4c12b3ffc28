// Taps, pointer reports, canvas groups, buttons, scripts by path, the joystick, scroll views and
// the dissolve, all through the headless frame loop.
#include <cmath>
#include <functional>

#include "UiTestSupport.h"
#include "platform/core/Log.h"
#include "platform/core/Tween.h"
#include "platform/ui/FloatingJoystick.h"
#include "platform/ui/ScrollView.h"

namespace gh::test {
namespace {

TEST_F(UiFixture, TapGoesToTheTopmostElementThatTakesTaps) {
  int below = 0, above = 0;
  MakeButton("Below", canvas, Vec2(0), Vec2(200, 200), &below);
  Button* top = MakeButton("Above", canvas, Vec2(50, 0), Vec2(200, 200), &above);
  Frames(1);

  Click(Screen(Vec2(60, 0)));  // where both overlap: the later sibling is on top
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  Click(Screen(Vec2(-90, 0)));  // only the lower one
  EXPECT_EQ(below, 1);

  // A label on the top button that takes taps passes them on to the button.
  SceneObject* label = scene->CreateObject("Label", top->object());
  label->AddComponent<TextLabel>()->raycastTarget = true;
  Click(Screen(Vec2(50, 0)));
  EXPECT_EQ(above, 2);

  // Not a tap target any more: taps reach what is under it.
  top->GetComponent<Image>()->raycastTarget = false;
  label->GetComponent<TextLabel>()->raycastTarget = false;
  Click(Screen(Vec2(60, 0)));
  EXPECT_EQ(below, 2);
  EXPECT_EQ(above, 2);

  // Release somewhere else: no click.
  input->MouseMoveTo(Screen(Vec2(0)));
  input->MouseButton(0, true);
  Frames(1);
  input->MouseMoveTo(Screen(Vec2(700, 400)));
  input->MouseButton(0, false);
  Frames(1);
  EXPECT_EQ(below, 2);
}

TEST_F(UiFixture, AlphaHitThresholdLetsTapsThroughTransparentPixels) {
  int below = 0, ring = 0;
  MakeButton("Below", canvas, Vec2(0), Vec2(300, 300), &below);
  Button* r = MakeButton("Ring", canvas, Vec2(0), Vec2(200, 200), &ring);
  Image* img = r->GetComponent<Image>();
  img->sprite = Sprites::Get("ring");
  img->alphaHitTestMinimumThreshold = 0.5f;
  Frames(1);
  Click(Screen(Vec2(0)));  // the hollow middle
  EXPECT_EQ(ring, 0);
  EXPECT_EQ(below, 1);
  Click(Screen(Vec2(0, -95)));  // on the band
  EXPECT_EQ(ring, 1);
}

TEST_F(UiFixture, CanvasGroupsGateTapsAndScriptTapsWarn) {
  int hidden = 0, under = 0;
  MakeButton("Under", canvas, Vec2(0), Vec2(300, 300), &under);
  SceneObject* panel = Box("Panel", canvas, Vec2(0), Vec2(400, 400), false);
  CanvasGroup* g = panel->AddComponent<CanvasGroup>();
  MakeButton("Buy", panel, Vec2(0), Vec2(200, 200), &hidden);
  Frames(1);

  struct Case {
    const char* what;
    float alpha;
    bool interactable, blocks;
    int hiddenClicks, underClicks;  // after a device tap
    bool scriptAccepted;
  };
  const Case cases[] = {
      {"faded out, taps pass through", 0, true, false, 0, 1, false},
      {"visible but not interactable: hit, no click", 1, false, true, 0, 0, false},
      {"faded out but still blocking", 0, true, true, 1, 0, true},
      {"normal", 1, true, true, 1, 0, true},
  };
  for (const Case& c : cases) {
    hidden = under = 0;
    g->alpha = c.alpha;
    g->interactable = c.interactable;
    g->blocksRaycasts = c.blocks;
    Click(Screen(Vec2(0)));
    EXPECT_EQ(hidden, c.hiddenClicks) << c.what;
    EXPECT_EQ(under, c.underClicks) << c.what;

    hidden = under = 0;
    Log::Capture cap;
    EXPECT_EQ(ui().Tap("Canvas/Panel/Buy"), c.scriptAccepted) << c.what;
    EXPECT_EQ(hidden, c.scriptAccepted ? 1 : 0) << c.what;
    EXPECT_EQ(under, 0) << "a refused script tap goes nowhere: " << c.what;
    EXPECT_EQ(cap.Count(LogLevel::Warning), c.scriptAccepted ? 0u : 1u) << c.what;
  }
}

TEST_F(UiFixture, ScriptTapsRefuseMissingHiddenCoveredAndDisabledButtons) {
  int clicks = 0;
  Button* b = MakeButton("Fire", canvas, Vec2(0), Vec2(100, 100), &clicks);
  SceneObject* blocker = Box("Blocker", canvas, Vec2(0), Vec2(0));
  blocker->GetComponent<UiRect>()->Stretch();
  blocker->SetActive(false);
  Frames(1);
  struct Case {
    const char* path;
    std::function<void()> setup;
    const char* why;
  };
  const Case cases[] = {
      {"Canvas/Nope", [] {}, "no such object"},
      {"Canvas/Fire", [&] { b->object()->SetActive(false); }, "hidden"},
      {"Canvas/Fire", [&] { canvasComp->SetEnabled(false); }, "hidden"},
      {"Canvas/Fire", [&] { blocker->SetActive(true); }, "blocked by \"Canvas/Blocker\""},
      {"Canvas/Fire", [&] { b->interactable = false; }, "not interactable"},
      {"Canvas/Fire", [&] { b->SetEnabled(false); }, "not interactable"},
      {"Canvas/Fire", [&] { b->GetComponent<UiRect>()->SetLocalScale(Vec3(0)); }, "nothing there takes taps"},
  };
  for (const Case& c : cases) {
    c.setup();
    Log::Capture cap;
    EXPECT_FALSE(ui().Tap(c.path)) << c.why;
    EXPECT_EQ(cap.Count(LogLevel::Warning), 1u) << c.why;
    EXPECT_TRUE(cap.Contains(c.why)) << c.why;
    EXPECT_EQ(clicks, 0) << c.why;
    // Back to a tappable button.
    b->object()->SetActive(true);
    canvasComp->SetEnabled(true);
    blocker->SetActive(false);
    b->interactable = true;
    b->SetEnabled(true);
    b->GetComponent<UiRect>()->SetLocalScale(Vec3(1));
  }
  // A script's path is echoed shortened, on one line.
  Log::Capture cap;
  EXPECT_FALSE(ui().Tap("Canvas/\n" + std::string(20000, 'x')));
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_LT(cap.lines()[0].text.size(), 300u);
  EXPECT_EQ(cap.lines()[0].text.find('\n'), std::string::npos);
  EXPECT_TRUE(ui().Tap("Canvas/Fire"));
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, ButtonClickByCodeRunsExactlyWhatATapRuns) {
  std::vector<std::string> calls;
  int unused = 0;
  Button* b = MakeButton("Play", canvas, Vec2(0), Vec2(100, 100), &unused);
  b->onClick.RemoveAllListeners();
  b->onClick.AddListener([&] { calls.push_back("first"); });
  b->onClick.AddListener([&] { calls.push_back("second"); });
  Frames(1);

  Click(Screen(Vec2(0)));
  const std::vector<std::string> tapped = calls;
  calls.clear();
  EXPECT_TRUE(b->Press());
  EXPECT_EQ(calls, tapped);
  EXPECT_EQ(tapped, (std::vector<std::string>{"first", "second"}));

  // What stops a tap stops the code path too.
  calls.clear();
  b->interactable = false;
  EXPECT_FALSE(b->Press());
  Click(Screen(Vec2(0)));
  b->interactable = true;
  b->SetEnabled(false);  // a button switched off for a while
  EXPECT_FALSE(b->Press());
  Click(Screen(Vec2(0)));
  EXPECT_TRUE(calls.empty());
  b->SetEnabled(true);

  // A listener added while the click runs joins after it; a self-click does not recurse.
  calls.clear();
  b->onClick.AddListener([&] {
    calls.push_back("third");
    b->onClick.AddListener([&] { calls.push_back("late"); });
    b->Press();
  });
  b->Press();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(b->onClick.listenerCount(), 4);
  EXPECT_EQ(unused, 0);
}

TEST_F(UiFixture, PointerReportsBubbleToTheNearestHandlerAndTrackTouches) {
  std::vector<std::string> log;
  SceneObject* hold = Box("Zoom", canvas, Vec2(0), Vec2(200, 200));
  PointerRecorder* rec = hold->AddComponent<PointerRecorder>();
  rec->log = &log;
  SceneObject* icon = Box("Icon", hold, Vec2(0), Vec2(50, 50));  // no handler: reports go up
  Frames(1);

  input->TouchEvent(4, Screen(Vec2(0)), TouchPhase::Began);
  Frames(1);
  EXPECT_TRUE(rec->Pressed);
  for (int i = 0; i < 3; ++i) {
    input->TouchEvent(4, Screen(Vec2(static_cast<float>(i), 0)), TouchPhase::Moved);
    Frames(1);
  }
  EXPECT_TRUE(rec->Pressed) << "held while the finger stays down";
  input->TouchEvent(4, Screen(Vec2(2, 0)), TouchPhase::Ended);
  Frames(1);
  EXPECT_FALSE(rec->Pressed);
  EXPECT_EQ(log, (std::vector<std::string>{"Zoom:enter", "Zoom:down", "Zoom:up", "Zoom:click", "Zoom:exit"}));
  (void)icon;

  // The mouse reports enter and exit as it moves over and off.
  log.clear();
  input->MouseMoveTo(Screen(Vec2(0)));
  Frames(1);
  input->MouseMoveTo(Screen(Vec2(500, 0)));
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Zoom:enter", "Zoom:exit"}));

  // Two fingers on two hold buttons at once, released in the other order.
  log.clear();
  SceneObject* other = Box("Fire", canvas, Vec2(400, 0), Vec2(100, 100));
  PointerRecorder* rec2 = other->AddComponent<PointerRecorder>();
  input->TouchEvent(1, Screen(Vec2(0)), TouchPhase::Began);
  input->TouchEvent(2, Screen(Vec2(400, 0)), TouchPhase::Began);
  Frames(1);
  EXPECT_TRUE(rec->Pressed && rec2->Pressed);
  EXPECT_TRUE(ui().IsPressed(other->GetComponent<UiRect>()));
  input->TouchEvent(2, Screen(Vec2(400, 0)), TouchPhase::Ended);
  Frames(1);
  EXPECT_TRUE(rec->Pressed);
  EXPECT_FALSE(rec2->Pressed);
  input->TouchEvent(1, Screen(Vec2(0)), TouchPhase::Canceled);
  Frames(1);
  EXPECT_FALSE(rec->Pressed);

  // A held element switched off and destroyed: its release reaches nobody, and nothing dangles.
  input->TouchEvent(3, Screen(Vec2(400, 0)), TouchPhase::Began);
  Frames(1);
  ASSERT_TRUE(rec2->Pressed);
  Destroy(other);
  Frames(1);
  input->TouchEvent(3, Screen(Vec2(400, 0)), TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(ui().HitTest(Screen(Vec2(400, 0))), nullptr);
}

TEST_F(UiFixture, ScriptTapsAndPressesByPathArriveAtTheirTimes) {
  std::vector<std::string> log;
  SceneObject* hud = Box("HUD", canvas, Vec2(0), Vec2(0), false);
  hud->GetComponent<UiRect>()->Stretch();
  int fires = 0;
  Button* fire = MakeButton("Fire", hud, Vec2(300, -200), Vec2(150, 150), &fires);
  fire->object()->AddComponent<PointerRecorder>()->log = &log;
  ScopedScript script;
  Engine::AddService(&script);
  std::string err;
  // Times a little before a frame boundary, so float sums of the frame time cannot round past them.
  ASSERT_TRUE(script.LoadText(R"({"t":0.49,"tap":"Canvas/HUD/Fire"}
{"t":0.99,"press":"Canvas/HUD/Fire"}
{"t":1.99,"release":"Canvas/HUD/Fire"}
{"t":2.49,"release":"Canvas/HUD/Fire"}
{"t":2.49,"tap":"Canvas/HUD/Missing"}
)",
                              &err))
      << err;
  Frames(29);
  EXPECT_EQ(fires, 0);
  Frames(1);  // t = 0.5
  EXPECT_EQ(fires, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"Fire:enter", "Fire:down", "Fire:up", "Fire:click", "Fire:exit"}));
  log.clear();
  Frames(30);  // t = 1.0
  EXPECT_EQ(log, (std::vector<std::string>{"Fire:enter", "Fire:down"}));
  Frames(59);
  EXPECT_EQ(log.size(), 2u) << "held until the release";
  Frames(1);  // t = 2.0
  EXPECT_EQ(log.back(), "Fire:exit");
  EXPECT_EQ(fires, 2) << "a press and release over the button is a tap";
  Log::Capture cap;
  Frames(30);  // t = 2.5: a second release and a missing element
  EXPECT_EQ(cap.Count(LogLevel::Warning), 2u);
  EXPECT_EQ(fires, 2);
  EXPECT_TRUE(script.finished());
}

TEST_F(UiFixture, FloatingJoystickFollowsTheFingerAndReturnsToZero) {
  SceneObject* area = Box("JoystickArea", canvas, Vec2(-480, 0), Vec2(960, 1080));
  area->GetComponent<Image>()->color = Colors::Clear;  // invisible, still takes taps
  SceneObject* bg = Box("Background", area, Vec2(0), Vec2(200, 200));
  bg->GetComponent<Image>()->sprite = Sprites::Get("joystick_base");
  SceneObject* knob = Box("Handle", bg, Vec2(0), Vec2(80, 80));
  auto* joy = area->AddComponent<FloatingJoystick>();
  joy->background = bg->GetComponent<UiRect>();
  joy->handle = knob->GetComponent<UiRect>();
  area->GetComponent<UiRect>();
  // Fields set after AddComponent: hide the background as the scene builder's OnCreate would.
  bg->SetActive(false);
  Frames(1);

  const Vec2 down(400, 300);  // screen pixels in the left half
  input->TouchEvent(1, down, TouchPhase::Began);
  Frames(1);
  EXPECT_TRUE(bg->activeSelf()) << "appears where the finger lands";
  EXPECT_NEAR(glm::length(bg->GetComponent<UiRect>()->ScreenCenter() - down), 0, 1e-3f);
  EXPECT_EQ(joy->Direction(), Vec2(0));

  struct Step {
    Vec2 finger;
    Vec2 expect;
  };
  const Step steps[] = {
      {down + Vec2(0, 95), Vec2(0.0f, 0.95f)},   // straight up near the edge
      {down + Vec2(50, 0), Vec2(0.5f, 0.0f)},
      {down + Vec2(0, -300), Vec2(0.0f, -1.0f)}, // beyond the edge: clamped
      {down + Vec2(300, 300), Vec2(0.70710678f, 0.70710678f)},  // to the unit circle
  };
  for (const Step& s : steps) {
    input->TouchEvent(1, s.finger, TouchPhase::Moved);
    Frames(1);
    EXPECT_NEAR(joy->Horizontal(), s.expect.x, 1e-4f) << s.finger.x << "," << s.finger.y;
    EXPECT_NEAR(joy->Vertical(), s.expect.y, 1e-4f) << s.finger.x << "," << s.finger.y;
  }
  EXPECT_NEAR(glm::length(knob->GetComponent<UiRect>()->anchoredPosition), 100, 1e-2f) << "the handle follows";

  // A second finger elsewhere in the area does not take the stick over.
  input->TouchEvent(2, Vec2(100, 100), TouchPhase::Began);
  Frames(1);
  EXPECT_NEAR(joy->Horizontal(), 0.70710678f, 1e-4f);
  input->TouchEvent(2, Vec2(100, 100), TouchPhase::Ended);
  input->TouchEvent(1, down + Vec2(0, 95), TouchPhase::Moved);
  Frames(1);
  EXPECT_NEAR(joy->Vertical(), 0.95f, 1e-4f);
  EXPECT_NEAR(joy->Horizontal(), 0.0f, 1e-4f);

  input->TouchEvent(1, down + Vec2(0, 95), TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(joy->Direction(), Vec2(0));
  EXPECT_FALSE(bg->activeSelf());
  EXPECT_EQ(knob->GetComponent<UiRect>()->anchoredPosition, Vec2(0));
  EXPECT_FALSE(joy->pressed());

  // Hidden while held (the controls vanish at death): it reads 0 at once.
  input->TouchEvent(5, down, TouchPhase::Began);
  Frames(1);
  input->TouchEvent(5, down + Vec2(0, 60), TouchPhase::Moved);
  Frames(1);
  ASSERT_GT(joy->Vertical(), 0.5f);
  area->SetActive(false);
  EXPECT_EQ(joy->Direction(), Vec2(0));
}

TEST_F(UiFixture, ScrollViewDragsClampsAndScrollsToPositions) {
  SceneObject* view = Box("Scroll", canvas, Vec2(0), Vec2(400, 200));
  auto* sv = view->AddComponent<ScrollView>();
  SceneObject* content = Box("Content", view, Vec2(0), Vec2(1200, 200));
  UiRect* cr = content->GetComponent<UiRect>();
  cr->anchorMin = cr->anchorMax = Vec2(0, 0.5f);
  cr->pivot = Vec2(0, 0.5f);
  cr->anchoredPosition = Vec2(0);
  sv->content = cr;
  sv->vertical = false;
  sv->inertia = false;
  int clicks = 0;
  MakeButton("Item", content, Vec2(-400, 0), Vec2(100, 100), &clicks);
  Frames(1);
  EXPECT_TRUE(view->GetComponent<UiRect>()->clipChildren);
  EXPECT_FLOAT_EQ(sv->normalizedPosition().x, 0);

  // Drag left by 300 px: the content follows; up and down is not scrolled.
  const Vec2 start = Screen(Vec2(0));
  input->TouchEvent(1, start, TouchPhase::Began);
  Frames(1);
  input->TouchEvent(1, start + Vec2(-300, 40), TouchPhase::Moved);
  Frames(1);
  EXPECT_TRUE(sv->dragging());
  EXPECT_NEAR(cr->anchoredPosition.x, -300, 1e-3f);
  EXPECT_NEAR(cr->anchoredPosition.y, 0, 1e-3f);
  EXPECT_NEAR(sv->normalizedPosition().x, 0.375f, 1e-4f);  // 300 of 800
  // Past the end: clamped at the last 800 units.
  input->TouchEvent(1, start + Vec2(-5000, 0), TouchPhase::Moved);
  Frames(1);
  EXPECT_NEAR(cr->anchoredPosition.x, -800, 1e-3f);
  input->TouchEvent(1, start + Vec2(-5000, 0), TouchPhase::Ended);
  Frames(1);
  EXPECT_FALSE(sv->dragging());
  EXPECT_EQ(clicks, 0) << "a drag is not a click";

  sv->SetHorizontalNormalizedPosition(0.5f);
  EXPECT_NEAR(cr->anchoredPosition.x, -400, 1e-3f);
  // Back to the start by code, as the shop does when it switches lists.
  cr->anchoredPosition.x = 0;
  Frames(1);
  EXPECT_EQ(cr->anchoredPosition.x, 0);

  // The wheel over the view scrolls it; shrinking the content pulls it back in.
  input->MouseMoveTo(Screen(Vec2(0)));
  input->Wheel(Vec2(0, 2));
  Frames(1);
  EXPECT_NEAR(cr->anchoredPosition.x, -2 * sv->scrollSensitivity, 1e-3f) << "wheel away: on toward the end";
  cr->sizeDelta.x = 300;
  Frames(1);
  EXPECT_NEAR(cr->anchoredPosition.x, 0, 1e-3f);

  // Inertia carries a flick on after release and slows to a stop inside the bounds.
  cr->sizeDelta.x = 4000;
  sv->inertia = true;
  input->TouchEvent(2, start, TouchPhase::Began);
  Frames(1);
  for (int i = 1; i <= 5; ++i) {
    input->TouchEvent(2, start + Vec2(-40.0f * static_cast<float>(i), 0), TouchPhase::Moved);
    Frames(1);
  }
  input->TouchEvent(2, start + Vec2(-200, 0), TouchPhase::Ended);
  Frames(1);
  float released = cr->anchoredPosition.x;
  Frames(300);
  EXPECT_LT(cr->anchoredPosition.x, released - 100) << "kept moving";
  EXPECT_GE(cr->anchoredPosition.x, -3600 - 1e-3f);
  EXPECT_EQ(sv->velocity(), Vec2(0));
}

TEST_F(UiFixture, DissolveLocationStaysInRangeUnderAnOvershootingEase) {
  SceneObject* cover = Box("Cover", canvas, Vec2(0), Vec2(0));
  cover->GetComponent<UiRect>()->Stretch();
  UIDissolve* d = cover->AddComponent<UIDissolve>();
  bool done = false;
  float raw = 0;
  for (float from : {0.0f, 1.0f}) {
    float to = 1 - from;
    d->SetLocation(from);
    done = false;
    float highest = 0, lowest = 1;
    float rawExtreme = from;
    scene->tweens()
        .Float(from, to, 1.0f, [d, &raw](float v) { raw = v, d->SetLocation(v); })
        .SetEase(Ease::OutBack)
        .OnComplete([&done] { done = true; });
    for (int i = 0; i < 70 && !done; ++i) {
      Frames(1);
      highest = std::max(highest, d->location());
      lowest = std::min(lowest, d->location());
      rawExtreme = to > from ? std::max(rawExtreme, raw) : std::min(rawExtreme, raw);
      ui().Refresh();
      const UiDrawItem& item = ui().drawList().back();
      ASSERT_TRUE(item.hasDissolve);
      EXPECT_GE(item.dissolveLocation, 0.0f);
      EXPECT_LE(item.dissolveLocation, 1.0f);
    }
    EXPECT_TRUE(done);
    EXPECT_TRUE(to > from ? rawExtreme > 1.05f : rawExtreme < -0.05f) << "the ease does overshoot";
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LE(highest, 1.0f);
    EXPECT_EQ(d->location(), to);
  }
  d->SetLocation(std::nanf(""));
  EXPECT_EQ(d->location(), 0.0f);
}

// A button shows where the pointer is: lighter under it, darker while held down on it (not when the
// press began elsewhere), greyed and faded when it cannot be used; its own colour stays as set.
TEST_F(UiFixture, AButtonLooksHoveredPressedAndDisabledAsThePointerAndItsStateSay) {
  int clicks = 0;
  Button* b = MakeButton("Play", canvas, Vec2(0), Vec2(200, 100), &clicks);
  Box("Beside", canvas, Vec2(400, 0), Vec2(200, 100));
  auto* img = b->object()->GetComponent<Image>();
  const Color base(0.2f, 0.5f, 0.3f, 1);
  img->color = base;
  auto* group = b->object()->AddComponent<CanvasGroup>();
  auto drawn = [&]() -> Color {
    for (const UiDrawItem& d : ui().drawList())
      if (d.object == b->object()) return d.color;
    ADD_FAILURE() << "the button is not drawn";
    return Color(0);
  };
  const Vec2 on = Screen(Vec2(0)), off = Screen(Vec2(400, 0));
  struct Row {
    const char* name;
    Callback<void()> set;
    Button::Look look;
  };
  Row rows[] = {
      {"untouched", [] {}, Button::Look::Normal},
      {"mouse over it", [&] { input->MouseMoveTo(on); }, Button::Look::Hovered},
      {"held down on it", [&] { input->MouseButton(0, true); }, Button::Look::Pressed},
      {"held, then dragged off", [&] { input->MouseMoveTo(off); }, Button::Look::Normal},
      {"released off it", [&] { input->MouseButton(0, false); }, Button::Look::Normal},
      {"pressed beside it", [&] { input->MouseButton(0, true); }, Button::Look::Normal},
      {"that press dragged onto it", [&] { input->MouseMoveTo(on); }, Button::Look::Normal},
      {"released on it", [&] { input->MouseButton(0, false); }, Button::Look::Hovered},
      {"not interactable", [&] { b->interactable = false; }, Button::Look::Disabled},
      {"its group says no", [&] { b->interactable = true, group->interactable = false; }, Button::Look::Disabled},
      {"usable again, the mouse gone", [&] { group->interactable = true, input->MouseMoveTo(off); },
       Button::Look::Normal},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.name);
    r.set();
    Frames(1);
    EXPECT_EQ(b->look(), r.look);
    const Color want = b->Tinted(base, r.look);
    const Color got = drawn();
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << k;
    EXPECT_EQ(img->color, base) << "the look is drawn, not written into the colour";
  }
  EXPECT_EQ(clicks, 0) << "no press and release both landed on it";
  // The looks differ as a player sees them.
  const Color normal = b->Tinted(base, Button::Look::Normal), hover = b->Tinted(base, Button::Look::Hovered),
              pressed = b->Tinted(base, Button::Look::Pressed), off2 = b->Tinted(base, Button::Look::Disabled);
  EXPECT_GT(hover.g, normal.g + 0.05f);
  EXPECT_LT(pressed.g, normal.g - 0.05f);
  EXPECT_LT(off2.a, normal.a - 0.2f);
}

}  // namespace
}  // namespace gh::test
