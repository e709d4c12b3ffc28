// The touch HUD as the arena builds it: hold buttons and the look field write the character's
// requests on press, hold and release; the floating stick follows a thumb.
#include <memory>
#include <string>

#include "SceneTest.h"
#include "platform/input/Input.h"
#include "platform/ui/FloatingJoystick.h"
#include "platform/ui/UI.h"
#include "player/Character.h"
#include "player/TouchControls.h"
#include "scenes/SceneKit.h"
#include "scenes/TouchHud.h"

namespace gh::test {
namespace {

// Builds the HUD in a bare scene with a real Input service, so the tests can drive it in two ways:
// pressing buttons by their path, or sending raw touches at screen points.
class TouchHudTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Fixed before the HUD is built, because the touch tests work in pixels of this screen.
    UI::SetScreenSize(Vec2(1920, 1080));
    Cursor::Reset();
    input = std::make_unique<Input>();
    Engine::AddService(input.get());
    player = scene->CreateObject("Player")->AddComponent<Character>();
    SceneObject* canvas = kit::CanvasRoot(*scene);
    controls = kit::Rect(*scene, "Controls", canvas, kit::Fill())->object();
    SceneObject* joy = kit::Rect(*scene, "Joystick", canvas, kit::Pinned(Vec2(0), Vec2(0), Vec2(700, 600)))->object();
    hud = BuildTouchHud(*scene, controls, joy, player);
    Step();
  }
  void TearDown() override {
    input.reset();
    SceneTest::TearDown();
  }
  UI& ui() { return scene->ui(); }
  // Screen point of an element's centre.
  Vec2 Centre(Component* c) {
    // The layout must be up to date before the rectangle is read, or the point could miss the
    // element. The rectangle is in the element's own space, so its centre still has to be mapped
    // to the screen.
    ui().Refresh();
    UiRect* r = c->GetComponent<UiRect>();
    return r->localToScreen().Apply(r->rect().center());
  }

  std::unique_ptr<Input> input;
  Character* player = nullptr;
  SceneObject* controls = nullptr;
  TouchHud hud;
};

TEST_F(TouchHudTest, HoldButtonsSetTheCharacterRequestsOnPressHoldAndRelease) {
  struct Fields {
    bool buttonFire, holdingButtonFire, fireEmpty, holdingButtonAim;
    int shotsFired;
  };
  // One row of the script. A null path touches nothing and only lets frames pass; zero holdFrames
  // leaves the row unchecked, so its press and the next row's fall in the same frame.
  struct Step_ {
    const char* what;
    const char* path;
    bool press;  // false: release
    int holdFrames;
    Fields expect;
  } steps[] = {
      // The state a burst left behind: fire re-armed off, shots counted.
      {"press fire", "Canvas/Controls/Fire", true, 1, {true, true, false, false, 0}},
      {"hold fire", nullptr, true, 30, {true, true, false, false, 0}},
      {"release fire", "Canvas/Controls/Fire", false, 1, {false, false, true, false, 0}},
      {"press aim", "Canvas/Controls/Aim", true, 1, {false, false, true, true, 0}},
      {"hold aim", nullptr, true, 30, {false, false, true, true, 0}},
      {"release aim", "Canvas/Controls/Aim", false, 1, {false, false, true, false, 0}},
      {"press both", "Canvas/Controls/Fire", true, 0, {true, true, true, false, 0}},
      {"", "Canvas/Controls/Aim", true, 1, {true, true, true, true, 0}},
      {"release fire, aim held", "Canvas/Controls/Fire", false, 1, {false, false, true, true, 0}},
      {"release aim", "Canvas/Controls/Aim", false, 1, {false, false, true, false, 0}},
  };
  // Both start values differ from what the rows lead to, so a change shows. The first press must
  // clear the 7 shots but leave fireEmpty false; the first release sets fireEmpty, and it then
  // stays true even through the later press of fire.
  player->fireEmpty = false;
  player->shotsFired = 7;
  for (const Step_& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.path) {
      ASSERT_TRUE(s.press ? ui().Press(s.path) : ui().Release(s.path));
    }
    Step(s.holdFrames);
    // No frame has run since this press, so there is nothing to compare yet; the next row's
    // expectations cover both buttons.
    if (s.holdFrames == 0) continue;
    EXPECT_EQ(player->buttonFire, s.expect.buttonFire);
    EXPECT_EQ(player->holdingButtonFire, s.expect.holdingButtonFire);
    EXPECT_EQ(player->fireEmpty, s.expect.fireEmpty);
    EXPECT_EQ(player->holdingButtonAim, s.expect.holdingButtonAim);
    EXPECT_EQ(player->shotsFired, s.expect.shotsFired);
  }
  EXPECT_FALSE(hud.fire->pointerDown);
  EXPECT_FALSE(hud.aim->pointerDown);
}

