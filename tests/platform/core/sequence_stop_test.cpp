// Sequences stopped while they are running: from a sequence they started, by deactivation, by
// the owner stopping all of them. A running coroutine's frame must never be destroyed under it.
#include <string>
#include <vector>

#include "SceneTest.h"
#include "platform/core/Sequence.h"

namespace gh::test {
namespace {

std::vector<std::string> g_events;

// Lives in the outer sequence's frame; holds heap memory so the sanitizer sees a use after the
// frame is gone even though the frame itself comes from a recycling pool.
struct FrameLocal {
  std::vector<int> data = std::vector<int>(16, 7);
  ~FrameLocal() { g_events.push_back("outer-local-destroyed"); }
};

enum class StopHow { StopOuter, StopAllOfOwner, DeactivateObject, DisableAndStopAll };

class Nested : public Component {
 public:
  StopHow how = StopHow::StopOuter;
  SequenceHandle outer, middle;
  int outerTicks = 0;

  Sequence Outer() {
    co_await NextFrame();  // so that its handle is known to the sequences it starts
    FrameLocal local;
    g_events.push_back("outer-begin");
    middle = StartSequence(Middle());
    // Control is back here after the stop: the frame and its locals must still be alive.
    g_events.push_back("outer-after-middle:" + std::to_string(local.data[15]));
    co_await NextFrame();
    ++outerTicks;
    g_events.push_back("outer-resumed");
  }
  Sequence Middle() {
    g_events.push_back("middle-begin");
    StartSequence(Inner());
    g_events.push_back("middle-after-inner");
    co_await NextFrame();
    g_events.push_back("middle-resumed");
  }
  Sequence Inner() {
    g_events.push_back("inner-begin");
    switch (how) {
      case StopHow::StopOuter: StopSequence(outer); break;
      case StopHow::StopAllOfOwner: StopAllSequences(); break;
      case StopHow::DeactivateObject: object()->SetActive(false); break;
      case StopHow::DisableAndStopAll:
        SetEnabled(false);
        StopAllSequences();
        break;
    }
    g_events.push_back("inner-stopped-others");
    co_await NextFrame();
    g_events.push_back("inner-resumed");
  }
};

class SequenceStopTest : public SceneTest {};

TEST_F(SequenceStopTest, StopFromAnInnerSequenceTakesEffectWhenControlReturns) {
  struct Case {
    StopHow how;
    bool middleSurvives;  // only StopOuter leaves the others running
  };
  const Case cases[] = {
      {StopHow::StopOuter, true},
      {StopHow::StopAllOfOwner, false},
      {StopHow::DeactivateObject, false},
      {StopHow::DisableAndStopAll, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.how));
    g_events.clear();
    auto* c = scene->CreateObject("Boss")->AddComponent<Nested>();
    c->how = k.how;
    c->outer = c->StartSequence(c->Outer());
    ASSERT_TRUE(c->outer);
    Step();
    // The stop of a running sequence is seen at once by queries...
    EXPECT_FALSE(c->IsSequenceRunning(c->outer));
    EXPECT_EQ(c->IsSequenceRunning(c->middle), k.middleSurvives);
    // ...and the frame ended only after it ran on to its next wait.
    const std::vector<std::string> started = {"outer-begin",        "middle-begin",         "inner-begin",
                                              "inner-stopped-others", "middle-after-inner", "outer-after-middle:7",
                                              "outer-local-destroyed"};
    EXPECT_EQ(g_events, started);
    g_events.clear();
    Step(2);
    EXPECT_EQ(c->outerTicks, 0) << "a stopped sequence never resumes";
    EXPECT_EQ(scene->sequences().runningCount(), 0u);
    std::vector<std::string> later;
    if (k.middleSurvives) later = {"middle-resumed", "inner-resumed"};
    EXPECT_EQ(g_events, later);
    Destroy(c->object());
    Step();
  }
}

// The boss's pattern: one of its sequences ends every sequence it has, itself included, and the
// next frame starts a fresh one.
class Phases : public Component {
 public:
  int begun = 0, resumedAfterStop = 0;
  std::vector<SequenceHandle> handles;
  Sequence Idle() {
    for (;;) co_await NextFrame();
  }
  Sequence Switch() {
    FrameLocal local;
    co_await NextFrame();
    ++begun;
    StopAllSequences();
    (void)local.data[0];
    co_await NextFrame();
    ++resumedAfterStop;
  }
};

TEST_F(SequenceStopTest, ASequenceMayStopAllOfItsOwnersSequencesFromTheResumePass) {
  auto* p = scene->CreateObject("Boss")->AddComponent<Phases>();
  for (int i = 0; i < 3; ++i) p->handles.push_back(p->StartSequence(p->Idle()));
  p->handles.push_back(p->StartSequence(p->Switch()));
  for (int i = 0; i < 3; ++i) p->handles.push_back(p->StartSequence(p->Idle()));
  g_events.clear();
  Step();
  EXPECT_EQ(p->begun, 1);
  for (SequenceHandle h : p->handles) EXPECT_FALSE(p->IsSequenceRunning(h));
  EXPECT_EQ(g_events, std::vector<std::string>{"outer-local-destroyed"});
  EXPECT_EQ(scene->sequences().runningCount(), 0u);
  Step(2);
  EXPECT_EQ(p->resumedAfterStop, 0);
  // A new sequence started afterwards runs as usual.
  SequenceHandle fresh = p->StartSequence(p->Idle());
  Step();
  EXPECT_TRUE(p->IsSequenceRunning(fresh));
}

class Ticker : public Component {
 public:
  int ran = 0;
  Sequence Tick() {
    FrameLocal local;
    for (;;) {
      ++ran;
      co_await NextFrame();
    }
  }
};

TEST_F(SequenceStopTest, StartingOnAnInactiveOwnerIsRefused) {
  enum class Off { ObjectNeverActive, ObjectDeactivated, AncestorInactive, ComponentDisabled };
  for (Off how : {Off::ObjectNeverActive, Off::ObjectDeactivated, Off::AncestorInactive, Off::ComponentDisabled}) {
    SCOPED_TRACE(static_cast<int>(how));
    SceneObject* parent = scene->CreateObject("Parent");
    SceneObject* o = scene->CreateObject("Pooled", parent);
    if (how == Off::ObjectNeverActive) o->SetActive(false);
    auto* t = o->AddComponent<Ticker>();
    if (how == Off::ObjectDeactivated) o->SetActive(false);
    if (how == Off::AncestorInactive) parent->SetActive(false);
    if (how == Off::ComponentDisabled) t->SetEnabled(false);
    g_events.clear();
    SequenceHandle h = t->StartSequence(t->Tick());
    EXPECT_FALSE(h);
    EXPECT_FALSE(t->IsSequenceRunning(h));
    EXPECT_EQ(t->ran, 0) << "a refused sequence does not run to its first wait";
    o->SetActive(true);
    parent->SetActive(true);
    t->SetEnabled(true);
    Step(3);
    EXPECT_EQ(t->ran, 0);
    EXPECT_EQ(scene->sequences().runningCount(), 0u);
    // Once active it starts as usual.
    EXPECT_TRUE(t->StartSequence(t->Tick()));
    EXPECT_EQ(t->ran, 1);
    Destroy(parent);
    Step();
  }
}

}  // namespace
}  // namespace gh::test
