#pragma once
// Animator controllers described in code: parameters, layers, states with their clips, events,
// hooks and transitions. A controller is plain data shared by every animator that uses it
// (each weapon brings its own); build it completely before handing it to an animator, which
// resolves its names once.
//
//   auto c = std::make_shared<AnimatorController>("Zombie");
//   c->AddParameter("Blend", AnimatorControllerParameterType::Float);
//   c->AddParameter("TriggerState", AnimatorControllerParameterType::Trigger);
//   auto& base = c->AddLayer("Base Layer");
//   auto& idle = base.AddState("Idle", idleClip);
//   idle.loop = true;
//   idle.AddTransition("Walk").When(AnimatorConditionMode::If, "TriggerState").Duration(0.2f);
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Curve.h"
#include "platform/core/Math.h"

namespace gh {

class Animator;
class StateMachineBehaviour;

// The integer id of a parameter, state or layer name (the same value Animator::StringToHash gives).
constexpr int AnimatorNameHash(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

// ---------------------------------------------------------------- clips and poses

// What a clip gives one bone: a rotation applied on top of the bone's rest rotation and an offset
// added to its rest position. The default is the rest pose.
struct BonePose {
  Quat rotation{1, 0, 0, 0};
  Vec3 offset{0};
};

// A small clip: keyframed tracks (euler degrees per axis, and offsets) and/or a pose function,
// evaluated at clip seconds. Bones are named; an animator binds the names to the transforms of
// its own hierarchy (a name with '/' is a path from the animator's object).
class AnimationClip {
 public:
  // [Limit: length > 0; smaller values become 1/60 s]
  AnimationClip(std::string name, float length);
  AnimationClip(const AnimationClip&) = delete;
  AnimationClip& operator=(const AnimationClip&) = delete;

  const std::string& name() const { return name_; }
  float length() const { return length_; }
  const std::vector<std::string>& bones() const { return bones_; }

  // Index of a bone in Sample's output; the same name gives the same index.
  int AddBone(std::string_view bone);
  // Rotation keys in euler degrees (an empty curve reads 0 on that axis).
  AnimationClip& AddRotation(std::string_view bone, AnimationCurve x, AnimationCurve y, AnimationCurve z);
  AnimationClip& AddOffset(std::string_view bone, AnimationCurve x, AnimationCurve y, AnimationCurve z);
  // Runs after the keyframes: out[i] is the pose of bones()[i] and may be overwritten.
  using PoseFunction = Callback<void(float time, BonePose* out), 64>;
  AnimationClip& SetPoseFunction(PoseFunction fn);

  // Writes bones().size() poses for the clip time in seconds (clamped to 0..length).
  void Sample(float time, BonePose* out) const;

 private:
  struct Track {
    int bone = 0;
    bool rotation = false;
    AnimationCurve axes[3];
  };
  std::string name_;
  float length_;
  std::vector<std::string> bones_;
  std::vector<Track> tracks_;
  PoseFunction pose_;
};

// ---------------------------------------------------------------- parameters and transitions

enum class AnimatorControllerParameterType : uint8_t { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
  int nameHash = 0;
};

enum class AnimatorConditionMode : uint8_t {
  If,        // bool or trigger is set
  IfNot,     // bool is clear
  Greater,   // float or int above threshold
  Less,      // float or int below threshold
  Equals,    // int equals threshold
  NotEqual,  // int differs from threshold
};

struct AnimatorCondition {
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  std::string parameter;
  float threshold = 0;
  int parameterIndex = -1;  // resolved; -1: the condition never holds
};

struct AnimatorStateTransition {
  // A state of the same layer, or a sub-state machine (entered at its default state).
  std::string destination;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;        // normalized time of the source state
  float duration = 0.25f;    // seconds with hasFixedDuration, else a fraction of the source's length
  bool hasFixedDuration = true;
  float offset = 0;          // normalized start time in the destination
  bool canTransitionToSelf = false;  // any-state transitions only

  AnimatorStateTransition& When(AnimatorConditionMode mode, std::string parameter, float threshold = 0);
  AnimatorStateTransition& ExitTime(float normalizedTime);
  AnimatorStateTransition& Duration(float d, bool fixed = true);
  AnimatorStateTransition& Offset(float normalizedTime);
  AnimatorStateTransition& ToSelf(bool on = true);

  int destinationState = -1;  // resolved; -1: never fires
};

// A named method called on the components of the animator's object when the state's clip passes
// `time` seconds (once per loop for looping states).
struct AnimationEvent {
  float time = 0;
  std::string functionName;
  float floatParameter = 0;
  int intParameter = 0;
  std::string stringParameter;
};

// ---------------------------------------------------------------- states, layers, controller

struct AnimatorState {
  std::string name;
  std::string tag;
  std::shared_ptr<const AnimationClip> motion;  // may be none: the state then holds the rest pose
  float length = 1;    // seconds; taken from the clip when there is one [Limit: > 0]
  float speed = 1;
  std::string speedParameter;  // a float parameter multiplying speed; empty for none
  bool loop = false;
  std::string stateMachine;  // sub-state machine this state belongs to; empty: the layer's own
  std::vector<AnimationEvent> events;
  std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours;
  std::deque<AnimatorStateTransition> transitions;

  AnimatorStateTransition& AddTransition(std::string destination);
  AnimatorState& AddEvent(float time, std::string functionName, float f = 0, int i = 0, std::string s = {});
  AnimatorState& AddBehaviour(std::shared_ptr<StateMachineBehaviour> b);

  // Resolved.
  int nameHash = 0;
  int fullPathHash = 0;
  int tagHash = 0;
  int speedParameterIndex = -1;
  int machine = -1;
};

// A group of states with its own hooks: OnStateMachineEnter when play moves into it, and the
// state hooks of every state inside.
struct AnimatorStateMachine {
  std::string name;
  std::string defaultState;
  std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours;
  AnimatorStateMachine& AddBehaviour(std::shared_ptr<StateMachineBehaviour> b);

  int defaultIndex = -1;
  int pathHash = 0;
};

struct AnimatorControllerLayer {
  std::string name;
  float defaultWeight = 1;  // the first layer always plays at weight 1
  bool ikPass = false;      // calls the look-at receivers for this layer
  std::string defaultState;  // empty: the first state
  std::deque<AnimatorState> states;
  std::deque<AnimatorStateTransition> anyStateTransitions;
  std::deque<AnimatorStateMachine> stateMachines;
  // Hooks of the layer's own state machine: entered when the layer starts; state hooks of all states.
  std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours;

  AnimatorState& AddState(std::string name, std::shared_ptr<const AnimationClip> motion = nullptr);
  AnimatorStateTransition& AddAnyStateTransition(std::string destination);
  AnimatorStateMachine& AddStateMachine(std::string name, std::string defaultState);
  AnimatorControllerLayer& AddBehaviour(std::shared_ptr<StateMachineBehaviour> b);
  int FindState(int nameHash) const;  // -1 when absent (matches short name or full path)

  int defaultIndex = -1;
  int pathHash = 0;
};

class AnimatorController {
 public:
  explicit AnimatorController(std::string controllerName = "Controller") : name(std::move(controllerName)) {}

  std::string name;
  std::vector<AnimatorControllerParameter> parameters;
  std::deque<AnimatorControllerLayer> layers;

  AnimatorControllerParameter& AddParameter(std::string name, AnimatorControllerParameterType type,
                                            float defaultValue = 0);
  AnimatorControllerLayer& AddLayer(std::string name, float defaultWeight = 1);

  int FindParameter(int nameHash) const;  // -1 when absent
  int FindLayer(std::string_view name) const;

  // Turns names into indices and hashes. Idempotent; logs one error per bad reference (unknown
  // state or parameter, a transition with neither conditions nor exit time) and returns false
  // then; such transitions and conditions never fire.
  bool Resolve();
  bool resolved() const { return resolved_; }

 private:
  bool resolved_ = false;
  bool resolveOk_ = true;
};

}  // namespace gh
