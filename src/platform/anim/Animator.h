#pragma once
// The animator component and the Animators service that runs every animator of a scene once per
// frame, after the tweens and before OnLateUpdate: state machine (pending Play/CrossFade, time,
// animation events, state hooks, transitions), then the pose of the bones, then the look-at pass.
//
// Calls made between passes (Play, CrossFade, parameter sets) take effect in the next pass.
// Animation events are sent by name to every component of the animator's object (OnMessage).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/StateMachineBehaviour.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"

namespace gh {

struct AnimatorStateInfo {
  int fullPathHash = 0;   // "Layer.State" (or "Layer.Machine.State")
  int shortNameHash = 0;  // "State"
  int tagHash = 0;
  float normalizedTime = 0;  // whole part: loops done; keeps growing past 1 for one-shot states
  float length = 0;          // seconds of the clip
  float speed = 1;
  float speedMultiplier = 1;  // value of the state's speed parameter (1 without one)
  bool loop = false;
  std::string_view name;  // valid while the controller lives
  bool IsName(std::string_view n) const {
    int h = AnimatorNameHash(n);
    return h == shortNameHash || h == fullPathHash;
  }
  bool IsTag(std::string_view t) const { return AnimatorNameHash(t) == tagHash; }
};

// Components that want the look-at pass implement this next to Component; the animator calls it
// once per pass for every layer marked ikPass, after the pose, before the look-at is applied.
class AnimatorIKReceiver {
 public:
  virtual ~AnimatorIKReceiver() = default;
  virtual void OnAnimatorIK(int layerIndex) = 0;
};

enum class AnimatorUpdateMode : uint8_t { Normal, UnscaledTime };

class Animator : public Component {
 public:
  Animator();
  ~Animator() override;

  static constexpr int StringToHash(std::string_view name) { return AnimatorNameHash(name); }
  // Room in the scene's animator list for `count` more, so animators switched on in play (a
  // wave's zombies) grow nothing.
  static void Reserve(Scene& scene, std::size_t count);

  // Playback speed of the whole animator.
  float speed = 1;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  // The bone the look-at pass turns (a name searched below the object, or a path with '/').
  std::string lookAtBone = "head";

