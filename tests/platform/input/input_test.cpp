/*
 * Checks that device events fed into the Input service come out correctly through its static
 * queries, frame by frame. Events go in between frames, directly, from a polled backend or from a
 * timed script, and the next Engine::Frame turns them into held states, edges, smoothed axes,
 * deltas and touches. Edges, mouse deltas and the wheel last a single frame, while positions and
 * held keys stay. So the tests keep to one order: feed, run a frame, then read. The queries find
 * their service through the engine, which is why the fixture registers a new Input for each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/InputScript.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"

namespace gh {
namespace {

// At 60 frames a second a key axis moves 3 / 60 = 0.05 per frame, the figure the ramp checks are
// built on.
constexpr float kDt = 1.0f / 60.0f;

// An input script that leaves the engine's service list when the test ends.
struct ScopedScript : InputScript {
  // A script is a local of the test body and dies before TearDown runs, so it must leave the list
  // here or the engine would keep a pointer to a dead object.
  ~ScopedScript() override { Engine::RemoveService(this); }
};

class InputTest : public ::testing::Test {
 protected:
  // Engine, scene and cursor are static state that outlives a test, so they are reset before the
  // new Input is registered.
  void SetUp() override {
    Engine::Reset();
    SceneManager::LoadNow(-1);
    Cursor::Reset();
    input = std::make_unique<Input>();
    Engine::AddService(input.get());
  }
  void TearDown() override {
    input.reset();
    Engine::Reset();
  }
  void Frame() { Engine::Frame(kDt); }
  std::unique_ptr<Input> input;
};

struct KeyState {
  bool held, down, up;
};

void ExpectKey(const char* name, KeyState want, const char* when) {
  EXPECT_EQ(Input::GetKey(name), want.held) << name << " held " << when;
  EXPECT_EQ(Input::GetKeyDown(name), want.down) << name << " down " << when;
  EXPECT_EQ(Input::GetKeyUp(name), want.up) << name << " up " << when;
}

TEST_F(InputTest, KeyEdgesAcrossFrames) {
  // Each row: events fed before the frame, then what the frame reads.
  struct Row {
    // Names are fed in both "W" and "w", so the rows also show that case makes no difference to
    // which key is meant.
    std::vector<std::pair<const char*, bool>> events;
    KeyState w;
  };
  const std::vector<Row> rows = {
      {{}, {false, false, false}},
      {{{"w", true}}, {true, true, false}},
      {{}, {true, false, false}},
      {{{"w", false}}, {false, false, true}},
      {{}, {false, false, false}},
      // pressed and released within one frame: both edges, and held for that frame
      {{{"W", true}, {"w", false}}, {true, true, true}},
      {{}, {false, false, false}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Events only queue up here; the held and edge states below are read after the frame that
    // takes them in.
    for (auto& [k, d] : rows[i].events) ASSERT_TRUE(input->KeyByName(k, d));
    Frame();
    ExpectKey("w", rows[i].w, ("in frame " + std::to_string(i)).c_str());
    ExpectKey("s", {false, false, false}, "never touched");
  }
}

TEST_F(InputTest, MouseButtonsAreKeysToo) {
  // Button 1 also answers to the key name "mouse 1", so one event serves both kinds of query.
  input->MouseButton(1, true);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetKey("mouse 1"));
  EXPECT_FALSE(Input::GetMouseButton(0));
  input->MouseButton(1, false);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_FALSE(Input::GetMouseButton(1));
  EXPECT_FALSE(Input::GetMouseButton(7));  // outside the range: false, no crash
}

TEST_F(InputTest, KeyNamesAndUnknownNames) {
  for (const char* n : {"w", "space", "left shift", "escape", "r", "g", "1", "mouse 0", "page up", "[5]", "f12"}) {
    int c = Input::KeyCode(n);
    ASSERT_GE(c, 0) << n;
    // Each listed name must be the one KeyName gives back, so an alias such as "enter" would not
    // fit in this list.
    EXPECT_EQ(Input::KeyName(c), n);
  }
  EXPECT_EQ(Input::KeyCode("Left Shift"), Input::KeyCode("left shift"));
  // Two names for one code.
  EXPECT_EQ(Input::KeyCode("enter"), Input::KeyCode("return"));
  EXPECT_EQ(Input::KeyCode("no such key"), -1);
  EXPECT_EQ(Input::KeyCode(""), -1);
  // An unknown name is refused through the return value, so a caller can tell that nothing was
  // fed.
  EXPECT_FALSE(input->KeyByName("bogus", true));

  // The capture opens before the first query for this name, which appears nowhere else in the
  // file. Two queries then give one warning, so the name is remembered across GetKey and
  // GetKeyDown.
  Log::Capture cap;
  Frame();
  EXPECT_FALSE(Input::GetKey("unknown-key-1"));
  EXPECT_FALSE(Input::GetKeyDown("unknown-key-1"));
  EXPECT_EQ(cap.Count(LogLevel::Warning), 1u) << "one warning per unknown name";
}

// Expected smoothed value after each frame, worked out from 3/s at 1/60 s per frame (0.05 a frame).
TEST_F(InputTest, SmoothedAxisRampsUpFallsBackAndSnapsOnReversal) {
  input->KeyByName("d", true);
  // Full deflection comes at frame 20 (20 * 0.05), and the last five frames check that it stops at
  // 1. The raw axis has no ramp and reads 1 from the first frame.
  for (int i = 1; i <= 25; ++i) {
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), std::min(1.0f, 0.05f * i), 1e-4f) << "ramp frame " << i;
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  }
  input->KeyByName("d", false);
  Frame();
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.95f, 1e-4f);
  // The fall from 0.95 takes 19 frames. The rest would show an overshoot below 0 or a jitter
  // around it.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f) << "gravity brings it back to exactly 0";
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);

  // Reversal: full right, then left pressed: through zero at once, then the ramp the other way.
  input->KeyByName("right", true);
  for (int i = 0; i < 25; ++i) Frame();
  ASSERT_NEAR(Input::GetAxis("Horizontal"), 1.0f, 1e-6f);
  input->KeyByName("right", false);
  input->KeyByName("a", true);
  Frame();
  // The snap to zero and the first step to the left happen in the same frame, so the value is
  // already -0.05 and not 0.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.05f, 1e-4f);
  Frame();
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.10f, 1e-4f);

  // Both directions held cancel out: gravity toward 0.
  input->KeyByName("d", true);
  // With a and d both held the raw value is 0, so the axis falls back by one step, from -0.10 to
  // -0.05.
  Frame();
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.05f, 1e-4f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);

  // Vertical reads w/s and the arrows the same way; it never moved.
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
  input->KeyByName("up", true);
  Frame();
  EXPECT_NEAR(Input::GetAxis("Vertical"), 0.05f, 1e-4f);
}

TEST_F(InputTest, SmoothingAdvancesEvenInFramesNobodyReads) {
  input->KeyByName("w", true);
  for (int i = 0; i < 10; ++i) Frame();
  // Ten frames of 0.05. Had the ramp moved only when read, this first read would find far less.
  EXPECT_NEAR(Input::GetAxis("Vertical"), 0.5f, 1e-4f);
}

TEST_F(InputTest, MouseAxesWheelAndPosition) {
  input->MouseMoveTo(Vec2(100, 200));
  // Takes in the jump to (100, 200) so that it does not count towards the delta measured next.
  Frame();
  input->MouseMoveBy(Vec2(5, -2));
  input->MouseMoveBy(Vec2(5, 0));
  input->Wheel(Vec2(0, 1));
  Frame();
  // Moves within a frame add up to (10, -2), and the mouse axes scale pixels by 0.1, giving 1.0
  // and -0.2. The wheel axis scales its one notch the same way, while mouseScrollDelta and
  // mouseDelta stay unscaled.
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse X"), 1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -0.2f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.1f);
  EXPECT_EQ(Input::mouseScrollDelta(), Vec2(0, 1));
  EXPECT_EQ(Input::mousePosition(), Vec2(110, 198));
  EXPECT_EQ(Input::mouseDelta(), Vec2(10, -2));
  Frame();
  EXPECT_EQ(Input::GetAxisRaw("Mouse X"), 0.0f) << "deltas last one frame";
  EXPECT_EQ(Input::mouseScrollDelta(), Vec2(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(110, 198));
}

TEST_F(InputTest, JoystickAxesByNameAndTheLargerOfStickAndKeys) {
  // Horizontal is driven by keys as well, so feeding it here sets up the contest between stick and
  // keys further down.
  input->Axis("Horizontal", 0.5f);
  input->Axis("Fire Trigger", 3.0f);
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f) << "sticks are not smoothed";
  EXPECT_FLOAT_EQ(Input::GetAxis("Fire Trigger"), 1.0f) << "clamped to -1..1";
  // An axis name that was never fed reads as 0.
  EXPECT_EQ(Input::GetAxis("Never Fed"), 0.0f);
  input->KeyByName("a", true);
  for (int i = 0; i < 20; ++i) Frame();
  // After 20 frames the key ramp is at -1 while the stick was last fed 0.5. The value further from
  // zero wins; the two are not added, which would give -0.5.
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
}

TEST_F(InputTest, TouchPhasesAcrossFrames) {
  input->TouchEvent(7, Vec2(10, 10), TouchPhase::Began);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
  Frame();
  // No event came for the finger in this frame, so a touch that is still down turns from Began to
  // Stationary.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  input->TouchEvent(7, Vec2(15, 30), TouchPhase::Moved);
  input->TouchEvent(3, Vec2(500, 40), TouchPhase::Began);
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // The delta is the move since the last position: (15, 30) - (10, 10).
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(5, 20));
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(15, 30));
  // Touches are listed in the order they began, not by finger id, so 3 comes after 7.
  EXPECT_EQ(Input::GetTouch(1).fingerId, 3);
  // NaN in a coordinate stands for "no position given".
  const float keep = std::nanf("");
  input->TouchEvent(7, Vec2(keep, keep), TouchPhase::Ended);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(15, 30)) << "an end without a position keeps it";
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
  Frame();
  // An ended touch can be read for one frame and is then dropped. Indices shift when that happens,
  // so finger 3 is now at 0, and code that follows a finger must go by fingerId.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  EXPECT_EQ(Input::GetTouch(5).fingerId, 0) << "outside the range: a default touch";

  // A touch that begins and ends within one frame is seen as Began, then Ended.
  input->TouchEvent(9, Vec2(1, 1), TouchPhase::Began);
  input->TouchEvent(9, Vec2(1, 1), TouchPhase::Canceled);
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  // A touch shows one phase per frame, so the end is held back until the next frame; otherwise the
  // beginning would never be seen. Index 1 is the new touch, as finger 3 is still down.
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  Frame();
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
  Frame();
  // Finger 9 is gone after its one Canceled frame, and finger 3 remains.
  EXPECT_EQ(Input::touchCount(), 1);
  // Moves and ends for ids nobody holds change nothing.
  input->TouchEvent(42, Vec2(1, 1), TouchPhase::Moved);
  Frame();
  EXPECT_EQ(Input::touchCount(), 1);
}

// Stands in for a real device: it presses space on its second poll and records each cursor report
// it is given.
struct FakeDevice : InputBackend {
  int polls = 0;
  std::vector<std::pair<CursorLockMode, bool>> cursor;
  void Poll(InputEvents& e) override {
    // The second poll and not the first, so the test sees a frame without the key and then one
    // with it.
    if (++polls == 2) e.Key(Input::KeyCode("space"), true);
  }
  void OnCursorChanged(CursorLockMode lock, bool visible) override { cursor.emplace_back(lock, visible); }
};

TEST_F(InputTest, BackendIsPolledEachFrameAndToldAboutTheCursor) {
  FakeDevice dev;
  input->AddBackend(&dev);
  Frame();
  EXPECT_FALSE(Input::GetKey("space"));
  Frame();
  EXPECT_TRUE(Input::GetKeyDown("space")) << "events polled at the start of a frame count in that frame";
  EXPECT_EQ(dev.polls, 2);

  EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
  EXPECT_TRUE(Cursor::visible());
  Cursor::SetLockState(CursorLockMode::Locked);
  Cursor::SetVisible(false);
  Cursor::SetVisible(false);  // no change, no report
  // Three calls, two reports. The count also shows that neither AddBackend nor the two frames sent
  // one.
  ASSERT_EQ(dev.cursor.size(), 2u);
  // Each report carries the full state, so hiding the cursor repeats the lock mode set before.
  EXPECT_EQ(dev.cursor[1], std::make_pair(CursorLockMode::Locked, false));
  EXPECT_FALSE(Input::isMobilePlatform());
  // dev is destroyed when the body ends, while input lives until TearDown, so it has to be taken
  // out first.
  input->RemoveBackend(&dev);
}

// Script events arrive in the frame whose unscaled time reaches them, whichever of the two
// services runs first.
class InputScriptTest : public InputTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InputScriptTest, EventsArriveAtTheirTimes) {
  ScopedScript script;
  // SetUp has already registered input. Taking it out and adding it after the script puts the
  // script first; otherwise input stays ahead.
  if (GetParam()) {
    Engine::RemoveService(input.get());
    Engine::AddService(&script);
    Engine::AddService(input.get());
  } else {
    Engine::AddService(&script);
  }
  std::string err;
  ASSERT_TRUE(script.LoadText(R"({"t":0.5,"key":"W","down":true}
{"t":0.5,"mouse":{"x":300,"y":100}}
{"t":0.5,"button":0,"down":true}
{"t":1.0,"mouse":{"dx":20,"dy":10}}
{"t":1.0,"wheel":-1}
{"t":1.0,"touch":{"id":2,"x":40,"y":50,"phase":"began"}}
{"t":1.0,"axis":"Vertical","value":-0.5}
{"t":1.5,"key":"w","down":false}
{"t":1.5,"touch":{"id":2,"phase":"ended"}}
)",
                              &err))
      << err;
  int frame = 0;
  // Counts frames from the start of the test and not from the last call, so runTo(60) after
  // runTo(30) runs 30 more.
  auto runTo = [&](int n) {
    while (frame < n) {
      Engine::Frame(kDt);
      ++frame;
    }
  };
  // 29 / 60 is 0.483 s, one frame short of the first events.
  runTo(29);
  EXPECT_FALSE(Input::GetKey("w"));
  runTo(30);  // t = 0.5
  EXPECT_TRUE(Input::GetKeyDown("w"));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(300, 100));
  runTo(60);  // t = 1.0
  EXPECT_TRUE(Input::GetKey("w"));
  EXPECT_FALSE(Input::GetKeyDown("w"));
  // The script's dx of 20 and dy of 10 go through the same 0.1 scale as device moves.
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse X"), 2.0f);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse Y"), 1.0f);
  // A relative move adds to the position set at 0.5 s: (300 + 20, 100 + 10).
  EXPECT_EQ(Input::mousePosition(), Vec2(320, 110));
  EXPECT_EQ(Input::mouseScrollDelta(), Vec2(0, -1));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(40, 50));
  // The ramp reaches 1 after 20 of those 30 frames, which beats the 0.5 size of the scripted -0.5.
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f) << "w held for 0.5 s outweighs the stick";
  runTo(90);  // t = 1.5
  EXPECT_TRUE(Input::GetKeyUp("w"));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(script.finished());
}

// Runs the test once with false and once with true, one for each service order.
INSTANTIATE_TEST_SUITE_P(BothServiceOrders, InputScriptTest, ::testing::Bool());

TEST_F(InputTest, MalformedScriptEventsWarnAndChangeNothing) {
  ScopedScript script;
  Engine::AddService(&script);
  std::string err;
  // Each line is valid JSON, so loading succeeds; what is wrong with an event comes out when it is
  // due. All are due at 0 and so fall into the first frame.
  ASSERT_TRUE(script.LoadText(R"({"t":0,"key":"w"}
{"t":0,"key":"nope","down":true}
{"t":0,"key":5,"down":true}
{"t":0,"button":9,"down":true}
{"t":0,"mouse":5}
{"t":0,"mouse":{"x":5}}
{"t":0,"wheel":"up"}
{"t":0,"touch":{"id":1,"x":1,"y":1,"phase":"hover"}}
{"t":0,"touch":{"x":1}}
{"t":0,"axis":"Horizontal"}
)",
                              &err))
      << err;
  // Opened after loading, so the count covers only that frame: ten events, ten warnings, which
  // also shows that one bad event does not stop the ones after it.
  Log::Capture cap;
  Engine::Frame(kDt);
  EXPECT_EQ(cap.Count(LogLevel::Warning), 10u);
  EXPECT_FALSE(Input::GetKey("w"));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(0));
  EXPECT_EQ(Input::mouseScrollDelta(), Vec2(0));
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
}

// Uses no fixture, so no Input is registered. The static queries have to cope with a null service
// and answer as if nothing were pressed, moved or touched.
TEST(InputWithoutService, QueriesReadNeutral) {
  Engine::Reset();
  ASSERT_EQ(Engine::services().input(), nullptr);
  EXPECT_FALSE(Input::GetKey("w"));
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::mousePosition(), Vec2(0));
}

}  // namespace
}  // namespace gh
