// The animator's state machine: parameters, triggers, transitions, events, hooks, cross-fades and
// controller swaps, all driven by the headless frame loop.
#include <cmath>
#include <memory>

#include "AnimTestScene.h"
#include "platform/core/Log.h"
#include "platform/core/SceneInternal.h"
#include "platform/core/Tween.h"

namespace gh::test {
namespace {

using PT = AnimatorControllerParameterType;
using CM = AnimatorConditionMode;

// Idle (loop) --Go--> Attack (0.5 s, one-shot) --at its end--> Idle.
std::shared_ptr<AnimatorController> AttackController(std::shared_ptr<CountingHook> attackHook) {
  auto c = std::make_shared<AnimatorController>("Attack");
  c->AddParameter("Go", PT::Trigger);
  auto& base = c->AddLayer("Base Layer");
  auto& idle = base.AddState("Idle", Clip("idle", 1.0f));
  idle.loop = true;
  // With a zero duration the switch needs no blend, so a single frame after SetTrigger already
  // shows Attack as the current state.
  idle.AddTransition("Attack").When(CM::If, "Go").Duration(0);
  auto& attack = base.AddState("Attack", Clip("attack", 0.5f));
  // No condition, only an exit time: the attack leaves by itself when its 0.5 s clip has played
  // through once.
  attack.AddTransition("Idle").ExitTime(1.0f).Duration(0);
  // The hook may be null. It sits on Attack alone, so its enter count is the number of attacks.
  if (attackHook) attack.AddBehaviour(attackHook);
  return c;
}

TEST_F(AnimTest, TriggerFiresItsTransitionOnceAndIsConsumed) {
  auto hook = std::make_shared<CountingHook>();
  Animator* a = MakeAnimated(AttackController(hook));
  Step(2);
  a->SetTrigger("Go");
  // A trigger reads as a set bool until a transition takes it, which cannot happen before the next
  // animator pass.
  EXPECT_TRUE(a->GetBool("Go"));
  Step();
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Attack"));
  EXPECT_FALSE(a->GetBool("Go")) << "the transition consumes its trigger";
  // Six attack lengths. A trigger that was left set would start further attacks in this time and
  // raise the enter count.
  StepSeconds(3.0f);
  EXPECT_EQ(hook->enters, 1) << "one trigger, one attack";
  EXPECT_EQ(hook->exits, 1);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

  // A trigger set while no transition tests it waits for one; ResetTrigger withdraws it.
  a->SetTrigger("Go");
  Step();
  a->SetTrigger("Go");  // during the attack: nothing tests it there
  // Long enough for the running attack to end after 0.5 s and for the waiting trigger to start the
  // next. With the first attack and the one just started, that makes three entries.
  StepSeconds(1.0f);
  EXPECT_EQ(hook->enters, 3) << "the waiting trigger fires again once back in Idle";
  StepSeconds(1.0f);
  a->SetTrigger("Go");
  // Set and withdrawn between two frames, so no pass ever sees the trigger and the count stays at
  // 3.
  a->ResetTrigger("Go");
  StepSeconds(1.0f);
  EXPECT_EQ(hook->enters, 3);
}

struct EventCase {
  const char* name;
  bool loop;
  // Game times in seconds. They match clip times because the animator starts with the scene, give
  // or take a frame.
  std::vector<float> expectedTimes;
};

class AnimationEvents : public AnimTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(AnimationEvents, CallTheirMethodAtTheirClipTime) {
  const EventCase& c = GetParam();
  auto ctrl = std::make_shared<AnimatorController>();
  auto& st = ctrl->AddLayer("Base Layer").AddState("Walk", Clip("walk", 1.0f));
  st.loop = c.loop;
  st.AddEvent(0.25f, "Step", 0.5f, 7, "left");
  SceneObject* o = scene->CreateObject("Zombie");
  // The receiver sits on the same object as the animator, and the event reaches it by method name
  // through OnMessage.
  auto* rx = o->AddComponent<EventReceiver>();
  o->AddComponent<Animator>()->SetRuntimeAnimatorController(ctrl);
  // For the loop this passes 0.25, 1.25 and 2.25 and ends before 3.25. The one-shot runs 1.5 s
  // past its end, where its event must not fire again.
  StepSeconds(2.5f);
  // An assertion rather than an expectation, because the loop below indexes calls by the expected
  // count.
  ASSERT_EQ(rx->calls.size(), c.expectedTimes.size());
  for (std::size_t i = 0; i < c.expectedTimes.size(); ++i) {
    EXPECT_NEAR(rx->calls[i].time, c.expectedTimes[i], 1.0f / 60.0f + 1e-4f);
    EXPECT_EQ(rx->calls[i].method, "Step");
    EXPECT_EQ(rx->calls[i].f, 0.5f);
    EXPECT_EQ(rx->calls[i].i, 7);
    EXPECT_EQ(rx->calls[i].s, "left");
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, AnimationEvents,
                         ::testing::Values(EventCase{"looping", true, {0.25f, 1.25f, 2.25f}},
                                           EventCase{"one_shot", false, {0.25f}}),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

TEST_F(AnimTest, EventsAtTheStartAndTheEndOfAClipFireOncePerPlay) {
  auto ctrl = std::make_shared<AnimatorController>();
  auto& base = ctrl->AddLayer("Base Layer");
  base.AddState("Idle").loop = true;
  auto& reload = base.AddState("Reload", Clip("reload", 0.5f));
  // Added with the later event first, while the checks below expect Hit before AnimationEnded:
  // events fire by clip time, not in the order they were added. The two times are the exact ends
  // of the 0.5 s clip, where an event is easily missed or fired twice.
  reload.AddEvent(0.5f, "AnimationEnded").AddEvent(0.0f, "Hit");
  SceneObject* o = scene->CreateObject("Arms");
  auto* rx = o->AddComponent<EventReceiver>();
  Animator* a = o->AddComponent<Animator>();
  a->SetRuntimeAnimatorController(ctrl);
  // One frame in Idle first, so that the Play below is a real change of state.
  Step();
  a->Play("Reload", 0, 0);
  // Twice the clip's length, so the state rests at its end for another half second. An end event
  // that repeated there would push the total above two events for each of the two plays.
  StepSeconds(1.0f);
  a->Play("Reload", 0, 0);
  StepSeconds(1.0f);
  ASSERT_EQ(rx->calls.size(), 4u);
  EXPECT_EQ(rx->calls[0].method, "Hit");
  EXPECT_EQ(rx->calls[1].method, "AnimationEnded");
  EXPECT_NEAR(rx->calls[1].time - rx->calls[0].time, 0.5f, 1.0f / 60.0f + 1e-4f);
  EXPECT_EQ(rx->calls[2].method, "Hit");
}

TEST_F(AnimTest, StateHookRunsAtEveryEntryAndMachineHookWhenItsMachineIsEntered) {
  auto fireHook = std::make_shared<CountingHook>();
  auto idleMachineHook = std::make_shared<CountingHook>();
  auto layerHook = std::make_shared<CountingHook>();
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("IdleRandom", PT::Int);
  c->AddParameter("Chase", PT::Bool);
  auto& base = c->AddLayer("Base Layer");
  base.AddBehaviour(layerHook);
  base.defaultState = "Idle A";
  // Idle is a group of states here, not a state. Its second argument names the state that is
  // played when the group itself is the target.
  base.AddStateMachine("Idle", "Idle A").AddBehaviour(idleMachineHook);
  auto& idleA = base.AddState("Idle A", Clip("a", 0.5f));
  // States join a machine by its name. Moving from Idle A to Idle B stays inside Idle, so it
  // counts as a state entry but not as a machine entry.
  idleA.stateMachine = "Idle";
  idleA.AddTransition("Idle B").ExitTime(1.0f).Duration(0);
  auto& idleB = base.AddState("Idle B", Clip("b", 0.5f));
  idleB.stateMachine = "Idle";
  idleB.loop = true;
  auto& chase = base.AddState("Chase", Clip("chase", 1.0f));
  chase.loop = true;
  chase.AddTransition("Idle").When(CM::IfNot, "Chase").Duration(0.1f);  // back through the machine's entry
  // Can be taken from whichever state the layer is in, so neither idle state needs a transition of
  // its own to Chase.
  base.AddAnyStateTransition("Chase").When(CM::If, "Chase").Duration(0.1f);
  auto& overlay = c->AddLayer("Layer Overlay", 1);
  overlay.AddState("Empty").loop = true;
  overlay.AddState("Fire", Clip("fire", 0.3f)).AddBehaviour(fireHook).AddTransition("Empty").ExitTime(1).Duration(0.05f);

  Animator* a = MakeAnimated(c);
  // Idle A ends after 0.5 s and Idle B follows, which gives two state entries but one machine
  // entry.
  StepSeconds(1.0f);
  EXPECT_EQ(layerHook->machineEnters, 1) << "the layer starts once";
  EXPECT_EQ(idleMachineHook->machineEnters, 1);
  EXPECT_EQ(idleMachineHook->enters, 2) << "machine hooks see every state inside";
  EXPECT_EQ(layerHook->enters, 2);

  a->SetBool("Chase", true);
  StepSeconds(0.5f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Chase"));
  EXPECT_EQ(idleMachineHook->machineExits, 1);
  a->SetBool("Chase", false);
  // Shorter than Idle A's 0.5 s clip, so the layer has not yet moved on to Idle B when its state
  // is read below.
  StepSeconds(0.3f);
  EXPECT_EQ(idleMachineHook->machineEnters, 2) << "entered again through its default state";
  // IsName takes the full path of layer, machine and state as well as the bare state name used
  // above.
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Idle.Idle A"));

  // Repeated shots re-enter the same state, also while the previous one is still fading.
  int overlayLayer = a->GetLayerIndex("Layer Overlay");
  // Six frames are 0.1 s and Fire lasts 0.3 s, so the second and third shots arrive while Fire is
  // still playing. Each must count as a new entry, not be dropped because the state is already
  // active.
  for (int shot = 0; shot < 3; ++shot) {
    a->CrossFade("Fire", 0.05f, overlayLayer, 0);
    Step(6);
  }
  // Lets the last shot end and fade to Empty, so that every entry has its matching exit.
  StepSeconds(1.0f);
  EXPECT_EQ(fireHook->enters, 3);
  EXPECT_EQ(fireHook->exits, 3);
  EXPECT_GT(fireHook->updates, 0);
}

class DampedFloat : public AnimTest, public ::testing::WithParamInterface<int> {};

// Feeds the damped set every frame, as the character does with its locomotion values.
class DampFeeder : public Component {
 public:
  // Must be set before the first frame, since OnUpdate uses it unchecked.
  Animator* anim = nullptr;
  float target = 1, damp = 0.3f;
  // Hashed once and passed as an id. The test reads the same parameter back by name, so both ways
  // must reach one value.
  int id = Animator::StringToHash("Movement");
  void OnUpdate() override { anim->SetFloat(id, target, damp, Time::deltaTime()); }
};

TEST_P(DampedFloat, Reaches95PercentInAboutTheDampTimeAtAnyFrameRate) {
  const int fps = GetParam();
  const float dt = 1.0f / static_cast<float>(fps);
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("Movement", PT::Float);
  c->AddLayer("Base Layer").AddState("Idle");
  Animator* a = MakeAnimated(c);
  auto* feed = a->object()->AddComponent<DampFeeder>();
  feed->anim = a;
  StepSeconds(0.1f, dt);
  // The value follows 1 - exp(-3 * time / damp). After 0.1 s with damp 0.3 that is 1 - exp(-1),
  // about 0.632. It must hold at 30 and at 240 frames per second, so the damping cannot be a fixed
  // share per frame.
  EXPECT_NEAR(a->GetFloat("Movement"), 1.0f - std::exp(-1.0f), 0.01f) << "a third of the way, the same curve at every rate";
  StepSeconds(0.2f, dt);
  // After the full 0.3 s the curve gives 1 - exp(-3), about 0.950.
  EXPECT_GE(a->GetFloat("Movement"), 0.94f);
  EXPECT_LE(a->GetFloat("Movement"), 0.96f);
  feed->target = 0;
  StepSeconds(0.3f, dt);
  // The remaining 0.95 shrinks by exp(-3) to about 0.047, just under the limit.
  EXPECT_LE(a->GetFloat("Movement"), 0.06f) << "and back down the same way";
  feed->damp = 0;
  // A single frame. With damp 0 the value must be exactly the target, which is why the check below
  // has no tolerance.
  StepSeconds(0.0f + dt, dt);
  EXPECT_EQ(a->GetFloat("Movement"), 0.0f) << "no damping sets at once";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, DampedFloat, ::testing::Values(30, 240),
                         [](const auto& testParam) { return std::to_string(testParam.param) + "fps"; });

TEST_F(AnimTest, CrossFadeBlendsThenLandsInItsState) {
  auto c = std::make_shared<AnimatorController>();
  auto& base = c->AddLayer("Base Layer");
  base.AddState("Idle", Clip("idle", 1.0f)).loop = true;
  base.AddState("Run", Clip("run", 2.0f)).loop = true;
  base.AddState("Inspect", Clip("inspect", 1.0f));
  Animator* a = MakeAnimated(c);
  Step(3);
  // Both numbers are shares, not seconds: the duration is a share of the current state's length,
  // and the offset 0.25 is a share of Run, or 0.5 s into its 2 s clip.
  a->CrossFade("Run", 0.5f, 0, 0.25f);  // half of Idle's one second
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "takes effect in the next pass";
  Step();
  EXPECT_TRUE(a->IsInTransition(0));
  EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Run"));
  StepSeconds(0.6f);
  EXPECT_FALSE(a->IsInTransition(0));
  AnimatorStateInfo run = a->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(run.IsName("Run"));
  EXPECT_FLOAT_EQ(run.length, 2.0f);
  // Run advances from the moment the fade begins, not from its end. With the single frame before,
  // 0.617 s have passed, which is 0.308 of a 2 s clip, so about 0.558 is expected.
  EXPECT_NEAR(run.normalizedTime, 0.25f + (0.6f + 1.0f / 60.0f) / 2.0f, 0.02f);

  // In fixed time, with an offset in seconds.
  a->CrossFadeInFixedTime("Inspect", 0.2f, 0, 0.5f);
  // Half of the 0.2 s fade, so it is still blending here; the next 0.15 s carry it past the end.
  StepSeconds(0.1f);
  EXPECT_TRUE(a->IsInTransition(0));
  StepSeconds(0.15f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Inspect"));
  // Inspect lasts one second, so its offset of 0.5 s is also 0.5 in normalized time, and 0.25 s of
  // play bring it to 0.75.
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f + 0.25f, 0.03f);

  // A zero-length cross-fade and Play switch at once.
  a->CrossFade("Idle", 0, 0);
  Step();
  EXPECT_FALSE(a->IsInTransition(0));
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimTest, StateSpeedIsMultipliedByItsSpeedParameter) {
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("AnimationReloadSpeed", PT::Float, 1);
  auto& reload = c->AddLayer("Base Layer").AddState("Reload", Clip("reload", 1.0f));
  reload.loop = true;
  reload.speed = 1.5f;
  reload.speedParameter = "AnimationReloadSpeed";
  Animator* a = MakeAnimated(c);
  // The real speeds are 1.5, 3 and 0.75, so half a second covers 0.75, 1.5 and 0.375 of the clip.
  // Play at offset 0 restarts the state for each case; otherwise the times would add up.
  for (float mult : {1.0f, 2.0f, 0.5f}) {
    a->SetFloat("AnimationReloadSpeed", mult);
    a->Play("Reload", 0, 0);
    StepSeconds(0.5f);
    AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_NEAR(info.normalizedTime, 0.5f * 1.5f * mult, 0.04f) << mult;
    // The reported multiplier is the parameter's value alone, without the state's own 1.5.
    EXPECT_FLOAT_EQ(info.speedMultiplier, mult);
  }
}

TEST_F(AnimTest, ExitTimesOfOneShotAndLoopingStates) {
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("Stop", PT::Bool);
  auto& base = c->AddLayer("Base Layer");
  auto& open = base.AddState("Reload Open", Clip("open", 0.5f));
  // 0.8 of the 0.5 s clip is 0.4 s, so the exit starts before the clip has ended.
  open.AddTransition("Reload Insert").ExitTime(0.8f).Duration(0.1f, false);
  auto& insert = base.AddState("Reload Insert", Clip("insert", 0.4f));
  insert.loop = true;
  // Leaves only at the end of a loop, once the flag is set.
  insert.AddTransition("Reload Close").ExitTime(0.99f).When(CM::If, "Stop").Duration(0);
  base.AddState("Reload Close", Clip("close", 0.5f));
  Animator* a = MakeAnimated(c);
  StepSeconds(0.5f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Reload Insert")) << "left at 0.8 of its 0.5 s";
  StepSeconds(1.0f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Reload Insert")) << "loops while the flag is clear";
  StepSeconds(0.5f / 3.0f);  // land mid-loop
  a->SetBool("Stop", true);
  float before = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
  // Several loops are done, so the normalized time is far above 0.99. A plain test for being past
  // 0.99 would leave at once when the flag is set; the exit point has to be met anew in every
  // loop.
  Step();
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Reload Insert")) << "not before the end of the loop";
  // Time left to the next exit point, in seconds. If before is 3.17, floor(2.18) + 1.99 = 3.99 is
  // the next one, 0.82 loops away, and at 0.4 s a loop that is about 0.33 s. Two extra frames
  // below absorb rounding.
  float toEnd = (std::floor(before - 0.99f) + 1.99f - before) * 0.4f;
  StepSeconds(toEnd + 2.0f / 60.0f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Reload Close"));
}

TEST_F(AnimTest, ControllerSwapKeepsParameterValuesByNameAndKind) {
  auto first = std::make_shared<AnimatorController>("Rifle");
  first->AddParameter("Aiming", PT::Float);
  first->AddParameter("Reloading", PT::Bool);
  first->AddParameter("Mode", PT::Int);
  first->AddParameter("Rifle Only", PT::Float);
  first->AddLayer("Base Layer").AddState("Rifle Idle").loop = true;
  auto second = std::make_shared<AnimatorController>("Pistol");
  second->AddParameter("Mode", PT::Float, 0.25f);  // same name, another kind
  second->AddParameter("Reloading", PT::Bool);
  second->AddParameter("Aiming", PT::Float);
  second->AddParameter("Pistol Only", PT::Int, 3);
  second->AddLayer("Base Layer").AddState("Pistol Idle").loop = true;
  second->AddLayer("Layer Actions", 0.5f).AddState("Reload");

  Animator* a = MakeAnimated(first);
  a->SetFloat("Aiming", 0.7f);
  a->SetBool("Reloading", true);
  a->SetInteger("Mode", 2);
  Step(3);
  // Outside a pass the swap takes effect inside the call: the parameters, layers and current state
  // checked below are already the new controller's, with no frame in between.
  a->SetRuntimeAnimatorController(second);
  EXPECT_FLOAT_EQ(a->GetFloat("Aiming"), 0.7f);
  EXPECT_TRUE(a->GetBool("Reloading"));
  EXPECT_FLOAT_EQ(a->GetFloat("Mode"), 0.25f) << "a kind change takes the new default";
  EXPECT_EQ(a->GetInteger("Pistol Only"), 3);
  EXPECT_EQ(a->GetLayerIndex("Layer Actions"), 1);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.5f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Pistol Idle"));
  // Moved off the controller's own 0.5, so that a reset by the repeated assignment below would
  // show.
  a->SetLayerWeight(1, 1);
  StepSeconds(0.5f);
  a->SetRuntimeAnimatorController(second);
  // Pistol Idle has no clip, yet its time still runs, so a restart would be seen as a value near
  // 0.
  EXPECT_GT(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4f) << "the same controller again: nothing restarts";
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 1.0f);
  a->SetRuntimeAnimatorController(first);
  EXPECT_FLOAT_EQ(a->GetFloat("Aiming"), 0.7f);
  // The Int value 2 was lost when Mode became a Float, and the Float 0.25 is lost on the way back.
  // Aiming is a Float in both controllers and survives both swaps.
  EXPECT_EQ(a->GetInteger("Mode"), 0) << "kind changed twice: default again";
  EXPECT_EQ(a->GetLayerIndex("Layer Actions"), -1);
}

TEST_F(AnimTest, LayersByNameWithClampedWeightsAndAFixedBaseLayer) {
  auto c = std::make_shared<AnimatorController>();
  c->AddLayer("Base Layer").AddState("Idle");
  c->AddLayer("Layer Attack", 0).AddState("Attack");
  Animator* a = MakeAnimated(c);
  EXPECT_EQ(a->layerCount(), 2);
  EXPECT_EQ(a->GetLayerIndex("Layer Attack"), 1);
  EXPECT_EQ(a->GetLayerIndex("Nope"), -1);
  EXPECT_EQ(a->GetLayerName(1), "Layer Attack");
  // Weights are held to the range 0 to 1: 1.7 becomes 1 and -1 becomes 0.
  a->SetLayerWeight(1, 1.7f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 1.0f);
  a->SetLayerWeight(1, -1);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.0f);
  // The base layer has nothing below it to blend over, so its weight stays 1 whatever is set.
  a->SetLayerWeight(0, 0.2f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(0), 1.0f);
  a->SetLayerWeight(9, 1);  // ignored
  EXPECT_FLOAT_EQ(a->GetLayerWeight(9), 0.0f);
  // A tween drives a layer weight, as the zombie's attack layer does; the pass sees it that frame.
  scene->tweens().Float(0, 1, 0.3f, [a](float w) { a->SetLayerWeight(1, w); }).SetEase(Ease::Linear);
  StepSeconds(0.35f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 1.0f);
}

// Plays a state in OnUpdate and reads it back in OnLateUpdate of the same frame.
class SameFrameProbe : public Component {
 public:
  Animator* anim = nullptr;
  bool request = false, sawNew = false;
  void OnUpdate() override {
    // Sent in OnUpdate, so the animator pass of this same frame has to pick it up before
    // OnLateUpdate reads the state.
    if (request) anim->Play("B", 0, 0);
  }
  void OnLateUpdate() override {
    if (request) sawNew = anim->GetCurrentAnimatorStateInfo(0).IsName("B");
    // Cleared after the read, so one request covers exactly one frame and B is not restarted in
    // the next.
    request = false;
  }
};

TEST_F(AnimTest, AnimatorsRunAfterUpdateAndBeforeLateUpdateAndFollowTheirClock) {
  auto c = std::make_shared<AnimatorController>();
  auto& base = c->AddLayer("Base Layer");
  base.AddState("A", Clip("a", 1.0f)).loop = true;
  base.AddState("B", Clip("b", 1.0f)).loop = true;
  Animator* a = MakeAnimated(c);
  auto* probe = a->object()->AddComponent<SameFrameProbe>();
  probe->anim = a;
  Step();
  probe->request = true;
  Step();
  EXPECT_TRUE(probe->sawNew);

  float t0 = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
  // Scale 0 stops an animator on game time. After the switch to unscaled time below, the same half
  // second moves it on although the scale is still 0.
  Time::SetTimeScale(0);
  StepSeconds(0.5f);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, t0) << "frozen with game time";
  a->updateMode = AnimatorUpdateMode::UnscaledTime;
  StepSeconds(0.5f);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, t0 + 0.5f, 0.01f);
  // Time is shared by everything in the process, so the scale is put back before going on.
  Time::SetTimeScale(1);
  a->SetEnabled(false);
  StepSeconds(0.5f);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, t0 + 0.5f, 0.01f) << "a disabled animator holds";
  a->SetEnabled(true);
  a->speed = 2;
  StepSeconds(0.5f);
  // Nothing was added while disabled; then 0.5 s at speed 2 add 1.0 to the t0 + 0.5 held before.
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, t0 + 1.5f, 0.02f);
}

// Switches its own object off from an animation event, as a reset would.
class SelfDisabler : public Component {
 public:
  int calls = 0;
  bool OnMessage(std::string_view m, const MessageArgs&) override {
    if (m == "Vanish") {
      ++calls;
      // This runs while the animator is still in the middle of its pass over the events.
      object()->SetActive(false);
    }
    if (m == "Replay") {
      ++calls;
      GetComponent<Animator>()->Play("Loop", 0, 0);
    }
    // The result says whether the message was handled, so NobodyListens is reported as unhandled.
    return m == "Vanish" || m == "Replay";
  }
};

TEST_F(AnimTest, BadReferencesAndHostileCallsFailCleanly) {
  // Created before the controller is resolved, so that it catches the errors counted below.
  Log::Capture log;
  auto c = std::make_shared<AnimatorController>("Broken");
  c->AddParameter("Speed", PT::Float);
  auto& base = c->AddLayer("Base Layer");
  auto& idle = base.AddState("Idle", Clip("idle", 0.5f));
  idle.loop = true;
  // Speed is set to 5 later, which meets this condition. Only the missing target keeps the
  // transition from firing.
  idle.AddTransition("Nowhere").When(CM::Greater, "Speed", 0.1f);
  idle.AddTransition("Loop").When(CM::If, "Missing");
  idle.AddTransition("Loop");  // neither condition nor exit time
  auto& loop = base.AddState("Loop", Clip("loop", 0.5f));
  loop.loop = true;
  loop.AddEvent(0.1f, "Vanish").AddEvent(0.2f, "NobodyListens");
  EXPECT_FALSE(c->Resolve());
  // One error for each faulty transition: an unknown target, an unknown parameter, and one with
  // nothing to decide when it fires.
  EXPECT_EQ(log.Count(LogLevel::Error), 3u);

  Animator* a = MakeAnimated(c);
  auto* dis = a->object()->AddComponent<SelfDisabler>();
  a->SetFloat("Speed", 5);
  a->SetFloat("Nope", 1);
  a->SetInteger("Speed", 3);  // wrong kind
  EXPECT_EQ(a->GetFloat("Nope"), 0.0f);
  // The call with the wrong kind leaves the value alone: it stays 5 and does not become 3.
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 5.0f);
  a->Play("No Such State");
  a->CrossFade(12345, 0.1f, 7);
  StepSeconds(1.0f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "bad transitions never fire";
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << "one warning per animator";

  // An event that switches its object off ends the pass; the animator resumes when it comes back.
  a->Play("Loop", 0, 0);
  // Vanish fires 0.1 s into Loop and switches the object off, so the animator gets no further and
  // the count stops at 1.
  StepSeconds(0.5f);
  EXPECT_FALSE(a->object()->activeSelf());
  EXPECT_EQ(dis->calls, 1);
  a->object()->SetActive(true);
  StepSeconds(0.5f);
  EXPECT_EQ(dis->calls, 2);
  // The second Vanish has switched the object off again. It holds the scene's only animator at
  // this point, so the service has none left to run.
  EXPECT_EQ(detail::SceneAccess::Service<Animators>(*scene).count(), 0);

  // A controller-less animator, and one that loses its controller, do nothing.
  Animator* empty = scene->CreateObject("Empty")->AddComponent<Animator>();
  empty->SetTrigger("Go");
  empty->Play("Idle");
  Step();
  // With no controller there is no state, and the info comes back empty with a hash of 0.
  EXPECT_EQ(empty->GetCurrentAnimatorStateInfo(0).shortNameHash, 0);
  // The object is inactive at this moment. It is switched on afterwards, so the next frame runs an
  // animator that has lost its controller.
  a->SetRuntimeAnimatorController(nullptr);
  a->object()->SetActive(true);
  Step();
  EXPECT_EQ(a->layerCount(), 0);
}

TEST_F(AnimTest, HooksMayPlayAndSwapControllersFromInsideThePass) {
  auto c = std::make_shared<AnimatorController>();
  auto& base = c->AddLayer("Base Layer");
  auto& loop = base.AddState("Loop", Clip("loop", 0.5f));
  loop.loop = true;
  loop.AddEvent(0.25f, "Replay");
  auto other = std::make_shared<AnimatorController>();
  other->AddLayer("Base Layer").AddState("Other").loop = true;

  // Swaps at the third entry of the state.
  class Swapper : public StateMachineBehaviour {
   public:
    std::shared_ptr<AnimatorController> to;
    int entries = 0;
    void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
      // The pointer is moved out, so the swap can happen only once; testing for exactly 3 keeps
      // later entries from passing on an empty one. The state running this hook belongs to the
      // controller being replaced.
      if (++entries == 3) a.SetRuntimeAnimatorController(std::move(to));
    }
  };
  auto swapper = std::make_shared<Swapper>();
  swapper->to = other;
  loop.AddBehaviour(swapper);

  Animator* a = MakeAnimated(c);
  auto* rx = a->object()->AddComponent<SelfDisabler>();
  // One Replay has fired, at 0.25 s. The state then restarted and has played about 0.15 s of 0.5,
  // so it reads near 0.3; without the replay it would read 0.8.
  StepSeconds(0.4f);
  EXPECT_EQ(rx->calls, 1);
  EXPECT_LT(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f) << "replayed from its start";
  // The first entry is the start and each Replay adds one, so the third comes at about 0.5 s and
  // triggers the swap well within this time.
  StepSeconds(1.0f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Other")) << "swap applied at the end of the pass";
}

}  // namespace
}  // namespace gh::test
