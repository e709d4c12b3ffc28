// Weak handles to objects and components: null once destroyed, never dangling.
#include <vector>

#include "SceneTest.h"

namespace gh::test {
namespace {

class Mine : public Component {
 public:
  int armed = 0;
  void Arm() { ++armed; }
};

class ObjectRefTest : public SceneTest {};

TEST_F(ObjectRefTest, ReadsAsNullFromTheDestroyRequestOnAndNeverReachesANewcomer) {
  enum class Kill { Object, ComponentAlone, ParentOfObject };
  for (Kill how : {Kill::Object, Kill::ComponentAlone, Kill::ParentOfObject}) {
    SCOPED_TRACE(static_cast<int>(how));
    SceneObject* field = scene->CreateObject("Field");
    SceneObject* o = scene->CreateObject("Mine", field);
    Mine* m = o->AddComponent<Mine>();
    ObjectRef<SceneObject> objectRef = o;
    ObjectRef<Mine> mineRef = m;
    // The cast makes this handle start from the base type, so the checks also cover a handle that
    // doesn't know the concrete class.
    ObjectRef<Component> asComponent = static_cast<Component*>(m);
    ASSERT_EQ(objectRef.get(), o);
    ASSERT_EQ(mineRef.get(), m);
    mineRef->Arm();
    EXPECT_EQ(m->armed, 1);

    if (how == Kill::Object) Destroy(o);
    if (how == Kill::ComponentAlone) Destroy(m);
    if (how == Kill::ParentOfObject) Destroy(field);
    // Still in memory until the end of the frame, but already gone for game code.
    EXPECT_FALSE(mineRef);
    EXPECT_EQ(asComponent.get(), nullptr);
    // Destroying the component alone leaves its object alive, so this handle stays valid in that
    // one case. Destroying the object or its parent must empty it at once.
    EXPECT_EQ(objectRef.get() != nullptr, how == Kill::ComponentAlone);
    Step();
    // Freed now; new objects and components take the freed slots.
    std::vector<Mine*> fresh;
    // If a newcomer lands at the old address, a handle that kept only the address would seem valid
    // again and reach the wrong component.
    for (int i = 0; i < 8; ++i) fresh.push_back(scene->CreateObject("New")->AddComponent<Mine>());
    EXPECT_EQ(mineRef.get(), nullptr);
    EXPECT_EQ(asComponent.get(), nullptr);
    if (how == Kill::ComponentAlone) {
      EXPECT_EQ(objectRef.get(), o);
    } else {
      EXPECT_EQ(objectRef.get(), nullptr);
    }
    for (Mine* f : fresh) Destroy(f->object());
    // Field is already gone when the parent was the one destroyed, hence the check. In the other
    // cases it is removed here, along with Mine if that survived, so the next round starts without
    // leftovers.
    if (SceneObject* f = scene->FindByName("Field")) Destroy(f);
    Step();
  }
}

TEST_F(ObjectRefTest, OutlivesItsSceneSafely) {
  Mine* m = scene->CreateObject("Mine")->AddComponent<Mine>();
  ObjectRef<Mine> ref = m;
  // The copy must go null by itself as well, without the original being touched.
  ObjectRef<Mine> copy = ref;
  EXPECT_TRUE(ref == copy);
  SceneManager::LoadNow(-1);
  // The new objects go into the current scene, because the fixture's pointer was taken before the
  // load.
  for (int i = 0; i < 4; ++i) SceneManager::current()->CreateObject("Other")->AddComponent<Mine>();
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(copy.get(), nullptr);
  ObjectRef<Mine> none = nullptr;
  EXPECT_FALSE(none);
  EXPECT_FALSE(ObjectRef<SceneObject>());
}

}  // namespace
}  // namespace gh::test
