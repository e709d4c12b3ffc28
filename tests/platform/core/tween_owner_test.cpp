// Tweens belong to the component that started them and die with it; Detached ones run on.
#include <vector>

#include "SceneTest.h"
#include "platform/core/Sequence.h"
#include "platform/core/Tween.h"

namespace gh::test {
namespace {

enum class StartedIn { OnEnable, OnStart, OnUpdate, Sequence, TweenCallback };

int g_updatesAfterOwnerGone = 0;

class Starter : public Component {
 public:
  StartedIn where = StartedIn::OnStart;
  bool detached = false;
  Tween tween;
  std::vector<int> hits = std::vector<int>(4, 0);  // heap memory: a call after free is caught

  void OnEnable() override {
    if (where == StartedIn::OnEnable) Begin();
  }
  void OnStart() override {
    if (where == StartedIn::OnStart) Begin();
    if (where == StartedIn::Sequence) StartSequence(Later());
    if (where == StartedIn::TweenCallback)
      scene().tweens().DelayedCall(0.01f, [this] { Begin(); });
  }
  void OnUpdate() override {
    if (where == StartedIn::OnUpdate && !tween) Begin();
  }

 private:
  Sequence Later() {
    co_await NextFrame();
    Begin();
  }
  void Begin() {
    if (detached) {
      tween = scene().tweens().Float(0, 1, 10.0f, [](float) { ++g_updatesAfterOwnerGone; }).Detached();
    } else {
      tween = scene().tweens().Float(0, 1, 10.0f, [this](float) { ++hits[0]; }).OnComplete([this] { ++hits[1]; });
    }
  }
};

class TweenOwnerTest : public SceneTest {};

TEST_F(TweenOwnerTest, ATweenDiesWithTheComponentThatStartedIt) {
  for (StartedIn where : {StartedIn::OnEnable, StartedIn::OnStart, StartedIn::OnUpdate, StartedIn::Sequence,
                          StartedIn::TweenCallback})
    for (bool wholeObject : {false, true}) {
      SCOPED_TRACE(testing::Message() << "started in " << static_cast<int>(where) << ", whole object " << wholeObject);
      SceneObject* o = scene->CreateObject("Starter");
      auto* s = o->AddComponent<Starter>();
      s->where = where;
      if (where == StartedIn::OnEnable) {  // it was enabled before the field was set
        s->SetEnabled(false);
        s->SetEnabled(true);
      }
      // A tween of the test's own lives in the scene and is not touched.
      float sceneValue = 0;
      Tween sceneTween = scene->tweens().Float(0, 1, 10.0f, [&](float v) { sceneValue = v; });
      Step(4);
      Tween t = s->tween;
      ASSERT_TRUE(t.IsActive());
      ASSERT_GT(s->hits[0], 0);
      if (wholeObject) {
        Destroy(o);
      } else {
        Destroy(s);
      }
      Step();
      EXPECT_FALSE(t.IsActive());
      Step(3);  // a callback on the freed component would be caught here
      EXPECT_TRUE(sceneTween.IsActive());
      EXPECT_GT(sceneValue, 0.0f);
      sceneTween.Kill();
      if (!wholeObject) Destroy(o);
      Step();
    }
}

TEST_F(TweenOwnerTest, ADetachedTweenOutlivesItsStarter) {
  g_updatesAfterOwnerGone = 0;
  SceneObject* o = scene->CreateObject("Starter");
  auto* s = o->AddComponent<Starter>();
  s->detached = true;
  Step(2);
  Tween t = s->tween;
  ASSERT_TRUE(t.IsActive());
  Destroy(o);
  Step();
  const int before = g_updatesAfterOwnerGone;
  Step(3);
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(g_updatesAfterOwnerGone, before + 3);
}

class Completer : public Component {
 public:
  Tween first, second;
  int secondUpdates = 0;
  void OnStart() override {
    // The follow-up started from the first one's completion belongs to this component too.
    first = scene().tweens().DelayedCall(0.05f, [this] {
      second = scene().tweens().Float(0, 1, 10.0f, [this](float) { ++secondUpdates; });
    });
  }
};

TEST_F(TweenOwnerTest, TweensStartedFromATweenCallbackBelongToTheSameComponent) {
  SceneObject* o = scene->CreateObject("C");
  auto* c = o->AddComponent<Completer>();
  Step(6);
  Tween second = c->second;
  ASSERT_TRUE(second.IsActive());
  EXPECT_EQ(scene->tweens().KillOwnedBy(c), 1);
  EXPECT_FALSE(second.IsActive());
}

// A part made by a component inside a chain that belongs to the scene: the chain keeps its
// timeline and its other parts, the part's callbacks stop with its owner.
TEST_F(TweenOwnerTest, AChainPartOfADestroyedComponentFallsSilentAndTheChainRunsOn) {
  SceneObject* o = scene->CreateObject("Part");
  auto* owner = o->AddComponent<Completer>();
  int ownedCalls = 0, otherCalls = 0, chainDone = 0;
  Tween owned;
  {
    RunningComponentScope running(owner);
    owned = scene->tweens().Float(0, 1, 0.5f, [&](float) { ++ownedCalls; });
  }
  TweenChain chain = scene->tweens().Chain();
  chain.Append(owned).Append(scene->tweens().Float(0, 1, 0.5f, [&](float) { ++otherCalls; }));
  chain.tween().OnComplete([&] { ++chainDone; });
  Step(6);
  ASSERT_GT(ownedCalls, 0);
  Destroy(o);
  Step();
  const int ownedBefore = ownedCalls;
  StepSeconds(1.2f);
  EXPECT_EQ(ownedCalls, ownedBefore);
  EXPECT_GT(otherCalls, 0);
  EXPECT_EQ(chainDone, 1);
}

}  // namespace
}  // namespace gh::test
