/*
 * Checks when hooks run by letting a component, its sequence, its tween and a scene service append
 * words to one shared log, which is then compared with a literal list. Because all of them write
 * to the same log, it shows how their calls interleave within a frame and not just that they
 * happened. The log outlives each test, so a test clears it before the part it measures. The later
 * tests use counters and direct lookups instead, to cover sequences across deactivation,
 * singletons and searches through the object tree.
 */
#include <string>
#include <vector>

#include "SceneTest.h"
#include "platform/core/SceneInternal.h"
#include "platform/core/Sequence.h"
#include "platform/core/Singleton.h"
#include "platform/core/Tween.h"

namespace gh::test {
namespace {

std::vector<std::string> g_log;

class Recorder : public Component {
 public:
  void OnCreate() override { g_log.push_back("create"); }
  void OnEnable() override { g_log.push_back("enable"); }
  void OnStart() override {
    g_log.push_back("start");
    StartSequence(EveryFrame());
    // Ten seconds is far longer than the 0.09 seconds the order test plays in all, so the tween is
    // still running in every frame that is compared.
    scene().tweens().Float(0, 1, 10.0f, [](float) { g_log.push_back("tween"); });
  }
  void OnFixedUpdate() override { g_log.push_back("fixed"); }
  void OnUpdate() override { g_log.push_back("update"); }
  void OnLateUpdate() override { g_log.push_back("late"); }
  void OnDisable() override { g_log.push_back("disable"); }
  void OnDestroy() override { g_log.push_back("destroy"); }

 private:
  Sequence EveryFrame() {
    // This part runs inside StartSequence, so "seq-begin" lands right after "start". The loop
    // waits before it logs, so the first "seq" appears only in the second frame, after "update".
    g_log.push_back("seq-begin");
    for (;;) {
      co_await NextFrame();
      g_log.push_back("seq");
    }
  }
};

class RecordingService : public SceneService {
 public:
  explicit RecordingService(Scene&) {}
  void OnFixedStep(float) override { g_log.push_back("svc-step"); }
  void OnPreUpdate(float) override { g_log.push_back("svc-pre"); }
  void OnPostUpdate(float) override { g_log.push_back("svc-post"); }
  void OnAnimate(float) override { g_log.push_back("svc-animate"); }
  void OnEndFrame() override { g_log.push_back("svc-end"); }
};

class FrameOrderTest : public SceneTest {};

TEST_F(FrameOrderTest, HooksRunInTheDocumentedOrder) {
  g_log.clear();
  // Built as a scene builder would: OnCreate waits until the build is over.
  Engine::Reset();
  SceneManager::Register(901, "Order", [](Scene& s) {
    s.CreateObject("R")->AddComponent<Recorder>();
    g_log.push_back("built");
  });
  Scene& s = SceneManager::LoadNow(901);
  // The result is not needed, but the call has to come before the first frame, since that frame's
  // list already expects the svc- words.
  detail::SceneAccess::Service<RecordingService>(s);
  Engine::Frame(0.02f);  // exactly one physics step
  const std::vector<std::string> frame1 = {"built", "create", "enable", "start", "seq-begin", "fixed", "svc-step",
                                           "svc-pre", "update", "svc-post", "tween", "svc-animate", "late",
                                           "svc-end"};
  EXPECT_EQ(g_log, frame1);

  g_log.clear();
  Engine::Frame(0.01f);  // half a step owed: no physics this frame
  const std::vector<std::string> frame2 = {"svc-pre", "update",      "seq",  "svc-post",
                                           "tween",   "svc-animate", "late", "svc-end"};
  EXPECT_EQ(g_log, frame2);

  g_log.clear();
  Engine::Frame(0.05f);  // 0.06 owed: three steps before the update
  const std::vector<std::string> frame3 = {"fixed", "svc-step", "fixed",    "svc-step", "fixed",       "svc-step", "svc-pre",
                                           "update", "seq",      "svc-post", "tween",    "svc-animate", "late",     "svc-end"};
  EXPECT_EQ(g_log, frame3);

  g_log.clear();
  // The third frame used up all the time owed, and 0.01 is only half a step. The missing "fixed"
  // and "svc-step" in this frame therefore come from the timing, not from the destroy.
  Destroy(s.FindByName("R"));
  Engine::Frame(0.01f);
  // No more hooks once destroyed; its sequence and tween still finish the frame; gone at its end.
  const std::vector<std::string> frame4 = {"svc-pre",     "seq",     "svc-post", "tween",
                                           "svc-animate", "disable", "destroy",  "svc-end"};
  EXPECT_EQ(g_log, frame4);
  EXPECT_EQ(s.FindByName("R"), nullptr);
  // The registry is shared beyond this test, so scene 901 is not left behind in it.
  SceneManager::ClearRegistry();
}

TEST_F(FrameOrderTest, ComponentAddedDuringPlayStartsNextFrameBeforeItsFirstUpdate) {
  g_log.clear();
  SceneObject* o = scene->CreateObject("Late");
  o->AddComponent<Recorder>();
  // Outside a scene build, an active object runs these two hooks within AddComponent itself, while
  // OnStart waits for the next frame.
  EXPECT_EQ(g_log, (std::vector<std::string>{"create", "enable"}));
  g_log.clear();
  Step();
  // Stops the test here if the log is too short, since the next line reads its first entry.
  ASSERT_GE(g_log.size(), 2u);
  EXPECT_EQ(g_log[0], "start");
}

TEST_F(FrameOrderTest, InactiveObjectCreatesItsComponentsOnFirstActivation) {
  g_log.clear();
  SceneObject* o = scene->CreateObject("Off");
  // The object is turned off before the component is added. The other way round, OnCreate and
  // OnEnable would run at once and there would be nothing left to wait for activation.
  o->SetActive(false);
  o->AddComponent<Recorder>();
  Step(3);
  EXPECT_TRUE(g_log.empty());
  o->SetActive(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"create", "enable"}));
}

