#pragma once
// State hooks: attached to a state, a sub-state machine or a layer of a controller, and called by
// the animator during its pass. One hook object serves every animator that uses the controller,
// so per-animator data belongs in the animator's components, not in the hook.
namespace gh {

class Animator;
struct AnimatorStateInfo;

class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  // At every entry of the state (also a re-entry of the same state by a cross-fade).
  virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
  // Each animator pass while the state plays (also while it fades in or out).
  virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
  // When the state stops playing (the end of the fade out).
  virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
  // When play moves into the state machine this hook is attached to (for a layer: when it starts).
  virtual void OnStateMachineEnter(Animator& /*animator*/, int /*stateMachinePathHash*/) {}
  virtual void OnStateMachineExit(Animator& /*animator*/, int /*stateMachinePathHash*/) {}
};

}  // namespace gh
