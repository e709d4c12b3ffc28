#pragma once
// Animator hook: entering its state machine picks one of six idle variants.
#include "platform/anim/StateMachineBehaviour.h"

namespace gh {

class StateRandomizer : public StateMachineBehaviour {
 public:
  void OnStateMachineEnter(Animator& animator, int stateMachinePathHash) override;
};

}  // namespace gh