class Counter : public Component {
 public:
  int ticks = 0, disables = 0, enables = 0;
  SequenceHandle seq;
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
  void Begin() { seq = StartSequence(Tick()); }

 private:
  // It waits before it counts, so ticks equals the number of frames stepped since Begin: Step(3)
  // gives 3.
  Sequence Tick() {
    for (;;) {
      co_await NextFrame();
      ++ticks;
    }
  }
};

TEST_F(FrameOrderTest, DeactivatingAnAncestorEndsSequencesForGood) {
  SceneObject* root = scene->CreateObject("Root");
  SceneObject* child = scene->CreateObject("Child", root);
  auto* c = child->AddComponent<Counter>();
  c->Begin();
  Step(3);
  EXPECT_EQ(c->ticks, 3);
  // Only the ancestor's own flag changes. The child keeps activeSelf true but is no longer active
  // in the hierarchy, and that alone is enough to run OnDisable and end its sequence.
  root->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(c->disables, 1);
  EXPECT_FALSE(c->IsSequenceRunning(c->seq));
  Step(3);
  root->SetActive(true);
  // One enable came from adding the component and one from this re-activation.
  EXPECT_EQ(c->enables, 2);
  Step(3);
  EXPECT_EQ(c->ticks, 3) << "re-activation must not resume the sequence";
}

TEST_F(FrameOrderTest, DisablingOnlyTheComponentKeepsItsSequences) {
  auto* c = scene->CreateObject("A")->AddComponent<Counter>();
  c->Begin();
  Step(2);
  // Unlike turning the object off, this runs OnDisable but leaves the sequence going: two ticks
  // before and two after make 4.
  c->SetEnabled(false);
  Step(2);
  EXPECT_EQ(c->ticks, 4);
  EXPECT_EQ(c->disables, 1);
}

class Manager : public Component {
 public:
  // The slot is static and outlives each scene, so a Manager left in it by one test would make the
  // next test's first one lose.
  static inline Manager* Instance = nullptr;
  bool registered = false;
  void OnCreate() override { registered = RegisterSingleton(Instance, this, SingletonPolicy::KeepFirstDestroyOther); }
};

TEST_F(FrameOrderTest, SecondSingletonDestroysItsOwnObjectFromOnCreate) {
  SceneObject* a = scene->CreateObject("First");
  auto* first = a->AddComponent<Manager>();
  SceneObject* b = scene->CreateObject("Second");
  auto* second = b->AddComponent<Manager>();
  EXPECT_TRUE(first->registered);
  // The second component can still be read here because its object, though already doomed from
  // OnCreate, is freed only at the end of the frame.
  EXPECT_FALSE(second->registered);
  EXPECT_EQ(Manager::Instance, first);
  Step();
  EXPECT_EQ(scene->FindByName("Second"), nullptr);
  EXPECT_NE(scene->FindByName("First"), nullptr);
  Destroy(a);
  Step();
  EXPECT_EQ(Manager::Instance, nullptr) << "a destroyed singleton reads as none";
}

TEST_F(FrameOrderTest, SingletonReadsAsNoneAfterSceneChange) {
  scene->CreateObject("M")->AddComponent<Manager>();
  ASSERT_NE(Manager::Instance, nullptr);
  // The scene is replaced with no Destroy call for the Manager, so the slot has to be cleared by
  // the scene going away.
  SceneManager::LoadNow(-1);
  EXPECT_EQ(Manager::Instance, nullptr);
}

TEST_F(FrameOrderTest, LookupsFindComponentsOnChildrenAndParents) {
  SceneObject* root = scene->CreateObject("Root");
  SceneObject* mid = scene->CreateObject("Mid", root);
  SceneObject* leaf = scene->CreateObject("Leaf", mid);
  auto* c = leaf->AddComponent<Counter>();
  auto* m = root->AddComponent<Manager>();
  EXPECT_EQ(root->GetComponentInChildren<Counter>(), c);
  EXPECT_EQ(leaf->GetComponentInParent<Manager>(), m);
  EXPECT_EQ(scene->FindFirst<Counter>(), c);
  EXPECT_EQ(scene->Find("Root/Mid/Leaf"), leaf);
  EXPECT_EQ(leaf->Path(), "Root/Mid/Leaf");
  // Leaf's own flag stays on, yet the default search skips its Counter because an ancestor is off.
  // Passing true includes inactive objects.
  mid->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Counter>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Counter>(true), c);
  EXPECT_EQ(scene->Find("Root/Mid/Leaf"), leaf) << "paths find inactive objects too";
}

}  // namespace
}  // namespace gh::test