TEST_F(TouchHudTest, AHeldFireButtonLetsGoWhenTheControlsAreHidden) {
  ASSERT_TRUE(ui().Press("Canvas/Controls/Fire"));
  Step();
  ASSERT_TRUE(player->holdingButtonFire);
  // No release is sent, so hiding the controls alone has to end the hold, with the same result as
  // lifting the finger: both fire requests off and fireEmpty set. Otherwise the character would go
  // on firing with no button on screen.
  controls->SetActive(false);  // death panel, boss fade
  Step();
  EXPECT_FALSE(player->buttonFire);
  EXPECT_FALSE(player->holdingButtonFire);
  EXPECT_TRUE(player->fireEmpty);
}

TEST_F(TouchHudTest, FixedButtonIsPressedWhileHeld) {
  auto* fb = scene->Find("Canvas/Controls/Reload")->AddComponent<FixedButton>();
  ASSERT_TRUE(ui().Press("Canvas/Controls/Reload"));
  // Twenty frames show that Pressed lasts as long as the hold and is not just a pulse on the first
  // frame.
  Step(20);
  EXPECT_TRUE(fb->Pressed);
  ASSERT_TRUE(ui().Release("Canvas/Controls/Reload"));
  Step();
  EXPECT_FALSE(fb->Pressed);
}

TEST_F(TouchHudTest, LookFieldFollowsItsOwnFingerWhileAnotherComesAndGoes) {
  const Vec2 at = Centre(hud.lookField);
  const Vec2 stick = Centre(hud.joystick) + Vec2(-150, -100);
  // The thumb on the stick comes first, so it is first in the touch list.
  input->TouchEvent(0, stick, TouchPhase::Began);
  Step();
  input->TouchEvent(5, at, TouchPhase::Began);
  Step();
  EXPECT_TRUE(hud.lookField->Pressed);
  EXPECT_EQ(player->TouchField, hud.lookField);
  // The landing itself is no movement: the first frame must not turn the view by the distance from
  // some earlier point.
  EXPECT_EQ(hud.lookField->TouchDist, Vec2(0));

  struct Move {
    Vec2 by;
    // The stick's finger lifts in the same frame as the third move. The field has to stay with
    // touch id 5, whatever its place in the list, or it would lose its finger here.
    bool liftStick;
  } moves[] = {{{30, -10}, false}, {{0, 0}, false}, {{-12, 25}, true}, {{4, 4}, false}};
  Vec2 finger = at;
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << m.by.x << "," << m.by.y);
    if (m.liftStick) input->TouchEvent(0, stick, TouchPhase::Ended);
    // Touches carry absolute positions while TouchDist is the change in one frame. After the third
    // move the finger is at (18, 15) from its start, yet the field must read (-12, 25).
    finger += m.by;
    input->TouchEvent(5, finger, TouchPhase::Moved);
    Step();
    EXPECT_NEAR(hud.lookField->TouchDist.x, m.by.x, 1e-3f);
    EXPECT_NEAR(hud.lookField->TouchDist.y, m.by.y, 1e-3f);
  }
  // A frame with no touch event: the last move of (4, 4) must not be reported again.
  Step();
  EXPECT_EQ(hud.lookField->TouchDist, Vec2(0)) << "a still finger looks nowhere";
  input->TouchEvent(5, finger, TouchPhase::Ended);
  Step(2);
  EXPECT_FALSE(hud.lookField->Pressed);
  EXPECT_EQ(hud.lookField->TouchDist, Vec2(0));
}

TEST_F(TouchHudTest, FloatingStickReadsTheThumbFromWhereItLanded) {
  // Lands off the centre on purpose: a stick measured from the centre of its area would read a
  // push before the thumb had moved.
  const Vec2 down = Centre(hud.joystick) + Vec2(40, 20);
  input->TouchEvent(2, down, TouchPhase::Began);
  Step();
  EXPECT_TRUE(hud.joystick->pressed());
  input->TouchEvent(2, down + Vec2(0, 150), TouchPhase::Moved);
  Step();
  EXPECT_NEAR(hud.joystick->Vertical(), 1.0f, 0.02f);  // a full push forward: a run on the stick
  EXPECT_NEAR(hud.joystick->Horizontal(), 0.0f, 0.02f);
  // Measured from the landing point, not from the last position: 150 pixels gave a full 1.0, so 75
  // to the side gives 0.5.
  input->TouchEvent(2, down + Vec2(75, 0), TouchPhase::Moved);
  Step();
  EXPECT_NEAR(hud.joystick->Horizontal(), 0.5f, 0.02f);
  input->TouchEvent(2, down + Vec2(75, 0), TouchPhase::Ended);
  Step();
  // The thumb lifts while still 75 pixels out, so the zero comes from the release and not from a
  // return to the landing point.
  EXPECT_EQ(hud.joystick->Direction(), Vec2(0));
}

}  // namespace
}  // namespace gh::test
