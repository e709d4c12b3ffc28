// What game code can reach of the core: the engine-only members stay out of its hands, and the
// core's public headers do not bring in the JSON library.
#include "platform/core/InputScript.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/core/Singleton.h"

#if defined(INCLUDE_NLOHMANN_JSON_HPP_) || defined(INCLUDE_NLOHMANN_JSON_FWD_HPP_)
#error "a public core header includes nlohmann/json"
#endif

#include <gtest/gtest.h>

namespace gh {
namespace {

// Access is checked inside a requires-expression, so each of these is false for a private member.
template <class S>
concept FrameLoopPartsReachable = requires(S& s) { s.RunStarts(); } || requires(S& s) { s.RunUpdate(); } ||
                                  requires(S& s) { s.FlushDestroys(); } || requires(S& s) { s.services(); };
template <class S>
concept BuildPartsReachable = requires(S& s) { s.BeginBuild(); } || requires(S& s) { s.Awaken(); };
template <class S>
concept DestroyMarksReachable = requires(S& s, SceneObject* o) { s.MarkDestroy(o); };
template <class S>
concept GameCallsReachable = requires(S& s) { s.CreateObject("x"); s.tweens(); };
static_assert(!FrameLoopPartsReachable<Scene>);
static_assert(!BuildPartsReachable<Scene>);
static_assert(!DestroyMarksReachable<Scene>);
static_assert(GameCallsReachable<Scene>);  // the same check does see public members

template <class C>
concept InstanceSlotReachable = requires(C& c) { c.BindInstanceSlot(nullptr, nullptr); };
static_assert(!InstanceSlotReachable<Component>);

template <class S>
concept ScriptRoutingReachable = requires { S::SetHandler; } || requires { S::SetRecordHook; };
static_assert(!ScriptRoutingReachable<InputScript>);

struct Keeper : Component {
  static inline Keeper* Instance = nullptr;
  void OnCreate() override { RegisterSingleton(Instance, this, SingletonPolicy::KeepFirst); }
};

// The singleton helper still reaches the slot it needs.
TEST(EngineBoundary, TheSingletonHelperStillClearsItsInstance) {
  {
    Scene scene;
    Keeper* k = scene.CreateObject("Keeper")->AddComponent<Keeper>();
    EXPECT_EQ(Keeper::Instance, k);
  }
  EXPECT_EQ(Keeper::Instance, nullptr);
}

}  // namespace
}  // namespace gh
