// The menus' small animators, the buttons placed over 3D anchors and the screen dissolve, on a
// real scene stepped by the frame loop.
#include <algorithm>
#include <vector>

#include "SceneTest.h"
#include "menus/DissolveController.h"
#include "menus/UIHelpers.h"
#include "platform/core/SceneInternal.h"
#include "platform/core/Tween.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"

namespace gh::test {
namespace {

// Objects are made and wired between Build and Awake, so components already find their fields set
// when they wake. After that only Step and StepSeconds move time, which lets a test state to the
// frame when a value should have changed.
class UiHelpersTest : public SceneTest {
 protected:
  // Opens the scene for building; what is created after this does not wake until Awake is called.
  void Build() { detail::SceneAccess::BeginBuild(*scene); }
  void Awake() { detail::SceneAccess::Awaken(*scene); }
  // Without a parent the object stays at the root of the scene.
  SceneObject* UiObject(const char* name, SceneObject* parent = nullptr) {
    SceneObject* o = scene->CreateObject(name);
    if (parent) o->SetParent(parent);
    o->AddComponent<UiRect>();
    return o;
  }
};

// Four frames come round in order, one every speedVal; a stop lets the running step finish.
TEST_F(UiHelpersTest, TheFlipbookShowsItsFramesInTurnAndStopsAfterTheCurrentOne) {
  Build();
  SceneObject* o = UiObject("Flipbook");
  Image* img = o->AddComponent<Image>();
  auto* anim = o->AddComponent<UIAnimator>();
  // The sprites are blank and told apart by address alone. The animator holds pointers to them, so
  // the array has to outlive its use.
  Sprite frames[4];
  for (Sprite& f : frames) anim->allSprites.push_back(&f);
  anim->myImage = img;
  Awake();

  std::vector<int> shown;
  std::vector<float> when;
  const Sprite* last = nullptr;
  // The limit of 200 steps is one second, far more than the 0.18 s that six frames need, so a
  // stalled animator ends in a failed comparison and not in an endless loop.
  for (int i = 0; i < 200 && shown.size() < 6; ++i) {
    Step(1, 0.005f);
    // Only changes are recorded, since each sprite stays up for several steps of 5 ms.
    if (img->sprite != last) {
      last = img->sprite;
      // The distance from the start of the array is the frame's index.
      shown.push_back(static_cast<int>(last - frames));
      when.push_back(Time::time());
    }
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 0, 1}));
  ASSERT_EQ(when.size(), 6u);
  // Steps are 5 ms long, so a change can be seen up to one step late; the tolerance is just over
  // that.
  EXPECT_NEAR(when[0], 0.03f, 0.006f);
  for (size_t i = 1; i < when.size(); ++i) EXPECT_NEAR(when[i] - when[i - 1], 0.03f, 0.006f) << i;

  anim->StopUIAnim();
  const int before = anim->m_IndexSprite;
  // Long enough for ten more frames if the chain had gone on, yet the index may move by one only.
  StepSeconds(0.3f, 0.005f);
  EXPECT_EQ(anim->m_IndexSprite, before + 1) << "the running step still shows its frame, then the chain ends";

  // Without frames it runs without showing anything.
  const Sprite* kept = img->sprite;
  anim->allSprites.clear();
  anim->PlayUIAnim();
  StepSeconds(0.2f, 0.005f);
  EXPECT_EQ(img->sprite, kept);
}

// Two halves on unscaled time; re-enabling completes the running half and never stacks pulses.
TEST_F(UiHelpersTest, TheBounceRunsFrozenAndReEnablingCompletesTheRunningHalf) {
  Build();
  SceneObject* o = scene->CreateObject("Bouncer");
  auto* bounce = o->AddComponent<BounceScaleAnim>();
  // One pulse is 0.5 s up to 1.5 and 0.5 s back to 1.
  bounce->scale = 1.5f;
  bounce->time = 0.5f;
  Awake();
  Time::SetTimeScale(0);  // the game is frozen; the pulse goes on
  Step(2, 0.01f);         // made this frame, runs from the next
  StepSeconds(0.5f, 0.01f);
  EXPECT_NEAR(o->transform().localScale().x, 1.5f, 0.02f);
  StepSeconds(0.5f, 0.01f);
  EXPECT_NEAR(o->transform().localScale().x, 1.0f, 0.02f);
  // Half of the upward part, so the scale lies strictly between its ends. The bounds are wide
  // because the exact value depends on the ease.
  StepSeconds(0.25f, 0.01f);
  const float mid = o->transform().localScale().x;
  EXPECT_GT(mid, 1.05f);
  EXPECT_LT(mid, 1.45f);

  // Halfway up: off and on again jumps to that half's end, 1.5.
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_FLOAT_EQ(o->transform().localScale().x, 1.5f);
  // Each round completes what is running and starts again; if old tweens survived, the count below
  // would grow with each round.
  for (int i = 0; i < 5; ++i) {
    o->SetActive(false);
    o->SetActive(true);
  }
  EXPECT_EQ(scene->tweens().ActiveCount(&o->transform()), 1) << "pulses never stack";
  Step(1, 0.01f);
  // After all the switching one whole pulse still follows with its usual timing: 1.5 at the end of
  // the first half, 1 at the end of the second.
  StepSeconds(0.5f, 0.01f);
  EXPECT_NEAR(o->transform().localScale().x, 1.5f, 0.02f);
  StepSeconds(0.5f, 0.01f);
  EXPECT_NEAR(o->transform().localScale().x, 1.0f, 0.02f);
  // The time scale is global, so it is put back for the tests that follow.
  Time::SetTimeScale(1);
}

