#pragma once
// A fresh, empty scene per test, stepped by the real frame loop, plus small parts the animator
// tests share: a receiver of animation events and a hook that counts its calls.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "SceneTest.h"
#include "platform/core/Time.h"

namespace gh::test {

class AnimTest : public SceneTest {
 protected:
  // An object with an animator running the controller.
  Animator* MakeAnimated(const std::shared_ptr<AnimatorController>& c, const char* name = "Rig") {
    SceneObject* o = scene->CreateObject(name);
    Animator* a = o->AddComponent<Animator>();
    a->SetRuntimeAnimatorController(c);
    return a;
  }
};

struct EventCall {
  std::string method;
  float time;
  float f;
  int i;
  std::string s;
};

// Records the animation events it receives (by name, like any game component would).
class EventReceiver : public Component {
 public:
  std::vector<std::string> methods = {"Step", "Hit", "AnimationEnded"};
  std::vector<EventCall> calls;
  bool OnMessage(std::string_view method, const MessageArgs& a) override {
    for (const std::string& m : methods)
      if (m == method) {
        calls.push_back({std::string(method), Time::time(), a.floatParameter, a.intParameter, std::string(a.stringParameter)});
        return true;
      }
    return false;
  }
};

class CountingHook : public StateMachineBehaviour {
 public:
  int enters = 0, updates = 0, exits = 0, machineEnters = 0, machineExits = 0;
  std::vector<std::string> entered;
  void OnStateEnter(Animator&, const AnimatorStateInfo& s, int) override {
    ++enters;
    entered.emplace_back(s.name);
  }
  void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { ++updates; }
  void OnStateExit(Animator&, const AnimatorStateInfo&, int) override { ++exits; }
  void OnStateMachineEnter(Animator&, int) override { ++machineEnters; }
  void OnStateMachineExit(Animator&, int) override { ++machineExits; }
};

inline std::shared_ptr<AnimationClip> Clip(const char* name, float length) {
  return std::make_shared<AnimationClip>(name, length);
}

}  // namespace gh::test
