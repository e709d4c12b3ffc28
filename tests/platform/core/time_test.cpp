/*
 * Checks how game time drives sequences, physics steps and tweens, and the ease and curve
 * functions that shape a tween. The scene tests start something, advance it with Step, where 60
 * default frames make one second, and then read what callbacks left in locals or component fields.
 * The time scale is static state, so the order of SetTimeScale and Step decides which frames are
 * scaled. Frame counts are mostly chosen a little short of or past a deadline, so that rounding in
 * the summed frame times does not decide the result. The ease and curve checks call the functions
 * directly and need no scene.
 */
#include <cmath>
#include <string>
#include <vector>

#include "SceneTest.h"
#include "platform/core/Curve.h"
#include "platform/core/Sequence.h"
#include "platform/core/Tween.h"

namespace gh::test {
namespace {

// Runs one sequence for each kind of wait. Each sets its flag only after its co_await, so a test
// can tell from outside whether the wait has ended.
class Waiter : public Component {
 public:
  bool scaledDone = false, unscaledDone = false, untilDone = false, awaitDone = false;
  bool flag = false;
  int beforeFirstWait = 0;
  SequenceHandle a, b;
  // Scaled2 has to start before AwaitOther, which takes its handle. That handle stays in a, so a
  // test can ask whether the sequence is still running.
  void Run() {
    StartSequence(Scaled());
    StartSequence(Unscaled());
    StartSequence(UntilFlag());
    a = StartSequence(Scaled2());
    b = StartSequence(AwaitOther(a));
  }