TEST_F(UiHelpersTest, ThePulseBreathesBetweenItsTwoScalesOnGameTime) {
  Build();
  SceneObject* o = scene->CreateObject("Pulse");
  o->AddComponent<PulsingScript>();
  Awake();
  Step(1, 0.01f);  // the first tween starts next frame
  // The script's own default scales, one reached at the end of each 0.3 s: up to 0.03, down to
  // 0.025, and over again.
  const float marks[] = {0.03f, 0.025f, 0.03f, 0.025f};
  for (float m : marks) {
    StepSeconds(0.3f, 0.01f);
    EXPECT_NEAR(o->transform().localScale().x, m, 0.0005f);
  }
  Time::SetTimeScale(0);
  const float held = o->transform().localScale().x;
  StepSeconds(0.2f, 0.01f);
  EXPECT_FLOAT_EQ(o->transform().localScale().x, held) << "scaled time: it rests while frozen";
  Time::SetTimeScale(1);
}

// Buttons land where their anchors appear through the camera, 0.1 s after the first frame.
TEST_F(UiHelpersTest, ButtonsArePlacedOverTheirAnchorsSeenThroughTheCamera) {
  Build();
  SceneObject* camObj = scene->CreateObject("Camera");
  auto* cam = camObj->AddComponent<Camera>();
  SceneObject* canvasObj = scene->CreateObject("Canvas");
  canvasObj->AddComponent<UiRect>();
  auto* canvas = canvasObj->AddComponent<Canvas>();
  SceneObject* canvas2Obj = scene->CreateObject("Canvas2");
  canvas2Obj->AddComponent<UiRect>();
  auto* canvas2 = canvas2Obj->AddComponent<Canvas>();
  // A different resolution from the first canvas, so that a button placed with the wrong canvas's
  // size would land visibly off.
  canvas2->referenceResolution = Vec2(1000, 500);
  canvas2->matchWidthOrHeight = 0;

  struct Case {
    const char* name;
    Vec3 viewport;  // where the anchor is put, z metres ahead
    Vec3 offset;
    bool second;    // placed as switchPos, on the second canvas
  };
  // The expected place is (viewport - offset) times the canvas size, measured from the canvas
  // centre. The right edge gives (1 - 0.5) = half a width, and the row with a zero offset gives
  // half a width and half a height although its anchor is in the middle of the view.
  const Case cases[] = {
      {"centre", {0.5f, 0.5f, 10}, {0.5f, 0.5f, 0}, false},
      {"right edge", {1.0f, 0.5f, 10}, {0.5f, 0.5f, 0}, false},
      {"lower left quarter", {0.25f, 0.25f, 20}, {0.5f, 0.5f, 0}, false},
      {"own offset", {0.5f, 0.5f, 10}, {0, 0, 0}, false},
      {"second canvas", {0.75f, 0.5f, 5}, {0.5f, 0.5f, 0}, true},
  };
  auto* align = scene->CreateObject("Align")->AddComponent<CanvasAlignWith3D>();
  align->cam = cam;
  align->cnvs = canvas;
  align->cnvs2 = canvas2;
  // Addresses of the four fields for the first canvas, so the loop can fill them in the order of
  // the cases. The case on the second canvas goes to switchPos and uses up no slot.
  Convert3DPosToCanvas** slots[] = {&align->customizeBTN, &align->skinsBTN, &align->statsBTN, &align->statsBackBTN};
  std::vector<Convert3DPosToCanvas*> buttons;
  std::vector<SceneObject*> anchors;
  int next = 0;
  for (const Case& c : cases) {
    SceneObject* b = UiObject(c.name, c.second ? canvas2Obj : canvasObj);
    auto* holder = b->AddComponent<Convert3DPosToCanvas>();
    holder->offset = c.offset;
    // emplace_back returns the new element, so the anchor is kept for later placing and assigned
    // to the button in one go.
    holder->RealWorldObject = anchors.emplace_back(scene->CreateObject(std::string(c.name) + " anchor"));
    if (c.second)
      align->switchPos = holder;
    else
      *slots[next++] = holder;
    buttons.push_back(holder);
  }
  Awake();
  // The reverse of what is tested: each anchor is put at the world point that the camera sees at
  // the wanted viewport position.
  for (size_t i = 0; i < std::size(cases); ++i)
    anchors[i]->transform().SetPosition(cam->ViewportToWorldPoint(cases[i].viewport));

  Step(1, 0.02f);
  for (auto* b : buttons) EXPECT_EQ(b->GetComponent<UiRect>()->anchoredPosition, Vec2(0)) << "not before 0.1 s";
  // With the first frame this makes 0.14 s, past the 0.1 s at which the placing happens.
  StepSeconds(0.12f, 0.02f);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Vec2 s = (c.second ? canvas2 : canvas)->size();
    const Vec2 want((c.viewport.x - c.offset.x) * s.x, (c.viewport.y - c.offset.y) * s.y);
    const Vec2 got = buttons[i]->GetComponent<UiRect>()->anchoredPosition;
    EXPECT_NEAR(got.x, want.x, 0.5f) << c.name;
    EXPECT_NEAR(got.y, want.y, 0.5f) << c.name;
  }
  EXPECT_NEAR(buttons[0]->GetComponent<UiRect>()->anchoredPosition.x, 0, 0.5f) << "centre of the view, centre of the canvas";
  EXPECT_NEAR(buttons[1]->GetComponent<UiRect>()->anchoredPosition.x, canvas->size().x / 2, 0.5f)
      << "right edge: half a canvas to the right";

  // Once: moving an anchor later leaves its button where it is.
  anchors[0]->transform().SetPosition(cam->ViewportToWorldPoint(Vec3(0.9f, 0.9f, 10)));
  // Half a second would be enough for several more passes if placing were repeated.
  StepSeconds(0.5f, 0.02f);
  EXPECT_NEAR(buttons[0]->GetComponent<UiRect>()->anchoredPosition.x, 0, 0.5f);
  // The public form gives the same as a pass.
  const Vec3 p = align->WorldToCanvasPosition(*canvas, anchors[0]->transform().position(), *buttons[0]);
  // The moved anchor is now seen at 0.9, so 0.9 - 0.5 = 0.4 of the canvas on each axis. The button
  // itself did not move; only the returned position follows.
  EXPECT_NEAR(p.x, 0.4f * canvas->size().x, 0.5f);
  EXPECT_NEAR(p.y, 0.4f * canvas->size().y, 0.5f);
}

