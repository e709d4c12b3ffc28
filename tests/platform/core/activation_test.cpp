// Activation: the order of hooks when an object comes on, and SetActive from inside the hooks.
#include <string>
#include <vector>

#include "SceneTest.h"
#include "platform/core/Sequence.h"

namespace gh::test {
namespace {

std::vector<std::string> g_log;

class Watch : public Component {
 public:
  explicit Watch(std::string l = {}) : label(std::move(l)) {}
  std::string label;
  int enables = 0, disables = 0, updates = 0;
  // Flip the object's active flag from inside a hook, once.
  enum class Flip { None, OffInOnEnable, OnInOnDisable, AddInOnCreate } flip = Flip::None;
  SequenceHandle seq;

  void OnCreate() override {
    g_log.push_back(label + ":create");
    if (flip == Flip::AddInOnCreate) {
      flip = Flip::None;
      object()->AddComponent<Watch>(label + "+");
    }
  }
  void OnEnable() override {
    ++enables;
    g_log.push_back(label + ":enable");
    seq = StartSequence(Forever());
    if (flip == Flip::OffInOnEnable) {
      flip = Flip::None;
      object()->SetActive(false);
    }
  }
  void OnDisable() override {
    ++disables;
    g_log.push_back(label + ":disable");
    if (flip == Flip::OnInOnDisable) {
      flip = Flip::None;
      object()->SetActive(true);
    }
  }
  void OnUpdate() override { ++updates; }

 private:
  Sequence Forever() {
    for (;;) co_await NextFrame();
  }
};

class ActivationTest : public SceneTest {
 protected:
  Watch* Add(SceneObject* o, const std::string& label) {
    return o->AddComponent<Watch>(label);
  }
  // Every component agrees with its object: enabled exactly when active, updated, sequence running.
  void ExpectConsistent(SceneObject* o) {
    const bool on = o->activeInHierarchy();
    std::vector<int> before;
    for (auto& c : o->components()) before.push_back(static_cast<Watch*>(c.get())->updates);
    Step(2);
    for (std::size_t i = 0; i < o->components().size(); ++i) {
      auto* w = static_cast<Watch*>(o->components()[i].get());
      SCOPED_TRACE(w->label);
      EXPECT_EQ(w->enables - w->disables, on ? 1 : 0);
      EXPECT_EQ(w->IsSequenceRunning(w->seq), on);
      EXPECT_EQ(w->updates > before[i], on);
    }
  }
};

TEST_F(ActivationTest, ComponentsAddedWhileInactiveComeOnFirstInTheirOrder) {
  SceneObject* o = scene->CreateObject("O");
  Add(o, "A");
  Add(o, "B");
  o->SetActive(false);
  Add(o, "C");
  Add(o, "D");
  g_log.clear();
  o->SetActive(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"C:create", "C:enable", "D:create", "D:enable", "A:enable", "B:enable"}));
  // Component order itself is unchanged.
  std::vector<std::string> order;
  for (auto& c : o->components()) order.push_back(static_cast<Watch*>(c.get())->label);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D"}));
  ExpectConsistent(o);
}

TEST_F(ActivationTest, AComponentAddedByOnCreateDuringActivationComesOnToo) {
  SceneObject* o = scene->CreateObject("O");
  o->SetActive(false);
  Watch* a = Add(o, "A");
  a->flip = Watch::Flip::AddInOnCreate;
  Add(o, "B");
  g_log.clear();
  o->SetActive(true);
  // Added to an object that is coming on: it comes on at once, inside A's OnCreate.
  EXPECT_EQ(g_log, (std::vector<std::string>{"A:create", "A+:create", "A+:enable", "A:enable", "B:create", "B:enable"}));
  ExpectConsistent(o);
}

TEST_F(ActivationTest, SetActiveFromInsideOnEnableOrOnDisableLeavesAConsistentState) {
  struct Case {
    const char* name;
    Watch::Flip flip;
    int flipper;        // which of the three components flips
    bool startActive;   // the object's state before the test toggles it
    bool expectActive;  // where it ends up
  };
  const Case cases[] = {
      {"first turns off from OnEnable", Watch::Flip::OffInOnEnable, 0, false, false},
      {"middle turns off from OnEnable", Watch::Flip::OffInOnEnable, 1, false, false},
      {"last turns off from OnEnable", Watch::Flip::OffInOnEnable, 2, false, false},
      {"first turns on from OnDisable", Watch::Flip::OnInOnDisable, 0, true, true},
      {"middle turns on from OnDisable", Watch::Flip::OnInOnDisable, 1, true, true},
      {"last turns on from OnDisable", Watch::Flip::OnInOnDisable, 2, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SceneObject* parent = scene->CreateObject("Parent");
    SceneObject* o = scene->CreateObject("O", parent);
    SceneObject* child = scene->CreateObject("Child", o);
    Watch* w[3] = {Add(o, "A"), Add(o, "B"), Add(o, "C")};
    Add(child, "K");
    Step();
    if (!k.startActive) o->SetActive(false);
    w[k.flipper]->flip = k.flip;
    o->SetActive(!k.startActive);
    EXPECT_EQ(o->activeInHierarchy(), k.expectActive);
    EXPECT_EQ(child->activeInHierarchy(), k.expectActive);
    ExpectConsistent(o);
    ExpectConsistent(child);
    // And it still toggles normally afterwards.
    o->SetActive(!o->activeSelf());
    ExpectConsistent(o);
    ExpectConsistent(child);
    Destroy(parent);
    Step();
  }
}

}  // namespace
}  // namespace gh::test
