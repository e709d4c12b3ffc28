/*
 * Builds animation clips and animator controllers from chained calls, then turns the names inside
 * a controller into indices and hashes. The add methods only store names, so states, machines and
 * parameters may refer to one another before they exist. Resolve then walks the finished data and
 * fills in the index and hash fields, logging bad references as it goes. The lookups by hash
 * compare against those fields, so state lookups work only once Resolve has hashed the layer's
 * states. Clips stand apart from this: they number their bones as tracks are added and write one
 * pose per bone when sampled.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"

namespace gh {

// ---------------------------------------------------------------- AnimationClip

AnimationClip::AnimationClip(std::string name, float length)
    : name_(std::move(name)), length_(length > 1.0f / 60.0f ? length : 1.0f / 60.0f) {}

// Bones are only ever appended, so an index handed out earlier stays valid as a position in the
// output array of Sample.
int AnimationClip::AddBone(std::string_view bone) {
  for (std::size_t i = 0; i < bones_.size(); ++i)
    if (bones_[i] == bone) return static_cast<int>(i);
  bones_.emplace_back(bone);
  return static_cast<int>(bones_.size() - 1);
}

// Several rotation tracks may name the same bone; they combine in the order they were added.
AnimationClip& AnimationClip::AddRotation(std::string_view bone, AnimationCurve x, AnimationCurve y, AnimationCurve z) {
  Track t;
  t.bone = AddBone(bone);
  t.rotation = true;
  t.axes[0] = std::move(x);
  t.axes[1] = std::move(y);
  t.axes[2] = std::move(z);
  tracks_.push_back(std::move(t));
  return *this;
}

// Shares the bone's index with any rotation track of the same name, so both kinds of track write
// into one BonePose.
AnimationClip& AnimationClip::AddOffset(std::string_view bone, AnimationCurve x, AnimationCurve y, AnimationCurve z) {
  Track t;
  t.bone = AddBone(bone);
  t.rotation = false;
  t.axes[0] = std::move(x);
  t.axes[1] = std::move(y);
  t.axes[2] = std::move(z);
  tracks_.push_back(std::move(t));
  return *this;
}

AnimationClip& AnimationClip::SetPoseFunction(PoseFunction fn) {
  pose_ = std::move(fn);
  return *this;
}

// The caller must supply room for bones().size() poses, as no size is passed in. Every pose is
// reset first because tracks accumulate into it and because a bone without tracks must come out in
// its rest pose. Rotations multiply on the right, so a later track turns within the frame left by
// the earlier ones, while offsets simply add up.
void AnimationClip::Sample(float time, BonePose* out) const {
  time = Mathf::Clamp(time, 0.0f, length_);
  for (std::size_t i = 0; i < bones_.size(); ++i) out[i] = BonePose{};
  for (const Track& t : tracks_) {
    Vec3 v(t.axes[0].length() ? t.axes[0].Evaluate(time) : 0.0f, t.axes[1].length() ? t.axes[1].Evaluate(time) : 0.0f,
           t.axes[2].length() ? t.axes[2].Evaluate(time) : 0.0f);
    BonePose& p = out[t.bone];
    if (t.rotation)
      p.rotation = p.rotation * Q::Euler(v);
    else
      p.offset += v;
  }
  // Gets the clamped time and sees the finished keyframe result, so it can adjust a pose as well
  // as replace it.
  if (pose_) pose_(time, out);
}

// ---------------------------------------------------------------- builders

AnimatorStateTransition& AnimatorStateTransition::When(AnimatorConditionMode mode, std::string parameter, float threshold) {
  // The index stays -1 until Resolve looks the parameter up by name.
  conditions.push_back(AnimatorCondition{mode, std::move(parameter), threshold, -1});
  return *this;
}
AnimatorStateTransition& AnimatorStateTransition::ExitTime(float t) {
  hasExitTime = true;
  exitTime = t;
  return *this;
}
AnimatorStateTransition& AnimatorStateTransition::Duration(float d, bool fixed) {
  duration = d;
  hasFixedDuration = fixed;
  return *this;
}
AnimatorStateTransition& AnimatorStateTransition::Offset(float t) {
  offset = t;
  return *this;
}
AnimatorStateTransition& AnimatorStateTransition::ToSelf(bool on) {
  canTransitionToSelf = on;
  return *this;
}

// The deque keeps the returned reference valid while further transitions are appended.
AnimatorStateTransition& AnimatorState::AddTransition(std::string destination) {
  transitions.emplace_back();
  transitions.back().destination = std::move(destination);
  return transitions.back();
}
// Events may be added in any order, since Resolve sorts them by time.
AnimatorState& AnimatorState::AddEvent(float time, std::string functionName, float f, int i, std::string s) {
  events.push_back(AnimationEvent{time, std::move(functionName), f, i, std::move(s)});
  return *this;
}
AnimatorState& AnimatorState::AddBehaviour(std::shared_ptr<StateMachineBehaviour> b) {
  behaviours.push_back(std::move(b));
  return *this;
}
AnimatorStateMachine& AnimatorStateMachine::AddBehaviour(std::shared_ptr<StateMachineBehaviour> b) {
  behaviours.push_back(std::move(b));
  return *this;
}

AnimatorState& AnimatorControllerLayer::AddState(std::string stateName, std::shared_ptr<const AnimationClip> motion) {
  states.emplace_back();
  AnimatorState& s = states.back();
  s.name = std::move(stateName);
  // The length must be read before the next line moves the clip pointer away.
  if (motion) s.length = motion->length();
  s.motion = std::move(motion);
  return s;
}
AnimatorStateTransition& AnimatorControllerLayer::AddAnyStateTransition(std::string destination) {
  anyStateTransitions.emplace_back();
  anyStateTransitions.back().destination = std::move(destination);
  return anyStateTransitions.back();
}
// States join a machine by carrying its name in their stateMachine field, so the machine may be
// added before or after them.
AnimatorStateMachine& AnimatorControllerLayer::AddStateMachine(std::string machineName, std::string defaultStateName) {
  stateMachines.emplace_back();
  stateMachines.back().name = std::move(machineName);
  stateMachines.back().defaultState = std::move(defaultStateName);
  return stateMachines.back();
}
AnimatorControllerLayer& AnimatorControllerLayer::AddBehaviour(std::shared_ptr<StateMachineBehaviour> b) {
  behaviours.push_back(std::move(b));
  return *this;
}

// The first match wins: when two machines hold a state of the same short name, the short hash
// finds the one added earlier, and only the full path reaches the other.
int AnimatorControllerLayer::FindState(int hash) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].nameHash == hash || states[i].fullPathHash == hash) return static_cast<int>(i);
  return -1;
}

AnimatorControllerParameter& AnimatorController::AddParameter(std::string paramName, AnimatorControllerParameterType type,
                                                              float defaultValue) {
  AnimatorControllerParameter p;
  // Hashed before the name is moved from.
  p.nameHash = AnimatorNameHash(paramName);
  p.name = std::move(paramName);
  p.type = type;
  p.defaultFloat = defaultValue;
  // One number fills all three kinds, and the conversion to int drops the fraction: 0.5 gives
  // float 0.5, int 0 and bool true.
  p.defaultInt = static_cast<int>(defaultValue);
  p.defaultBool = defaultValue != 0;
  parameters.push_back(std::move(p));
  resolved_ = false;
  // Parameters live in a vector, so this reference may dangle after the next AddParameter; layers
  // and states sit in deques and do not have this limit.
  return parameters.back();
}

AnimatorControllerLayer& AnimatorController::AddLayer(std::string layerName, float defaultWeight) {
  layers.emplace_back();
  layers.back().name = std::move(layerName);
  layers.back().defaultWeight = defaultWeight;
  resolved_ = false;
  return layers.back();
}

int AnimatorController::FindParameter(int hash) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].nameHash == hash) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindLayer(std::string_view layerName) const {
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == layerName) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------- Resolve

namespace {

// Needs the parameter hashes, the layer's state hashes and the machines' default indices to be set
// already. A failure is logged and clears ok but does not stop the work, so one run reports every
// problem.
void ResolveTransition(AnimatorController& c, AnimatorControllerLayer& layer, AnimatorStateTransition& t,
                       std::string_view from, bool& ok) {
  auto fail = [&](const std::string& why) {
    Log::Error("Animator controller " + c.name + ", layer " + layer.name + ", transition " + std::string(from) +
               " -> " + t.destination + ": " + why);
    ok = false;
  };
  t.destinationState = layer.FindState(AnimatorNameHash(t.destination));
  // A state takes precedence over a machine of the same name. A machine whose own default state is
  // unknown yields -1 and is reported here as well.
  if (t.destinationState < 0)
    for (const AnimatorStateMachine& m : layer.stateMachines)
      if (m.name == t.destination) t.destinationState = m.defaultIndex;
  if (t.destinationState < 0) fail("unknown destination");
  for (AnimatorCondition& cond : t.conditions) {
    cond.parameterIndex = c.FindParameter(AnimatorNameHash(cond.parameter));
    if (cond.parameterIndex < 0) fail("unknown parameter \"" + cond.parameter + "\"");
  }
  // Nothing would limit when such a transition fires, so it is disabled even if its destination
  // exists.
  if (t.conditions.empty() && !t.hasExitTime) {
    fail("no condition and no exit time");
    t.destinationState = -1;
  }
  if (t.duration < 0) t.duration = 0;
}

}  // namespace

bool AnimatorController::Resolve() {
  // Animators sharing the controller get the stored result, so errors are logged once and not per
  // animator.
  if (resolved_) return resolveOk_;
  bool ok = true;
  for (auto& p : parameters) p.nameHash = AnimatorNameHash(p.name);
  // Compares each pair once, so a name defined three times logs three errors. Lookups return the
  // first definition.
  for (std::size_t pi = 0; pi < parameters.size(); ++pi)
    for (std::size_t pj = 0; pj < pi; ++pj)
      if (parameters[pi].nameHash == parameters[pj].nameHash) {
        Log::Error("Animator controller " + name + ": parameter \"" + parameters[pi].name + "\" defined twice");
        ok = false;
      }
  for (AnimatorControllerLayer& layer : layers) {
    layer.pathHash = AnimatorNameHash(layer.name);
    for (AnimatorState& s : layer.states) {
      s.nameHash = AnimatorNameHash(s.name);
      s.tagHash = AnimatorNameHash(s.tag);
      // State "Swing" of machine "Attack" in layer "Base" hashes as "Base.Attack.Swing"; without a
      // machine it is "Base.Swing".
      std::string path = layer.name + ".";
      if (!s.stateMachine.empty()) path += s.stateMachine + ".";
      s.fullPathHash = AnimatorNameHash(path + s.name);
      if (s.motion) s.length = s.motion->length();
      // Written as a negation so that NaN is replaced too, along with zero and negative lengths.
      if (!(s.length > 0)) s.length = 1;
      // Events fire in time order within a pass.
      std::stable_sort(s.events.begin(), s.events.end(),
                       [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
      s.speedParameterIndex = -1;
      if (!s.speedParameter.empty()) {
        s.speedParameterIndex = FindParameter(AnimatorNameHash(s.speedParameter));
        // A parameter of another type is treated like a missing one, which leaves the state
        // without a speed parameter.
        if (s.speedParameterIndex >= 0 &&
            parameters[static_cast<std::size_t>(s.speedParameterIndex)].type != AnimatorControllerParameterType::Float)
          s.speedParameterIndex = -1;
        if (s.speedParameterIndex < 0) {
          Log::Error("Animator controller " + name + ", state " + s.name + ": speed parameter \"" + s.speedParameter +
                     "\" is not a float parameter");
          ok = false;
        }
      }
      s.machine = -1;
      if (!s.stateMachine.empty()) {
        for (std::size_t m = 0; m < layer.stateMachines.size(); ++m)
          if (layer.stateMachines[m].name == s.stateMachine) s.machine = static_cast<int>(m);
        if (s.machine < 0) {
          Log::Error("Animator controller " + name + ", state " + s.name + ": unknown state machine \"" +
                     s.stateMachine + "\"");
          ok = false;
        }
      }
    }
    // Runs after the loop over the states because FindState compares the hashes set there. The
    // search covers the whole layer, not just the machine's own states.
    for (AnimatorStateMachine& m : layer.stateMachines) {
      m.pathHash = AnimatorNameHash(layer.name + "." + m.name);
      m.defaultIndex = layer.FindState(AnimatorNameHash(m.defaultState));
      if (m.defaultIndex < 0) {
        Log::Error("Animator controller " + name + ", state machine " + m.name + ": unknown default state \"" +
                   m.defaultState + "\"");
        ok = false;
      }
    }
    // The first state is the fallback, also when the named default is unknown; -1 is left only for
    // a layer without states.
    layer.defaultIndex = layer.states.empty() ? -1 : 0;
    if (!layer.defaultState.empty()) {
      int d = layer.FindState(AnimatorNameHash(layer.defaultState));
      if (d < 0) {
        Log::Error("Animator controller " + name + ", layer " + layer.name + ": unknown default state \"" +
                   layer.defaultState + "\"");
        ok = false;
      } else {
        layer.defaultIndex = d;
      }
    }
    // Comes last in the layer because destinations may be machines, whose default indices are set
    // just above. Destinations are searched in this layer only.
    for (AnimatorState& s : layer.states)
      for (AnimatorStateTransition& t : s.transitions) ResolveTransition(*this, layer, t, s.name, ok);
    for (AnimatorStateTransition& t : layer.anyStateTransitions) ResolveTransition(*this, layer, t, "Any State", ok);
  }
  // Set even after errors; only AddParameter and AddLayer clear it, so changes to states or
  // transitions made later are not picked up by another call.
  resolved_ = true;
  resolveOk_ = ok;
  return ok;
}

}  // namespace gh