// Make builds a controller with what it covers and turns off, and leaves those parts in the fields
// for the test to inspect. The controller is reached through a static Instance, so there can be
// one per scene, and that scene has to end before another test can start clean.
class DissolveTest : public UiHelpersTest {
 protected:
  // The base class goes first because it ends the scene; only then can the instance be expected to
  // be null.
  void TearDown() override {
    UiHelpersTest::TearDown();
    EXPECT_EQ(DissolveController::Instance, nullptr) << "the scene's end clears the instance";
  }
  // A cover image with its effect, a group and an object to turn off.
  DissolveController* Make(const char* name) {
    SceneObject* cover = UiObject((std::string(name) + "Cover").c_str());
    cover->AddComponent<Image>();
    effect = cover->AddComponent<UIDissolve>();
    SceneObject* g = UiObject((std::string(name) + "Group").c_str());
    group = g->AddComponent<CanvasGroup>();
    // Starts transparent, so that a later alpha of 1 must come from the cover closing.
    group->alpha = 0;
    off = scene->CreateObject(std::string(name) + "Off");
    auto* d = scene->CreateObject(name)->AddComponent<DissolveController>();
    d->UDE = effect;
    d->CG = group;
    d->objectToTurnOff = off;
    return d;
  }
  // These three point to the parts of the latest Make; a test with two controllers has to save the
  // first one's before making the second.
  UIDissolve* effect = nullptr;
  CanvasGroup* group = nullptr;
  SceneObject* off = nullptr;
};