  // The controller; swapping keeps the values of parameters whose name and kind match, and starts
  // every layer in its default state with its default weight; the controller already in use
  // changes nothing. A swap requested from inside the
  // animator's own pass (a hook or event) is applied at the end of that pass.
  const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return controller_; }
  void SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller);
  // Binds the clips' bone names to transforms again (after the hierarchy changed) and takes the
  // bones' current local values as their rest pose. Done automatically on the first pass.
  void Rebind();

  // ---- states. layer -1: the first layer that has the state. Unknown states: one warning, no change.
  void Play(std::string_view state, int layer = -1, float normalizedTime = 0);
  void Play(int stateHash, int layer = -1, float normalizedTime = 0);
  // Fades from the playing state over normalizedDuration of its length.
  void CrossFade(std::string_view state, float normalizedDuration, int layer = -1, float normalizedTimeOffset = 0);
  void CrossFade(int stateHash, float normalizedDuration, int layer = -1, float normalizedTimeOffset = 0);
  void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1, float fixedTimeOffset = 0);
  void CrossFadeInFixedTime(int stateHash, float seconds, int layer = -1, float fixedTimeOffset = 0);

  // During a transition: the state fading out; Next: the one fading in.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  bool HasState(int layer, int stateHash) const;

  // ---- layers
  int layerCount() const;
  int GetLayerIndex(std::string_view name) const;  // -1 when absent
  std::string_view GetLayerName(int layer) const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);  // clamped to 0..1; the first layer stays at 1

  // ---- parameters, by name or by StringToHash id. Unknown names or wrong kinds change nothing
  // (one warning per animator) and read as 0 / false.
  int parameterCount() const { return static_cast<int>(params_.size()); }
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  void SetFloat(int id, float value);
  // Moves toward value, ~95 % of the way in dampTime, the same at any frame rate.
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    SetFloat(StringToHash(name), value, dampTime, deltaTime);
  }
  void SetFloat(int id, float value, float dampTime, float deltaTime);
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
  float GetFloat(int id) const;
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
  void SetInteger(int id, int value);
  int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
  int GetInteger(int id) const;
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  void SetBool(int id, bool value);
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  bool GetBool(int id) const;  // also reads a trigger
  // A trigger stays set until a transition that tests it fires (or ResetTrigger).
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  void ResetTrigger(int id);

  // ---- look-at pass (call from OnAnimatorIK or any time before the pass; values persist)
  // clampWeight: 0 lets the head turn all the way, 1 not at all (0.5: up to 90 degrees).
  void SetLookAtWeight(float weight, float bodyWeight = 0, float headWeight = 1, float eyesWeight = 0,
                       float clampWeight = 0.5f);
  void SetLookAtPosition(Vec3 worldPosition) { lookPosition_ = worldPosition; }
  float lookAtWeight() const { return lookWeight_; }

  // The transform a clip bone name is bound to (after the first pass or Rebind); nullptr if none.
  Transform* GetBone(std::string_view name) const;

  // Hooks.
  void OnEnable() override;
  void OnDisable() override;

  // The Animators service: one pass.
  void Evaluate(float dt);

 private:
  struct Param {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct LayerRun {
    float weight = 1;
    int cur = -1;
    float curTime = 0;
    int next = -1;
    float nextTime = 0;
    float fadeElapsed = 0;
    float fadeDuration = 0;
    bool started = false;  // entry hooks of the default state have run
    // Request from Play/CrossFade, applied at the start of the next pass.
    bool pending = false;
    int pendState = -1;
    float pendTime = 0;
    float pendFade = 0;  // seconds; 0: Play
    bool pendFadeNormalized = false;
  };
  struct Slot {
    Transform* bone = nullptr;
    Quat restRotation{1, 0, 0, 0};
    Vec3 restPosition{0};
    Quat result{1, 0, 0, 0};
    Vec3 offset{0};
    Quat layerRot{1, 0, 0, 0};
    Vec3 layerOffset{0};
    float layerWeight = 0;
  };

  void Bind();
  void BindBones();
  int ParamIndex(int id, AnimatorControllerParameterType a, AnimatorControllerParameterType b) const;
  void WarnOnce(std::string_view what, int id) const;
  int ResolveLayer(int stateHash, int layer) const;
  void Request(int stateHash, int layer, float time, float fade, bool normalized, bool fixedOffset);
  void RestoreRest();
  Transform* FindBone(std::string_view name) const;
  int MachineOf(int li, int state) const;
  void Accumulate(int li, int state, float time, float weight);
  void StepLayer(int li, float dt);
  void StartTransition(int li, const AnimatorStateTransition& t);
  void BeginFade(int li, int dest, float seconds, float offset);
  void Switch(int li, int dest, float time);
  bool ConditionsHold(const AnimatorStateTransition& t) const;
  void ConsumeTriggers(const AnimatorStateTransition& t);
  bool ExitTimeReached(const AnimatorStateTransition& t, const AnimatorState& s, float prev, float now) const;
  float StateRate(const AnimatorState& s) const;
  AnimatorStateInfo Info(int li, int state, float time) const;
  void FireEvents(int li, int state, float prev, float now);
  void CallEnter(int li, int state, float time, int fromState, bool layerStart);
  void CallUpdate(int li, int state, float time);
  void CallExit(int li, int state, float time);
  void ApplyPose();
  void LookAtPass();
  bool Alive() const { return isActiveAndEnabled(); }

  std::shared_ptr<AnimatorController> controller_;
  std::shared_ptr<AnimatorController> pendingController_;
  bool swapPending_ = false;
  bool evaluating_ = false;
  bool bonesBound_ = false;
  mutable bool warned_ = false;
  std::vector<Param> params_;
  std::vector<LayerRun> layers_;
  std::vector<int> layerStateBase_;   // flat index of each layer's first state
  std::vector<int> stateSlotStart_;   // per flat state: start in slotOfBone_
  std::vector<int> slotOfBone_;       // per clip bone of each state: its slot (-1: not found)
  std::vector<Slot> slots_;
  std::vector<BonePose> sample_;
  int lookSlot_ = -1;
  float lookWeight_ = 0, lookBodyWeight_ = 0, lookHeadWeight_ = 1, lookClamp_ = 0.5f;
  Vec3 lookPosition_{0};
};

// Runs the animators of a scene in its animate phase.
class Animators : public SceneService {
 public:
  static constexpr bool kPlatformService = true;
  explicit Animators(Scene& scene);
  void OnAnimate(float dt) override;
  void Add(Animator* a);
  void Remove(Animator* a);
  void Reserve(std::size_t more) { list_.reserve(list_.size() + more); }
  int count() const;

 private:
  std::vector<Animator*> list_;
  bool dirty_ = false;
};

}  // namespace gh
