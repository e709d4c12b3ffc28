// Destroys asked for while the end-of-frame destroys run (from OnDisable or OnDestroy): every
// object and component gets its hooks once and leaves the update lists and its parent.
#include <map>
#include <string>

#include "SceneTest.h"

namespace gh::test {
namespace {

struct Counts {
  int disables = 0, destroys = 0, updates = 0, lates = 0;
};
// Counts are kept by label outside the probes, so they can still be read once a probe has been
// freed.
std::map<std::string, Counts> g_counts;

enum class When { OnDisable, OnDestroy };

class Probe : public Component {
 public:
  // The label is set after AddComponent returns, so hooks that run during the add would see it
  // empty. None of the hooks counted here is expected that early.
  std::string label;
  // What to destroy from a hook, once.
  When when = When::OnDestroy;
  SceneObject* destroyObject = nullptr;
  Component* destroyComponent = nullptr;

  void OnUpdate() override { ++g_counts[label].updates; }
  void OnLateUpdate() override { ++g_counts[label].lates; }
  void OnDisable() override {
    ++g_counts[label].disables;
    if (when == When::OnDisable) Fire();
  }
  void OnDestroy() override {
    ++g_counts[label].destroys;
    if (when == When::OnDestroy) Fire();
  }

 private:
  // Each target is cleared before Destroy is called on it. A hook that ran twice would therefore
  // show up as a wrong count, not as a second request, and a probe without targets does nothing.
  void Fire() {
    if (destroyObject) Destroy(std::exchange(destroyObject, nullptr));
    if (destroyComponent) Destroy(std::exchange(destroyComponent, nullptr));
  }
};

class DestroyTest : public SceneTest {
 protected:
  Probe* Make(const std::string& label, SceneObject* parent = nullptr) {
    auto* p = scene->CreateObject(label, parent)->AddComponent<Probe>();
    p->label = label;
    g_counts[label];
    return p;
  }
};

TEST_F(DestroyTest, DestroysAskedForDuringTheFlushRunTheirHooksAndLeaveEveryList) {
  enum class Requester { LoneComponent, WholeObject };
  enum class Victim { RootObject, ChildOfSurvivor, ComponentOnSurvivor };
  // Two requesters, two hooks and three kinds of victim give twelve combinations, all run in the
  // same scene. Each one must therefore leave the scene empty for the next.
  for (Requester req : {Requester::LoneComponent, Requester::WholeObject})
    for (When when : {When::OnDisable, When::OnDestroy})
      for (Victim victim : {Victim::RootObject, Victim::ChildOfSurvivor, Victim::ComponentOnSurvivor}) {
        SCOPED_TRACE(testing::Message() << "requester " << static_cast<int>(req) << " when "
                                        << static_cast<int>(when) << " victim " << static_cast<int>(victim));
        g_counts.clear();
        Probe* killer = Make("Killer");
        // The object is remembered now because the killer component may be freed on its own later,
        // after which it can't be asked for its object.
        SceneObject* killerObject = killer->object();
        Probe* survivor = Make("Survivor");
        Probe* victimProbe = nullptr;
        if (victim == Victim::RootObject) victimProbe = Make("Victim");
        if (victim == Victim::ChildOfSurvivor) victimProbe = Make("Victim", survivor->object());
        if (victim == Victim::ComponentOnSurvivor) {
          // This victim shares the survivor's object, so it is added directly; Make would give it
          // an object of its own.
          victimProbe = survivor->object()->AddComponent<Probe>();
          victimProbe->label = "Victim";
        }
        // The victim in turn asks for one more destroy from its own hook: a chain of three rounds.
        Probe* last = Make("Last", survivor->object());
        // Killer asks for Victim and Victim asks for Last, both from the same kind of hook. Last
        // has no targets, so the chain ends there.
        victimProbe->when = when;
        victimProbe->destroyObject = last->object();
        killer->when = when;
        if (victim == Victim::ComponentOnSurvivor) {
          killer->destroyComponent = victimProbe;
        } else {
          killer->destroyObject = victimProbe->object();
        }
        Step();
        const int victimUpdatesBefore = g_counts["Victim"].updates;
        ASSERT_EQ(victimUpdatesBefore, 1);

        if (req == Requester::LoneComponent) {
          Destroy(killer);
        } else {
          Destroy(killer->object());
        }
        // One frame has to settle the whole chain. Only Killer is doomed when it begins; Victim is
        // asked for in the destroys at its end, so it still gets a second update, and Last still
        // gets its second late update.
        Step();
        for (const char* name : {"Killer", "Victim", "Last"}) {
          SCOPED_TRACE(name);
          EXPECT_EQ(g_counts[name].disables, 1);
          EXPECT_EQ(g_counts[name].destroys, 1);
        }
        EXPECT_EQ(g_counts["Survivor"].disables, 0);
        EXPECT_EQ(g_counts["Victim"].updates, victimUpdatesBefore + 1) << "runs its last frame, then is gone";
        EXPECT_EQ(scene->FindByName("Last"), nullptr);
        EXPECT_EQ(survivor->object()->children().size(), 0u) << "no dead child left under a survivor";
        if (victim == Victim::ComponentOnSurvivor) {
          ASSERT_EQ(survivor->object()->components().size(), 1u);
          // Comparing the pointer shows that the right component was taken off, which the size of
          // one alone would not.
          EXPECT_EQ(survivor->object()->components()[0].get(), survivor);
        } else {
          EXPECT_EQ(scene->FindByName("Victim"), nullptr);
        }
        // Nothing freed is reached by the next frames' update lists.
        Step(2);
        EXPECT_EQ(g_counts["Victim"].updates, victimUpdatesBefore + 1);
        // Last had one late update in each of the first two frames and none since. Survivor ran in
        // all four frames: 1 + 1 + 2 = 4.
        EXPECT_EQ(g_counts["Last"].lates, 2);
        EXPECT_EQ(g_counts["Survivor"].updates, 4);
        for (const char* name : {"Killer", "Victim", "Last"}) {
          EXPECT_EQ(g_counts[name].destroys, 1) << name;
        }
        Destroy(survivor->object());
        // Killer's object is still there only if the component alone was destroyed. In the other
        // case it has been freed and the pointer must not be used. Last was placed under Survivor,
        // and so was Victim in one case, but both are gone by now.
        if (req == Requester::LoneComponent) Destroy(killerObject);
        Step();
        ASSERT_EQ(scene->objectCount(), 0u);
      }
}

// An object's hook destroys another object whose components are already in the pass, and one
// of the doomed object's own components: still one set of hooks each.
TEST_F(DestroyTest, DestroyingWhatIsAlreadyDoomedRunsNoHookTwice) {
  g_counts.clear();
  Probe* a = Make("A");
  Probe* b = Make("B");
  Probe* a2 = a->object()->AddComponent<Probe>();
  a2->label = "A2";
  // The requests form a ring: A asks for B and for its own A2, and B asks for A. All three are
  // already doomed by the two calls below, so every request made from a hook repeats an earlier
  // one and must add no hook calls.
  a->destroyObject = b->object();
  a->destroyComponent = a2;
  b->destroyObject = a->object();
  Destroy(a->object());
  Destroy(b->object());
  Step();
  for (const char* name : {"A", "A2", "B"}) {
    EXPECT_EQ(g_counts[name].disables, 1) << name;
    EXPECT_EQ(g_counts[name].destroys, 1) << name;
  }
  EXPECT_EQ(scene->objectCount(), 0u);
  EXPECT_TRUE(scene->roots().empty());
}

}  // namespace
}  // namespace gh::test