// Both wake in the same pass and the first keeps the instance. The other must remove its whole
// object without starting its effect or taking the instance with it.
TEST_F(DissolveTest, ASecondControllerRemovesItselfAndTheFirstRevealsTheScene) {
  Build();
  DissolveController* first = Make("First");
  UIDissolve* firstEffect = effect;
  DissolveController* second = Make("Second");
  UIDissolve* secondEffect = effect;
  Awake();
  EXPECT_EQ(DissolveController::Instance, first);
  Step(1);
  // Looked up after a frame and by name, because the pointer to the second controller can no
  // longer be relied on once its object is gone.
  EXPECT_EQ(scene->Find("Second"), nullptr) << "the second one's object is gone";
  EXPECT_EQ(DissolveController::Instance, first);
  (void)second;
  EXPECT_FLOAT_EQ(secondEffect->location(), 0.0f) << "the second never ran";
  EXPECT_TRUE(firstEffect->object()->activeSelf());
  StepSeconds(1.1f);
  // Location 0 is fully covered and 1 fully revealed; the reveal needs about a second.
  EXPECT_FLOAT_EQ(firstEffect->location(), 1.0f);
  EXPECT_FALSE(firstEffect->object()->activeSelf()) << "revealed: the cover is hidden";
}

// Whatever the ease (overshooting ones included) the location stays within 0..1, and each way ends
// where it should.
TEST_F(DissolveTest, TheLocationNeverLeavesZeroToOneWhateverTheEase) {
  // Back and elastic eases run past their ends on the way, so without a limit the location would
  // leave 0..1 in mid-course even though it ends correctly.
  const Ease eases[] = {Ease::Default, Ease::Linear, Ease::OutBack, Ease::InBack, Ease::InOutBack,
                        Ease::OutElastic, Ease::InElastic, Ease::OutBounce};
  for (Ease e : eases) {
    SCOPED_TRACE(static_cast<int>(e));
    // A fresh scene for each ease: a second controller beside the first would remove itself and
    // the new ease would never run.
    Engine::Reset();
    scene = &SceneManager::LoadNow(-1);
    Build();
    DissolveController* d = Make("Dissolve");
    d->ease = e;
    Awake();
    // Started the wrong way round, so that the first sample sets both.
    float lo = 1, hi = 0;
    // Samples after each frame, since an overshoot lasts only a few frames and would not show in
    // the final value.
    auto watch = [&](float seconds) {
      for (int i = 0; i < static_cast<int>(seconds * 100); ++i) {
        Step(1, 0.01f);
        lo = std::min(lo, effect->location());
        hi = std::max(hi, effect->location());
      }
    };
    watch(1.2f);
    EXPECT_FLOAT_EQ(effect->location(), 1.0f);
    EXPECT_FALSE(effect->object()->activeSelf());
    // The way back: location goes from 1 to 0 while the group fades in, and at the end the given
    // object is turned off.
    d->FadeIn();
    EXPECT_TRUE(effect->object()->activeSelf()) << "shown at once";
    watch(1.2f);
    EXPECT_FLOAT_EQ(effect->location(), 0.0f);
    EXPECT_TRUE(effect->object()->activeSelf()) << "covering";
    EXPECT_FALSE(off->activeSelf());
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
  }
}

// A cover asked for while the reveal still runs wins: the screen stays covered for the load.
TEST_F(DissolveTest, ACoverDuringTheRevealStaysCovered) {
  Build();
  DissolveController* d = Make("Dissolve");
  Awake();
  StepSeconds(0.5f);
  const float halfway = effect->location();
  // Makes sure that the reveal is really under way, so the cover below interrupts it.
  EXPECT_GT(halfway, 0.2f);
  d->FadeIn();
  // The cover starts from fully revealed, not from where the reveal had got to.
  EXPECT_FLOAT_EQ(effect->location(), 1.0f);
  StepSeconds(0.5f);
  EXPECT_TRUE(group->alpha > 0.99f);
  // By now 1.2 s have passed since the cover was asked for, well beyond the moment when the
  // interrupted reveal would have finished and hidden the image.
  StepSeconds(0.7f);
  EXPECT_TRUE(effect->object()->activeSelf()) << "the reveal's end did not hide the cover";
  EXPECT_FLOAT_EQ(effect->location(), 0.0f);

  // FadeStart: covered at once, held a second, then revealed.
  d->FadeStart();
  // Still within the held second, so nothing may have been revealed yet.
  StepSeconds(0.9f);
  EXPECT_FLOAT_EQ(effect->location(), 0.0f);
  // 2.2 s in all: the second of holding and the second or so that the reveal takes.
  StepSeconds(1.3f);
  EXPECT_FLOAT_EQ(effect->location(), 1.0f);
  EXPECT_FALSE(effect->object()->activeSelf());
}

}  // namespace
}  // namespace gh::test