 private:
  Sequence Scaled() {
    ++beforeFirstWait;
    co_await Wait(1.0f);
    scaledDone = true;
  }
  Sequence Scaled2() { co_await Wait(0.5f); }
  Sequence Unscaled() {
    ++beforeFirstWait;
    co_await WaitUnscaled(1.0f);
    unscaledDone = true;
  }
  Sequence UntilFlag() {
    // The condition reads flag through this each time it is tested, so setting the member from the
    // test is enough to end the wait.
    co_await Until([this] { return flag; });
    untilDone = true;
  }
  // The handle is taken by value: a coroutine copies its value parameters into its frame, while a
  // reference could dangle once the caller's argument is gone.
  Sequence AwaitOther(SequenceHandle other) {
    co_await Await(other);
    awaitDone = true;
  }
};

class TimeTest : public SceneTest {};

TEST_F(TimeTest, TimeScaleZeroFreezesScaledSequencesAndTweensButNotUnscaledOnes) {
  auto* w = scene->CreateObject("W")->AddComponent<Waiter>();
  w->Run();
  // Only Scaled and Unscaled count themselves, both ahead of their first co_await, hence 2 before
  // any frame has run.
  EXPECT_EQ(w->beforeFirstWait, 2) << "a started sequence runs until its first wait at once";
  float scaled = 0, unscaled = 0;
  scene->tweens().Float(0, 10, 1.0f, [&](float v) { scaled = v; }).SetEase(Ease::Linear);
  scene->tweens().Float(0, 10, 1.0f, [&](float v) { unscaled = v; }).SetEase(Ease::Linear).SetUnscaled();
  Time::SetTimeScale(0.0f);
  // Two seconds of unscaled time, twice what each wait and tween needs, so whatever is still
  // unfinished is frozen and not merely late.
  Step(120);
  EXPECT_FALSE(w->scaledDone);
  EXPECT_TRUE(w->unscaledDone);
  EXPECT_FLOAT_EQ(scaled, 0.0f);
  EXPECT_FLOAT_EQ(unscaled, 10.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_GT(Time::unscaledDeltaTime(), 0.0f);
  Time::SetTimeScale(1.0f);
  // About 1.17 s at normal speed, enough for the whole second the frozen ones still owe.
  Step(70);
  EXPECT_TRUE(w->scaledDone);
  EXPECT_NEAR(scaled, 10.0f, 1e-4f);
}

TEST_F(TimeTest, UntilAndAwaitResumeWhenTheirConditionHolds) {
  auto* w = scene->CreateObject("W")->AddComponent<Waiter>();
  w->Run();
  Step(10);
  EXPECT_FALSE(w->untilDone);
  w->flag = true;
  Step();
  EXPECT_TRUE(w->untilDone);
  // Only 11 frames, about 0.18 s, have passed, and the awaited sequence takes 0.5 s. The 30 that
  // follow bring it to about 0.68 s.
  EXPECT_FALSE(w->awaitDone);
  Step(30);
  EXPECT_FALSE(w->IsSequenceRunning(w->a));
  EXPECT_TRUE(w->awaitDone);
}

TEST_F(TimeTest, PhysicsStepsFollowScaledTime) {
  struct Fixed : Component {
    int n = 0;
    void OnFixedUpdate() override {
      ++n;
      // During a fixed update deltaTime reads as the fixed step and not the frame's length, at
      // half speed too.
      EXPECT_FLOAT_EQ(Time::deltaTime(), 0.02f);
    }
  };
  auto* f = scene->CreateObject("F")->AddComponent<Fixed>();
  Step(60);  // one second
  // One second holds 1 / 0.02 = 50 steps, and half speed gives 25. The tolerance of 1 allows for a
  // part of a step still waiting in the accumulator.
  EXPECT_NEAR(f->n, 50, 1);
  Time::SetTimeScale(0.5f);
  f->n = 0;
  Step(60);
  EXPECT_NEAR(f->n, 25, 1);
  Time::SetTimeScale(0.0f);
  f->n = 0;
  Step(60);
  EXPECT_EQ(f->n, 0);
}

TEST_F(TimeTest, TimeScaleStaysWithinZeroToAHundred) {
  const float nan = std::nanf("");
  const struct {
    float set, expect;
  } cases[] = {{0.5f, 0.5f}, {100.0f, 100.0f}, {1e38f, 100.0f}, {INFINITY, 100.0f}, {-1.0f, 0.0f}, {nan, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    // 0.25 is the expected result of none of the other rows, so a call that was ignored cannot
    // pass for one that clamped.
    Time::SetTimeScale(0.25f);
    Time::SetTimeScale(c.set);
    EXPECT_EQ(Time::timeScale(), std::isnan(c.set) ? 0.25f : c.expect) << "NaN leaves the scale as it was";
  }
}

TEST_F(TimeTest, OneFrameRunsAtMostAThirdOfASecondOfPhysicsSteps) {
  struct Fixed : Component {
    int n = 0;
    void OnFixedUpdate() override { ++n; }
  };
  auto* f = scene->CreateObject("F")->AddComponent<Fixed>();
  Time::SetTimeScale(100.0f);
  // A third of a second holds 16.67 steps of 0.02 s, and the cast cuts that to 16.
  const int cap = static_cast<int>(Time::maximumDeltaTime() / Time::kFixedStep);
  ASSERT_EQ(cap, 16);
  // Repeated so that a backlog carried from one frame into the next would show.
  for (int frame = 0; frame < 3; ++frame) {
    f->n = 0;
    Step(1, 1.0f / 3.0f);  // 33 s of game time owed
    EXPECT_EQ(f->n, cap) << "frame " << frame;
    EXPECT_LT(Time::Driver::fixedAccumulator(), Time::kFixedStep) << "what was owed beyond the cap is dropped";
  }
  // A short frame right after owes only its own time.
  Time::SetTimeScale(1.0f);
  f->n = 0;
  Step(1, 0.05f);
  // 0.05 s is 2.5 steps. With a leftover of less than one step the total stays under 0.07 s, so 3
  // is the most that can run.
  EXPECT_LE(f->n, 3);
}

class TweenTest : public SceneTest {};

TEST_F(TweenTest, CompleteJumpsToTheEndAndFiresCompletionKillDoesNot) {
  float v = 0;
  int completed = 0;
  Tween t = scene->tweens().Float(2, 8, 5.0f, [&](float x) { v = x; }).OnComplete([&] { ++completed; });
  // Five frames are about 0.08 s of a 5 s tween, so the 8 read below can only come from
  // Complete().
  Step(5);
  t.Complete();
  EXPECT_FLOAT_EQ(v, 8.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(t.IsActive());
  t.Complete();  // a finished tween's handle does nothing
  EXPECT_EQ(completed, 1);

  int killedCompletions = 0;
  Tween k = scene->tweens().Float(0, 1, 1.0f, [](float) {}).OnComplete([&] { ++killedCompletions; });
  k.Kill();
  Step(100);
  EXPECT_EQ(killedCompletions, 0);
}

TEST_F(TweenTest, TargetsCompleteOrKillEveryTweenOfAnObject) {
  int a = 0, b = 0, other = 0;
  // Only the addresses serve, as tags to group tweens by; the values are never read.
  int target, otherTarget;
  scene->tweens().DelayedCall(3, [&] { ++a; }).SetTarget(&target);
  scene->tweens().Float(0, 1, 3, [](float) {}).SetTarget(&target).OnComplete([&] { ++b; });
  scene->tweens().DelayedCall(3, [&] { ++other; }).SetTarget(&otherTarget);
  // Completing a delayed call runs its callback early, so both a and b go up, and the return value
  // is the number of tweens finished.
  EXPECT_EQ(scene->tweens().Complete(&target), 2);
  EXPECT_EQ(a + b, 2);
  EXPECT_EQ(scene->tweens().Kill(&otherTarget), 1);
  // Well past the 3 s delay, so a call that had survived the kill would have fired.
  Step(400);
  EXPECT_EQ(other, 0);
}

TEST_F(TweenTest, DelayChainAndLoopsKeepTheirTimes) {
  std::vector<std::string> order;
  float x = 0, y = 0;
  TweenChain c = scene->tweens().Chain();
  // Join starts y together with x, not after it. So y ends at 0.25 s and x at 0.5 s, the interval
  // lasts until 1.0 s, and then the callback runs, followed by the chain's own completion.
  c.Append(scene->tweens().Float(0, 1, 0.5f, [&](float v) { x = v; }).OnComplete([&] { order.push_back("x"); }))
      .Join(scene->tweens().Float(0, 1, 0.25f, [&](float v) { y = v; }).OnComplete([&] { order.push_back("y"); }))
      .AppendInterval(0.5f)
      .AppendCallback([&] { order.push_back("cb"); });
  c.tween().OnComplete([&] { order.push_back("chain"); });
  Step(20);  // 0.33 s
  EXPECT_EQ(order, (std::vector<std::string>{"y"}));
  EXPECT_FLOAT_EQ(y, 1.0f);
  EXPECT_GT(x, 0.0f);
  Step(30);  // 0.83 s
  EXPECT_EQ(order, (std::vector<std::string>{"y", "x"}));
  Step(20);  // 1.17 s
  EXPECT_EQ(order, (std::vector<std::string>{"y", "x", "cb", "chain"}));

  int fired = 0;
  scene->tweens().DelayedCall(0.5f, [&] { ++fired; });
  // 29 frames are 0.483 s and 31 are 0.517 s, which leaves out frame 30, where rounding could tip
  // the result either way.
  Step(29);
  EXPECT_EQ(fired, 0);
  Step(2);
  EXPECT_EQ(fired, 1);

  float yo = 0;
  int loopsDone = 0;
  // Two loops of 0.5 s, up and then back. At 0.75 s the second is half done and reads 0.5; at the
  // end the value is 0, where it began, and completion fires once for both loops.
  scene->tweens().Float(0, 1, 0.5f, [&](float v) { yo = v; }).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo)
      .OnComplete([&] { ++loopsDone; });
  Step(45);  // 0.75 s: on the way back
  EXPECT_NEAR(yo, 0.5f, 0.05f);
  Step(20);
  EXPECT_EQ(loopsDone, 1);
  EXPECT_FLOAT_EQ(yo, 0.0f);
}

TEST_F(TweenTest, QuaternionTweensTakeTheShortWay) {
  // Through 180 the two are 20 degrees apart, the other way round 340. The check takes the
  // absolute value of the dot product because q and -q are the same rotation.
  Quat from = Q::Euler(0, 170, 0), to = Q::Euler(0, -170, 0);
  Quat mid;
  Tween t = scene->tweens().Rotation(from, to, 1.0f, [&](Quat q) { mid = q; }).SetEase(Ease::Linear);
  Step(30);
  // Halfway the short way is 180 degrees, not 0.
  EXPECT_NEAR(std::fabs(glm::dot(mid, Q::Euler(0, 180, 0))), 1.0f, 1e-3f);
  t.Kill();
}

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
  // Walks the enum by number, so an ease placed after InOutBounce would not be covered.
  for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
    SCOPED_TRACE(e);
    EXPECT_NEAR(EaseValue(static_cast<Ease>(e), 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(EaseValue(static_cast<Ease>(e), 1.0f), 1.0f, 1e-6f);
  }
}

TEST(EaseTest, PlainEasesRiseMonotonically) {
  const Ease monotonic[] = {Ease::Linear,    Ease::InSine,    Ease::OutSine,   Ease::InOutSine, Ease::InQuad,
                            Ease::OutQuad,   Ease::InOutQuad, Ease::InCubic,   Ease::OutCubic,  Ease::InOutCubic,
                            Ease::InQuart,   Ease::OutQuart,  Ease::InOutQuart, Ease::InQuint,  Ease::OutQuint,
                            Ease::InOutQuint, Ease::InExpo,   Ease::OutExpo,   Ease::InOutExpo, Ease::InCirc,
                            Ease::OutCirc,   Ease::InOutCirc};
  for (Ease e : monotonic) {
    float prev = -1e-6f;
    for (int i = 0; i <= 200; ++i) {
      float v = EaseValue(e, static_cast<float>(i) / 200.0f);
      // The small slack lets rounding on flat stretches pass, while a real drop between samples
      // 0.005 apart fails.
      ASSERT_GE(v, prev - 1e-6f) << "ease " << static_cast<int>(e) << " at step " << i;
      prev = v;
    }
  }
  EXPECT_GT(EaseValue(Ease::OutBack, 0.7f), 1.0f) << "back overshoots";
  EXPECT_EQ(EaseValue(Ease::Default, 0.3f), EaseValue(Ease::OutQuad, 0.3f));
}

TEST(CurveTest, EvaluatesToKeyValuesAtKeysAndClampsOutside) {
  // A key holds time, value, arriving tangent and leaving tangent. At 0.1 the first segment, 0.5
  // long, is a fifth done: 0.896 * 1 + 0.128 * 0.5 * 2 + 0.104 * 3 - 0.032 * 0.5 * -1 = 1.352.
  AnimationCurve c{{0.0f, 1.0f, 0.0f, 2.0f}, {0.5f, 3.0f, -1.0f, 4.0f}, {1.0f, 0.0f, 0.0f, 0.0f}};
  for (const Keyframe& k : c.keys()) EXPECT_FLOAT_EQ(c.Evaluate(k.time), k.value);
  EXPECT_FLOAT_EQ(c.Evaluate(-3.0f), 1.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(7.0f), 0.0f);
  AnimationCurve lin = AnimationCurve::Linear(0, 0, 2, 10);
  EXPECT_NEAR(lin.Evaluate(0.5f), 2.5f, 1e-5f);
  EXPECT_NEAR(lin.Evaluate(1.0f), 5.0f, 1e-5f);
  // Between keys: cubic Hermite with the tangents scaled by the segment's length (worked by hand).
  EXPECT_NEAR(c.Evaluate(0.1f), 1.352f, 1e-4f);
}

TEST_F(TweenTest, CurveDrivesATween) {
  // As an ease this curve peaks halfway and returns to 0. The tween reaches 10 at 0.5 s and
  // finishes back at its start value, not at its end value.
  AnimationCurve bump{{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}};
  float v = -1;
  scene->tweens().Float(0, 10, 1.0f, [&](float x) { v = x; }).SetEase(&bump);
  Step(30);
  EXPECT_NEAR(v, 10.0f, 0.5f);
  Step(31);
  EXPECT_NEAR(v, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace gh::test
