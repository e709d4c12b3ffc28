/*
 * Plays an animator controller's layered state machines on a hierarchy of bones. Once a frame the
 * list at the end of the file calls Evaluate, which steps the layers one after another (time,
 * events, hooks, transitions), then blends the sampled clips into bone slots and writes them over
 * the rest pose, and last turns the look-at bone. Play and the cross-fades only file a request in
 * the layer, which the next step of that layer picks up. Hooks run in the middle of this work, so
 * Alive() is tested again after them and a controller swap waits for the end of the pass.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/SceneInternal.h"
#include "platform/core/Time.h"

namespace gh {

using PT = AnimatorControllerParameterType;

namespace {

// Depth-first search that leaves out o itself. A child's whole subtree is searched before its next
// sibling, so with duplicate names a deep match under the first child wins over a direct second
// child.
Transform* FindBelow(SceneObject* o, std::string_view name) {
  for (SceneObject* ch : o->children()) {
    if (ch->name == name) return &ch->transform();
    if (Transform* t = FindBelow(ch, name)) return t;
  }
  return nullptr;
}

// Events of one pass may cover several loops after a long frame; more than this is skipped.
constexpr int kMaxEventLoopsPerPass = 8;

}  // namespace

Animator::Animator() = default;
Animator::~Animator() = default;

// ---------------------------------------------------------------- controller and binding

void Animator::SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller) {
  // The pass holds references into the controller and layers_, which a swap from a hook would
  // leave dangling. The request is parked and Evaluate applies it at the end; a second swap in the
  // same pass replaces the first.
  if (evaluating_) {
    pendingController_ = std::move(controller);
    swapPending_ = true;
    return;
  }
  // Equipping the same weapon again hands over the same controller: play goes on undisturbed.
  if (controller == controller_) return;
  // The old controller and its values are kept until the end of this call, so that matching
  // parameters can be carried over.
  std::shared_ptr<AnimatorController> old = std::move(controller_);
  std::vector<Param> oldParams = std::move(params_);
  controller_ = std::move(controller);
  params_.clear();
  layers_.clear();
  layerStateBase_.clear();
  // Bones go back to rest while the slots still exist, since only the slots know the rest pose.
  if (!controller_) {
    RestoreRest();
    slots_.clear();
    bonesBound_ = false;
    return;
  }
  controller_->Resolve();
  const auto& ps = controller_->parameters;
  params_.resize(ps.size());
  for (std::size_t i = 0; i < ps.size(); ++i) {
    Param& p = params_[i];
    p.f = ps[i].defaultFloat;
    p.i = ps[i].defaultInt;
    // A trigger starts unset, whatever default the controller gives.
    p.b = ps[i].type == PT::Trigger ? false : ps[i].defaultBool;
    // A parameter with the same name hash and type keeps its current value across the swap,
    // including a trigger that is set and not yet consumed.
    if (old) {
      int j = old->FindParameter(ps[i].nameHash);
      if (j >= 0 && old->parameters[static_cast<std::size_t>(j)].type == ps[i].type &&
          static_cast<std::size_t>(j) < oldParams.size())
        p = oldParams[static_cast<std::size_t>(j)];
    }
  }
  int base = 0;
  layers_.resize(controller_->layers.size());
  for (std::size_t li = 0; li < controller_->layers.size(); ++li) {
    const AnimatorControllerLayer& l = controller_->layers[li];
    LayerRun& r = layers_[li];
    // The base layer has full weight whatever its default says; ApplyPose and SetLayerWeight hold
    // to the same rule.
    r.weight = li == 0 ? 1.0f : Mathf::Clamp01(l.defaultWeight);
    r.cur = l.defaultIndex;
    // Position of the layer's first state in a list of all states of all layers. With layers of 3
    // and 2 states the bases are 0 and 3, so state 1 of layer 1 is entry 4 of stateSlotStart_.
    layerStateBase_.push_back(base);
    base += static_cast<int>(l.states.size());
  }
  // The old slots are left in place on purpose: BindBones needs them to restore the rest pose
  // before it records a new one.
  bonesBound_ = false;
}

void Animator::RestoreRest() {
  for (Slot& s : slots_)
    if (s.bone) {
      s.bone->SetLocalRotation(s.restRotation);
      s.bone->SetLocalPosition(s.restPosition);
    }
}

void Animator::Rebind() {
  if (object()) BindBones();
}

// A name with a slash is taken as a path from this animator's transform, any other is searched for
// at any depth below it.
Transform* Animator::FindBone(std::string_view name) const {
  if (name.find('/') != std::string_view::npos) return transform().Find(name);
  return FindBelow(object(), name);
}

// Finds only bones that have a slot, so it gives null until BindBones has run and for transforms
// that no clip or look-at uses.
Transform* Animator::GetBone(std::string_view name) const {
  Transform* t = FindBone(name);
  for (const Slot& s : slots_)
    if (s.bone == t && t) return t;
  return nullptr;
}

// Builds the tables that let Accumulate go from a clip's bone to its slot without name lookups.
// slotOfBone_ is one flat list of the bones of all states, and stateSlotStart_ says where each
// state's run begins. For states with 2 bones, no clip and 3 bones the starts are 0, 2 and 2.
void Animator::BindBones() {
  // Back to the rest pose first, so a re-bind (a controller swap mid-play) keeps the true rest.
  RestoreRest();
  slots_.clear();
  slotOfBone_.clear();
  stateSlotStart_.clear();
  std::size_t maxBones = 0;
  // Gives one slot per transform, so clips that move the same bone blend in the same place. A bone
  // that is not found yields -1, which is still stored so that the clip's bone order and the table
  // stay in step.
  auto slotFor = [this](Transform* t) -> int {
    if (!t) return -1;
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].bone == t) return static_cast<int>(i);
    Slot s;
    s.bone = t;
    s.restRotation = t->localRotation();
    s.restPosition = t->localPosition();
    slots_.push_back(s);
    return static_cast<int>(slots_.size() - 1);
  };
  if (controller_)
    for (const AnimatorControllerLayer& l : controller_->layers)
      for (const AnimatorState& s : l.states) {
        // Recorded before the test for a clip: a state without one needs its entry too, or the
        // numbers of later states would shift.
        stateSlotStart_.push_back(static_cast<int>(slotOfBone_.size()));
        if (!s.motion) continue;
        const auto& bones = s.motion->bones();
        maxBones = std::max(maxBones, bones.size());
        for (const std::string& b : bones) slotOfBone_.push_back(slotFor(FindBone(b)));
      }
  // The look-at bone gets a slot even when no clip moves it. ApplyPose then puts it back to rest
  // in each pass, so the look-at turn does not add up from frame to frame.
  lookSlot_ = lookAtBone.empty() ? -1 : slotFor(FindBone(lookAtBone));
  // One scratch buffer serves all states, so it must hold the clip with the most bones.
  sample_.assign(maxBones, BonePose{});
  bonesBound_ = true;
}

// ---------------------------------------------------------------- parameters

void Animator::WarnOnce(std::string_view what, int id) const {
  // A single flag covers every kind of warning, so only the first problem of an animator reaches
  // the log.
  if (warned_) return;
  warned_ = true;
  Log::Warning("Animator on " + (object() ? object()->Path() : std::string("?")) + ": " + std::string(what) + " (id " +
               std::to_string(id) + "); further warnings of this animator are not shown");
}

// Looks up a parameter that must be of type a or b. A miss warns and gives -1, which the setters
// turn into doing nothing and the getters into zero or false.
int Animator::ParamIndex(int id, PT a, PT b) const {
  int i = controller_ ? controller_->FindParameter(id) : -1;
  if (i < 0) {
    WarnOnce("parameter does not exist", id);
    return -1;
  }
  PT t = controller_->parameters[static_cast<std::size_t>(i)].type;
  if (t != a && t != b) {
    WarnOnce("parameter is of another kind", id);
    return -1;
  }
  return i;
}

void Animator::SetFloat(int id, float value) {
  int i = ParamIndex(id, PT::Float, PT::Float);
  if (i >= 0) params_[static_cast<std::size_t>(i)].f = value;
}

// Moves the value part of the way to the target. From 0 towards 10 with dampTime 0.2 and deltaTime
// 0.1, exp(-1.5) is about 0.22 and the new value about 7.8. Without a positive dampTime it jumps
// to the target; without a positive deltaTime it stays as it is.
void Animator::SetFloat(int id, float value, float dampTime, float deltaTime) {
  int i = ParamIndex(id, PT::Float, PT::Float);
  if (i < 0) return;
  float& f = params_[static_cast<std::size_t>(i)].f;
  if (!(dampTime > 0)) {
    f = value;
    return;
  }
  if (!(deltaTime > 0)) return;
  // Exponential approach: e^-3 leaves 5 % after dampTime, whatever the step size.
  f = value + (f - value) * std::exp(-3.0f * deltaTime / dampTime);
}

float Animator::GetFloat(int id) const {
  int i = ParamIndex(id, PT::Float, PT::Float);
  return i >= 0 ? params_[static_cast<std::size_t>(i)].f : 0.0f;
}
void Animator::SetInteger(int id, int value) {
  int i = ParamIndex(id, PT::Int, PT::Int);
  if (i >= 0) params_[static_cast<std::size_t>(i)].i = value;
}
int Animator::GetInteger(int id) const {
  int i = ParamIndex(id, PT::Int, PT::Int);
  return i >= 0 ? params_[static_cast<std::size_t>(i)].i : 0;
}
void Animator::SetBool(int id, bool value) {
  int i = ParamIndex(id, PT::Bool, PT::Bool);
  if (i >= 0) params_[static_cast<std::size_t>(i)].b = value;
}
// Also reads triggers, and reading one does not consume it.
bool Animator::GetBool(int id) const {
  int i = ParamIndex(id, PT::Bool, PT::Trigger);
  return i >= 0 && params_[static_cast<std::size_t>(i)].b;
}
// Stays set across passes until a transition that tests it starts or ResetTrigger clears it.
void Animator::SetTrigger(int id) {
  int i = ParamIndex(id, PT::Trigger, PT::Trigger);
  if (i >= 0) params_[static_cast<std::size_t>(i)].b = true;
}
void Animator::ResetTrigger(int id) {
  int i = ParamIndex(id, PT::Trigger, PT::Trigger);
  if (i >= 0) params_[static_cast<std::size_t>(i)].b = false;
}

// ---------------------------------------------------------------- layers and state queries

int Animator::layerCount() const { return static_cast<int>(layers_.size()); }

int Animator::GetLayerIndex(std::string_view name) const { return controller_ ? controller_->FindLayer(name) : -1; }

std::string_view Animator::GetLayerName(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return controller_->layers[static_cast<std::size_t>(layer)].name;
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0.0f;
  return layers_[static_cast<std::size_t>(layer)].weight;
}

// Layer 0 is refused together with bad indices, as the base layer must keep full weight.
void Animator::SetLayerWeight(int layer, float weight) {
  if (layer <= 0 || layer >= layerCount()) return;
  layers_[static_cast<std::size_t>(layer)].weight = Mathf::Clamp01(weight);
}

// Playback rate of a state: a speed of 2 with a multiplier parameter of 0.5 gives 1. A negative
// result runs the state backwards.
float Animator::StateRate(const AnimatorState& s) const {
  float m = s.speedParameterIndex >= 0 ? params_[static_cast<std::size_t>(s.speedParameterIndex)].f : 1.0f;
  return s.speed * m;
}

// The time is passed in rather than read from the layer, because exit hooks describe a state that
// the layer has already left. Bad indices give a default info.
AnimatorStateInfo Animator::Info(int li, int state, float time) const {
  AnimatorStateInfo info;
  if (!controller_ || li < 0 || li >= layerCount() || state < 0) return info;
  const AnimatorState& s = controller_->layers[static_cast<std::size_t>(li)].states[static_cast<std::size_t>(state)];
  info.fullPathHash = s.fullPathHash;
  info.shortNameHash = s.nameHash;
  info.tagHash = s.tagHash;
  info.normalizedTime = time;
  info.length = s.length;
  info.speed = s.speed;
  info.speedMultiplier =
      s.speedParameterIndex >= 0 ? params_[static_cast<std::size_t>(s.speedParameterIndex)].f : 1.0f;
  info.loop = s.loop;
  info.name = s.name;
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  const LayerRun& l = layers_[static_cast<std::size_t>(layer)];
  return Info(layer, l.cur, l.curTime);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  const LayerRun& l = layers_[static_cast<std::size_t>(layer)];
  return l.next >= 0 ? Info(layer, l.next, l.nextTime) : AnimatorStateInfo{};
}

// A next state of 0 or more is the one mark of a running fade; the fade times mean nothing without
// it.
bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[static_cast<std::size_t>(layer)].next >= 0;
}

bool Animator::HasState(int layer, int stateHash) const {
  return layer >= 0 && layer < layerCount() &&
         controller_->layers[static_cast<std::size_t>(layer)].FindState(stateHash) >= 0;
}

// ---------------------------------------------------------------- Play and CrossFade

int Animator::ResolveLayer(int stateHash, int layer) const {
  if (!controller_) return -1;
  // A given layer must hold the state itself. A negative layer means a search, and the first layer
  // that has the state wins.
  if (layer >= 0) return HasState(layer, stateHash) ? layer : -1;
  for (int i = 0; i < layerCount(); ++i)
    if (HasState(i, stateHash)) return i;
  return -1;
}

// Files the request without touching the playing state. Each layer has room for one, so a later
// call before the next step replaces the earlier one.
void Animator::Request(int stateHash, int layer, float time, float fade, bool normalized, bool fixedOffset) {
  int li = ResolveLayer(stateHash, layer);
  if (li < 0) {
    WarnOnce("state could not be found", stateHash);
    return;
  }
  LayerRun& l = layers_[static_cast<std::size_t>(li)];
  int st = controller_->layers[static_cast<std::size_t>(li)].FindState(stateHash);
  l.pending = true;
  l.pendState = st;
  // State times are kept in lengths of the state, so an offset in seconds is converted: 0.5 s into
  // a 2 s state is 0.25.
  l.pendTime = fixedOffset
                   ? time / controller_->layers[static_cast<std::size_t>(li)].states[static_cast<std::size_t>(st)].length
                   : time;
  l.pendFade = std::max(0.0f, fade);
  l.pendFadeNormalized = normalized;
}

void Animator::Play(std::string_view state, int layer, float t) { Play(StringToHash(state), layer, t); }
// A fade of 0 makes BeginFade cut straight to the state.
void Animator::Play(int h, int layer, float t) { Request(h, layer, t, 0, false, false); }
void Animator::CrossFade(std::string_view state, float d, int layer, float t) { CrossFade(StringToHash(state), d, layer, t); }
// Here d is a fraction of the length of the state playing when the request is taken, and t is in
// lengths of the target state.
void Animator::CrossFade(int h, float d, int layer, float t) { Request(h, layer, t, d, true, false); }
void Animator::CrossFadeInFixedTime(std::string_view state, float s, int layer, float t) {
  CrossFadeInFixedTime(StringToHash(state), s, layer, t);
}
// Both s and t are in seconds.
void Animator::CrossFadeInFixedTime(int h, float s, int layer, float t) { Request(h, layer, t, s, false, true); }

// ---------------------------------------------------------------- look-at

void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight) {
  (void)eyesWeight;  // no eye bones in our rigs
  lookWeight_ = Mathf::Clamp01(weight);
  lookBodyWeight_ = Mathf::Clamp01(bodyWeight);
  lookHeadWeight_ = Mathf::Clamp01(headWeight);
  lookClamp_ = Mathf::Clamp01(clampWeight);
}

// ---------------------------------------------------------------- the pass

void Animator::Reserve(Scene& scene, std::size_t count) { detail::SceneAccess::Service<Animators>(scene).Reserve(count); }

void Animator::OnEnable() { detail::SceneAccess::Service<Animators>(scene()).Add(this); }

void Animator::OnDisable() {
  if (Animators* a = detail::SceneAccess::Find<Animators>(scene())) a->Remove(this);
}

void Animator::Evaluate(float dt) {
  if (!controller_ || !isActiveAndEnabled()) return;
  // Binding waits for the first pass after a controller change.
  if (!bonesBound_) BindBones();
  float d = (updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : dt) * speed;
  // From here until the flag is cleared, SetRuntimeAnimatorController only parks its argument.
  evaluating_ = true;
  for (int li = 0; li < layerCount() && Alive(); ++li) StepLayer(li, d);
  if (Alive()) ApplyPose();
  if (Alive()) LookAtPass();
  evaluating_ = false;
  // A separate flag is needed because a null pending controller is a valid request to remove the
  // current one. evaluating_ is already false, so this call really swaps.
  if (swapPending_) {
    swapPending_ = false;
    SetRuntimeAnimatorController(std::move(pendingController_));
  }
}

int Animator::MachineOf(int li, int state) const {
  if (state < 0) return -1;
  return controller_->layers[static_cast<std::size_t>(li)].states[static_cast<std::size_t>(state)].machine;
}

// Tells the behaviours of a state's start. Machine hooks come first: on the layer's first start
// the layer's own enter hook, otherwise the exit of the machine being left. Then the new machine
// is entered, and OnStateEnter goes to the state, its machine and the layer, in that order. Moving
// between states of the same machine calls no machine hooks.
void Animator::CallEnter(int li, int state, float time, int fromState, bool layerStart) {
  const AnimatorControllerLayer& layer = controller_->layers[static_cast<std::size_t>(li)];
  const AnimatorState& s = layer.states[static_cast<std::size_t>(state)];
  bool enterMachine = true;
  if (layerStart) {
    for (std::size_t i = 0; i < layer.behaviours.size() && Alive(); ++i)
      layer.behaviours[i]->OnStateMachineEnter(*this, layer.pathHash);
  } else {
    int from = MachineOf(li, fromState);
    if (from >= 0 && from != s.machine) {
      const AnimatorStateMachine& m = layer.stateMachines[static_cast<std::size_t>(from)];
      for (std::size_t i = 0; i < m.behaviours.size() && Alive(); ++i) m.behaviours[i]->OnStateMachineExit(*this, m.pathHash);
    }
    enterMachine = from != s.machine;
  }
  if (enterMachine && s.machine >= 0) {
    const AnimatorStateMachine& m = layer.stateMachines[static_cast<std::size_t>(s.machine)];
    for (std::size_t i = 0; i < m.behaviours.size() && Alive(); ++i) m.behaviours[i]->OnStateMachineEnter(*this, m.pathHash);
  }
  if (!Alive()) return;
  // Taken after the machine hooks, so a speed parameter they changed shows in the info.
  AnimatorStateInfo info = Info(li, state, time);
  for (std::size_t i = 0; i < s.behaviours.size() && Alive(); ++i) s.behaviours[i]->OnStateEnter(*this, info, li);
  if (s.machine >= 0) {
    const auto& mb = layer.stateMachines[static_cast<std::size_t>(s.machine)].behaviours;
    for (std::size_t i = 0; i < mb.size() && Alive(); ++i) mb[i]->OnStateEnter(*this, info, li);
  }
  for (std::size_t i = 0; i < layer.behaviours.size() && Alive(); ++i) layer.behaviours[i]->OnStateEnter(*this, info, li);
}

void Animator::CallUpdate(int li, int state, float time) {
  const AnimatorControllerLayer& layer = controller_->layers[static_cast<std::size_t>(li)];
  const AnimatorState& s = layer.states[static_cast<std::size_t>(state)];
  // Spares building the info when no behaviour would receive it.
  bool any = !s.behaviours.empty() || !layer.behaviours.empty() ||
             (s.machine >= 0 && !layer.stateMachines[static_cast<std::size_t>(s.machine)].behaviours.empty());
  if (!any) return;
  AnimatorStateInfo info = Info(li, state, time);
  for (std::size_t i = 0; i < s.behaviours.size() && Alive(); ++i) s.behaviours[i]->OnStateUpdate(*this, info, li);
  if (s.machine >= 0) {
    const auto& mb = layer.stateMachines[static_cast<std::size_t>(s.machine)].behaviours;
    for (std::size_t i = 0; i < mb.size() && Alive(); ++i) mb[i]->OnStateUpdate(*this, info, li);
  }
  for (std::size_t i = 0; i < layer.behaviours.size() && Alive(); ++i) layer.behaviours[i]->OnStateUpdate(*this, info, li);
}

// Machine exit hooks are not called here but in CallEnter, where both the old and the new state
// are known and a change of machine can be seen.
void Animator::CallExit(int li, int state, float time) {
  const AnimatorControllerLayer& layer = controller_->layers[static_cast<std::size_t>(li)];
  const AnimatorState& s = layer.states[static_cast<std::size_t>(state)];
  AnimatorStateInfo info = Info(li, state, time);
  for (std::size_t i = 0; i < s.behaviours.size() && Alive(); ++i) s.behaviours[i]->OnStateExit(*this, info, li);
  if (s.machine >= 0) {
    const auto& mb = layer.stateMachines[static_cast<std::size_t>(s.machine)].behaviours;
    for (std::size_t i = 0; i < mb.size() && Alive(); ++i) mb[i]->OnStateExit(*this, info, li);
  }
  for (std::size_t i = 0; i < layer.behaviours.size() && Alive(); ++i) layer.behaviours[i]->OnStateExit(*this, info, li);
}

// State changes are committed before any hook runs, so a hook sees (and may change) a
// consistent animator; a hook that switches the animator off ends the pass.
void Animator::Switch(int li, int dest, float time) {
  LayerRun& l = layers_[static_cast<std::size_t>(li)];
  // Copies, because the fields are overwritten before the exit hooks are told about the old
  // states.
  int oldCur = l.cur, oldNext = l.next;
  float oldCurT = l.curTime, oldNextT = l.nextTime;
  l.cur = dest;
  l.curTime = time;
  l.next = -1;
  if (oldNext >= 0) CallExit(li, oldNext, oldNextT);
  if (oldCur >= 0 && Alive()) CallExit(li, oldCur, oldCurT);
  // If a fade was running, its target was the last state entered, so the machine change is
  // measured from there.
  if (Alive()) CallEnter(li, dest, time, oldNext >= 0 ? oldNext : oldCur, false);
}

void Animator::BeginFade(int li, int dest, float seconds, float offset) {
  LayerRun& l = layers_[static_cast<std::size_t>(li)];
  // No duration, or no state to fade from, means a plain cut.
  if (!(seconds > 0) || l.cur < 0) {
    Switch(li, dest, offset);
    return;
  }
  int dropped = -1;
  float droppedT = 0;
  if (l.next >= 0) {
    // Interrupted: keep whichever of the two states is already mostly showing.
    if (l.fadeElapsed >= 0.5f * l.fadeDuration) {
      // The incoming state takes the current state's place and the old one is dropped. In a 0.2 s
      // fade this happens from 0.1 s on; at 0.05 s the incoming state is dropped instead.
      dropped = l.cur;
      droppedT = l.curTime;
      l.cur = l.next;
      l.curTime = l.nextTime;
    } else {
      dropped = l.next;
      droppedT = l.nextTime;
    }
  }
  // The state that stays is the one the new fade leaves, so it decides which machine hooks
  // CallEnter calls.
  int from = l.cur;
  l.next = dest;
  l.nextTime = offset;
  l.fadeElapsed = 0;
  l.fadeDuration = seconds;
  if (dropped >= 0) CallExit(li, dropped, droppedT);
  if (Alive()) CallEnter(li, dest, offset, from, false);
}

// Every condition must hold. An empty list holds at once, which lets a transition depend on exit
// time alone.
bool Animator::ConditionsHold(const AnimatorStateTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    // A condition without a resolved parameter blocks its transition.
    if (c.parameterIndex < 0) return false;
    const Param& p = params_[static_cast<std::size_t>(c.parameterIndex)];
    bool isInt = controller_->parameters[static_cast<std::size_t>(c.parameterIndex)].type == PT::Int;
    float v = isInt ? static_cast<float>(p.i) : p.f;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If: ok = p.b; break;
      case AnimatorConditionMode::IfNot: ok = !p.b; break;
      case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
      case AnimatorConditionMode::Less: ok = v < c.threshold; break;
      // Integers are compared as integers, with the fraction of the threshold cut off: 2.0 matches
      // exactly 2.
      case AnimatorConditionMode::Equals: ok = isInt ? p.i == static_cast<int>(c.threshold) : v == c.threshold; break;
      case AnimatorConditionMode::NotEqual: ok = isInt ? p.i != static_cast<int>(c.threshold) : v != c.threshold; break;
    }
    if (!ok) return false;
  }
  return true;
}

// Clears each trigger the started transition tests. Layers step in order, so a trigger used up by
// layer 0 is no longer set when layer 1 looks at it in the same pass.
void Animator::ConsumeTriggers(const AnimatorStateTransition& t) {
  for (const AnimatorCondition& c : t.conditions)
    if (c.parameterIndex >= 0 && controller_->parameters[static_cast<std::size_t>(c.parameterIndex)].type == PT::Trigger)
      params_[static_cast<std::size_t>(c.parameterIndex)].b = false;
}

bool Animator::ExitTimeReached(const AnimatorStateTransition& t, const AnimatorState& s, float prev, float now) const {
  // Total time counts here, so an exit time of 2.5 on a looping state is reached halfway through
  // its third loop. Once reached it stays reached, and the transition can start in any later pass
  // when its conditions hold.
  if (!s.loop || t.exitTime >= 1.0f) return now >= t.exitTime;
  // Looping states with an exit time below 1 may leave at that point of every loop.
  return std::floor(now - t.exitTime) > std::floor(prev - t.exitTime);
}

void Animator::StartTransition(int li, const AnimatorStateTransition& t) {
  // Triggers go before the hooks run, so one that a hook sets again survives for the next
  // transition.
  ConsumeTriggers(t);
  const LayerRun& l = layers_[static_cast<std::size_t>(li)];
  const AnimatorState& from = controller_->layers[static_cast<std::size_t>(li)].states[static_cast<std::size_t>(l.cur)];
  // A relative duration is a fraction of the state being left: 0.25 of a 2 s state fades for 0.5
  // s.
  float seconds = t.hasFixedDuration ? t.duration : t.duration * from.length;
  BeginFade(li, t.destinationState, seconds, t.offset);
}

// Fires the events with prev <= time < now. An event exactly at now is left for the next pass, so
// neighbouring passes neither miss nor repeat it. Going from 1.9 to 2.2 in a looping state, an
// event a tenth into the clip is tried at 1.1 and 2.1, and only the second fires.
void Animator::FireEvents(int li, int state, float prev, float now) {
  const AnimatorState& s = controller_->layers[static_cast<std::size_t>(li)].states[static_cast<std::size_t>(state)];
  // Standing still or running backwards fires nothing.
  if (s.events.empty() || !(now > prev)) return;
  int firstLoop = s.loop ? std::max(0, static_cast<int>(std::floor(prev))) : 0;
  int lastLoop = s.loop ? static_cast<int>(std::floor(now)) : 0;
  // A jump from 0 to 20 loops fires the events of loops 0 to 7 and drops the rest.
  lastLoop = std::min(lastLoop, firstLoop + kMaxEventLoopsPerPass - 1);
  for (int k = firstLoop; k <= lastLoop; ++k)
    for (const AnimationEvent& e : s.events) {
      float at = static_cast<float>(k) + e.time / s.length;
      if (at < prev || at >= now) continue;
      MessageArgs args{e.floatParameter, e.intParameter, e.stringParameter};
      bool received = false;
      const auto& comps = object()->components();
      // The event goes to all components, not just the first that takes it. The size is read again
      // each round, as a receiver may add components.
      for (std::size_t i = 0; i < comps.size() && Alive(); ++i) {
        if (comps[i]->destroyed()) continue;
        RunningComponentScope running(comps[i].get());
        if (comps[i]->OnMessage(e.functionName, args)) received = true;
      }
      if (!received) WarnOnce("animation event \"" + e.functionName + "\" has no receiver", state);
      if (!Alive()) return;
    }
}

void Animator::StepLayer(int li, float dt) {
  const AnimatorControllerLayer& layer = controller_->layers[static_cast<std::size_t>(li)];
  LayerRun& l = layers_[static_cast<std::size_t>(li)];
  if (l.cur < 0) return;
  // On the layer's first step a waiting request replaces the default state before any hook runs,
  // so the default is not entered and the requested fade is ignored.
  if (!l.started) {
    l.started = true;
    if (l.pending) {
      l.pending = false;
      l.cur = l.pendState;
      l.curTime = l.pendTime;
    }
    CallEnter(li, l.cur, l.curTime, -1, true);
    if (!Alive()) return;
  }
  // This also picks up a request made by the enter hooks just above.
  if (l.pending) {
    l.pending = false;
    float fade = l.pendFade;
    // For example 0.25 of a 0.8 s state is a 0.2 s fade.
    if (l.pendFadeNormalized) fade *= layer.states[static_cast<std::size_t>(l.cur)].length;
    BeginFade(li, l.pendState, fade, l.pendTime);
    if (!Alive()) return;
  }

  // Looked up only now, since the request above may have changed the current state.
  const AnimatorState& cs = layer.states[static_cast<std::size_t>(l.cur)];
  float prevCur = l.curTime;
  // Time is counted in lengths: 0.1 s at rate 1 in a 2 s state adds 0.05. It is not wrapped or
  // clamped here, because events and exit times need the running total.
  l.curTime += dt * StateRate(cs) / cs.length;
  float prevNext = 0;
  if (l.next >= 0) {
    const AnimatorState& ns = layer.states[static_cast<std::size_t>(l.next)];
    prevNext = l.nextTime;
    l.nextTime += dt * StateRate(ns) / ns.length;
    // Fades follow the animator's speed but not the state's rate, and the absolute value lets them
    // finish during backward play.
    l.fadeElapsed += std::fabs(dt);
  }

  FireEvents(li, l.cur, prevCur, l.curTime);
  if (!Alive()) return;
  if (l.next >= 0) FireEvents(li, l.next, prevNext, l.nextTime);
  if (!Alive()) return;
  CallUpdate(li, l.cur, l.curTime);
  if (l.next >= 0 && Alive()) CallUpdate(li, l.next, l.nextTime);
  if (!Alive()) return;

  // The fade is over and its target becomes the current state. Only the exit hook is called,
  // because BeginFade called the enter hook when the fade began.
  if (l.next >= 0 && l.fadeElapsed >= l.fadeDuration) {
    int old = l.cur;
    float oldT = l.curTime;
    l.cur = l.next;
    l.curTime = l.nextTime;
    l.next = -1;
    // The exit time test below needs the previous time of the state that is now current.
    prevCur = prevNext;
    CallExit(li, old, oldT);
    if (!Alive()) return;
  }
  // Transitions wait until a fade is over; only a request from Play or a cross-fade can interrupt
  // it.
  if (l.next >= 0) return;

  // One transition per layer and pass: any-state transitions first, then the state's own.
  const AnimatorState& now = layer.states[static_cast<std::size_t>(l.cur)];
  const AnimatorStateTransition* fire = nullptr;
  for (const AnimatorStateTransition& t : layer.anyStateTransitions) {
    if (t.destinationState < 0 || (t.destinationState == l.cur && !t.canTransitionToSelf)) continue;
    // The exit time of an any-state transition is measured on the state now playing.
    if (t.hasExitTime && !ExitTimeReached(t, now, prevCur, l.curTime)) continue;
    if (ConditionsHold(t)) {
      // The first transition in list order that holds wins.
      fire = &t;
      break;
    }
  }
  if (!fire)
    for (const AnimatorStateTransition& t : now.transitions) {
      if (t.destinationState < 0) continue;
      if (t.hasExitTime && !ExitTimeReached(t, now, prevCur, l.curTime)) continue;
      if (ConditionsHold(t)) {
        fire = &t;
        break;
      }
    }
  if (fire) StartTransition(li, *fire);
}

// Mixes one state's sampled pose into the layer's scratch values of the slots, as a running
// weighted mean. A state without a clip adds no weight, so during a fade the layer lets the lower
// layers show through by that share.
void Animator::Accumulate(int li, int state, float time, float weight) {
  const AnimatorState& s = controller_->layers[static_cast<std::size_t>(li)].states[static_cast<std::size_t>(state)];
  if (!s.motion || !(weight > 0)) return;
  // Looping time wraps, and -0.25 becomes 0.75, so backward play works. Other states hold their
  // first or last frame.
  float clipTime = s.loop ? (time - std::floor(time)) * s.length : Mathf::Clamp01(time) * s.length;
  s.motion->Sample(clipTime, sample_.data());
  std::size_t start = static_cast<std::size_t>(stateSlotStart_[static_cast<std::size_t>(layerStateBase_[static_cast<std::size_t>(li)] + state)]);
  std::size_t n = s.motion->bones().size();
  for (std::size_t i = 0; i < n; ++i) {
    int si = slotOfBone_[start + i];
    if (si < 0) continue;
    Slot& sl = slots_[static_cast<std::size_t>(si)];
    const BonePose& p = sample_[i];
    // The first pose for a bone replaces the scratch values, which may be left over from another
    // layer.
    if (sl.layerWeight <= 0) {
      sl.layerRot = p.rotation;
      sl.layerOffset = p.offset;
    } else {
      // The share of the newcomer in the total so far: with 0.7 already there and 0.3 added, f is
      // 0.3.
      float f = weight / (sl.layerWeight + weight);
      sl.layerRot = Q::Slerp(sl.layerRot, p.rotation, f);
      sl.layerOffset = glm::mix(sl.layerOffset, p.offset, f);
    }
    sl.layerWeight += weight;
  }
}

// Layers apply in order, each over the ones before it, on the bones its clips move.
void Animator::ApplyPose() {
  if (slots_.empty()) return;
  // Results are differences from the rest pose, so these values mean the bone is at rest.
  for (Slot& s : slots_) {
    s.result = kIdentity;
    s.offset = Vec3(0);
  }
  for (int li = 0; li < layerCount(); ++li) {
    const LayerRun& l = layers_[static_cast<std::size_t>(li)];
    float w = li == 0 ? 1.0f : l.weight;
    if (!(w > 0) || l.cur < 0) continue;
    // Weights start from zero in each layer, as the slots' scratch fields are shared by all
    // layers.
    for (Slot& s : slots_) s.layerWeight = 0;
    float f = l.next >= 0 && l.fadeDuration > 0 ? Mathf::Clamp01(l.fadeElapsed / l.fadeDuration) : 0.0f;
    Accumulate(li, l.cur, l.curTime, 1.0f - f);
    if (l.next >= 0) Accumulate(li, l.next, l.nextTime, f);
    for (Slot& s : slots_) {
      if (!(s.layerWeight > 0)) continue;
      // A bone moved only by the incoming state at fade 0.3, in a layer of weight 0.5, gets a
      // strength of 0.15 over the layers below.
      float a = w * std::min(1.0f, s.layerWeight);
      s.result = Q::Slerp(s.result, s.layerRot, a);
      s.offset = glm::mix(s.offset, s.layerOffset, a);
    }
  }
  // Written from the stored rest pose and not from the current one, so nothing drifts. Every bound
  // bone is set, also those that no clip moves in this pass.
  for (Slot& s : slots_)
    if (s.bone) {
      s.bone->SetLocalRotation(s.restRotation * s.result);
      s.bone->SetLocalPosition(s.restPosition + s.offset);
    }
}

void Animator::LookAtPass() {
  const auto& comps = object()->components();
  for (int li = 0; li < layerCount() && Alive(); ++li) {
    // The receivers run after the pose is written and before the look-at weight is read, so a
    // target or weight set in OnAnimatorIK counts in the same pass.
    if (!controller_->layers[static_cast<std::size_t>(li)].ikPass) continue;
    for (std::size_t i = 0; i < comps.size() && Alive(); ++i)
      if (!comps[i]->destroyed())
        if (auto* r = dynamic_cast<AnimatorIKReceiver*>(comps[i].get())) r->OnAnimatorIK(li);
  }
  if (!Alive() || lookSlot_ < 0 || !(lookWeight_ > 0)) return;
  Transform* head = slots_[static_cast<std::size_t>(lookSlot_)].bone;
  // A clamp of 0 allows 180 degrees, 0.5 allows 90 and 1 allows no turn.
  const float maxAngle = 180.0f * (1.0f - lookClamp_);
  // Turn that points the head's forward (+Z) at the target, limited by the clamp weight.
  auto turnToward = [&]() {
    Vec3 to = lookPosition_ - head->position();
    // With the target at the head itself there is no direction, and normalizing would divide by
    // zero.
    if (glm::dot(to, to) < 1e-8f) return kIdentity;
    return Q::RotateTowards(kIdentity, Q::FromToRotation(head->rotation() * kForward, glm::normalize(to)), maxAngle);
  };
  // The body takes its share through the bone above the head; the head does the rest.
  Transform* neck = head->parent();
  // The animator's own transform is left out, or looking would turn the whole object. At full
  // weights this bone takes half of the turn.
  if (lookBodyWeight_ > 0 && neck && neck != &transform())
    neck->SetRotation(Q::Slerp(kIdentity, turnToward(), lookWeight_ * lookBodyWeight_ * 0.5f) * neck->rotation());
  // The turn is worked out afresh because the step above has moved the head along; only the
  // remaining angle is left to it.
  head->SetRotation(Q::Slerp(kIdentity, turnToward(), lookWeight_ * lookHeadWeight_) * head->rotation());
}

// ---------------------------------------------------------------- Animators

Animators::Animators(Scene& scene) {
  (void)scene;
  list_.reserve(256);
}

void Animators::Add(Animator* a) {
  // A double entry would step the animator twice in a frame.
  if (std::find(list_.begin(), list_.end(), a) == list_.end()) list_.push_back(a);
}

// The entry is nulled, not erased, because OnAnimate may be walking the list by index and a shift
// would make it skip an animator.
void Animators::Remove(Animator* a) {
  auto it = std::find(list_.begin(), list_.end(), a);
  if (it == list_.end()) return;
  *it = nullptr;
  dirty_ = true;
}

int Animators::count() const {
  return static_cast<int>(std::count_if(list_.begin(), list_.end(), [](Animator* a) { return a != nullptr; }));
}

// The size is read again each round, so an animator enabled by a hook during the loop is still
// evaluated in this frame.
void Animators::OnAnimate(float dt) {
  // Index loop: a hook may enable (append) or disable (null out) animators.
  for (std::size_t i = 0; i < list_.size(); ++i)
    if (Animator* a = list_[i]) {
      RunningComponentScope running(a);  // state behaviours act for their animator
      a->Evaluate(dt);
    }
  // Emptied entries are dropped only now, when no index into the list is in use.
  if (dirty_) {
    list_.erase(std::remove(list_.begin(), list_.end(), nullptr), list_.end());
    dirty_ = false;
  }
}

}  // namespace gh
