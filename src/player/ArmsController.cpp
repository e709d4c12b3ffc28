/*
 * Builds the arms' animator controller in code: the helpers make each clip from curves on a few
 * bones, and MakeArmsController puts the clips into layers of states joined by transitions. Clip
 * lengths, events and sounds of the actions come from the weapon's data, while the shapes of the
 * motions are fixed here as shares of the length. Most action clips start and end at zero, so they
 * join the layers' empty "Default" state without a jump; the holster and shell clips instead end
 * where the next one begins. States and parameters are linked by name, so the strings must match
 * exactly.
 */
#include "player/ArmsController.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "platform/anim/AnimatorController.h"
#include "player/ActionSounds.h"

namespace gh {
namespace {

using C = AnimatorConditionMode;
using P = AnimatorControllerParameterType;

// A curve through (share of the clip, value) points, flat at each key: eased in and out.
AnimationCurve Keys(float length, std::initializer_list<std::pair<float, float>> pts) {
  // Shares run from 0 to 1 and are scaled to the clip: share 0.15 of a 2 second clip puts the key
  // at 0.3 seconds. The last two values are the tangents, zero for a flat key.
  AnimationCurve c;
  for (auto [share, v] : pts) c.AddKey({share * length, v, 0, 0});
  return c;
}
// A loop of `cycles` sine waves over the clip.
AnimationCurve Wave(float length, float amplitude, float cycles, float phase = 0, float bias = 0) {
  // Samples the sine at eight steps per cycle, so 2 cycles give 16 steps and 17 keys. The tangents
  // are the sine's slope over time, hence the division by length. Cycles must be above 0, or n is
  // 0 and the share becomes 0 / 0; a whole number of cycles makes the last key match the first,
  // which a looping state needs.
  AnimationCurve c;
  const int n = 8 * static_cast<int>(std::ceil(cycles));
  for (int i = 0; i <= n; ++i) {
    const float s = static_cast<float>(i) / static_cast<float>(n);
    const float a = 2 * kPi * cycles * s + phase;
    c.AddKey({s * length, bias + amplitude * std::sin(a), amplitude * 2 * kPi * cycles / length * std::cos(a),
              amplitude * 2 * kPi * cycles / length * std::cos(a)});
  }
  return c;
}

using Clip = std::shared_ptr<AnimationClip>;
Clip NewClip(std::string name, float length) { return std::make_shared<AnimationClip>(std::move(name), length); }

// ---------------------------------------------------------------- base layer

Clip Idle() {
  const float L = 3.2f;
  auto c = NewClip("Idle", L);
  // The three axes run at different phases, so they don't all turn back at the same moment.
  c->AddRotation(ArmsBones::Sway, Wave(L, 0.6f, 1), Wave(L, 0.4f, 1, 1.2f), Wave(L, 0.5f, 1, 2.0f));
  c->AddOffset(ArmsBones::Sway, {}, Wave(L, 0.003f, 1, 0.5f), {});
  return c;
}
Clip Walk(std::string name, float L, float bob, float tilt, Vec3 lean) {
  auto c = NewClip(std::move(name), L);
  // The lean goes in as the waves' bias, so the arms swing around a tilted pose instead of around
  // zero.
  c->AddRotation(ArmsBones::Sway, Wave(L, tilt * 0.5f, 2, 0, lean.x), Wave(L, tilt, 1, 0, lean.y), Wave(L, tilt, 1, kPi / 2, lean.z));
  // The body dips twice for each sway to the side, once per step. The phase of a quarter turn and
  // the bias of -bob keep the height at or below zero: with bob 0.006 it runs between 0 and
  // -0.012.
  c->AddOffset(ArmsBones::Sway, Wave(L, bob, 1), Wave(L, bob, 2, kPi / 2, -bob), {});
  return c;
}
// The aimed position is part of the base clip itself, so the fade between this state and the
// others is what moves the gun to the sight line and back.
Clip AimPose() {
  const float L = 4.0f;
  auto c = NewClip("Aim", L);
  // The sight line comes to the middle of the screen; the breathing shrinks.
  c->AddOffset(ArmsBones::Sway, AnimationCurve::Constant(0, L, -0.12f), Wave(L, 0.0008f, 1, 0, 0.065f),
               AnimationCurve::Constant(0, L, -0.12f));
  c->AddRotation(ArmsBones::Sway, Wave(L, 0.15f, 1), Wave(L, 0.1f, 1, 1), {});
  return c;
}

// ---------------------------------------------------------------- actions

Clip FireKick(const ArmsClip& d, float kick) {
  // The recoil peaks early, at 0.12 to 0.2 of the clip, and spends the rest settling.
  const float L = d.length;
  auto c = NewClip("Fire", L);
  c->AddOffset(ArmsBones::Kick, {}, Keys(L, {{0, 0}, {0.12f, kick * 0.15f}, {1, 0}}),
               Keys(L, {{0, 0}, {0.12f, -kick}, {1, 0}}));
  // The pitch scales with the kick: 0.03 gives -4 and 0.004 about -0.53. The roll of 1.5 and the
  // bolt's travel below stay the same for every kick.
  c->AddRotation(ArmsBones::Kick, Keys(L, {{0, 0}, {0.15f, -4 * kick / 0.03f}, {1, 0}}), {},
                 Keys(L, {{0, 0}, {0.2f, 1.5f}, {1, 0}}));
  c->AddOffset(ArmsBones::Bolt, {}, {}, Keys(L, {{0, 0}, {0.1f, -0.05f}, {0.45f, 0}, {1, 0}}));
  return c;
}
Clip Reload(const ArmsClip& d, std::string name, bool slide) {
  const float L = d.length;
  auto c = NewClip(std::move(name), L);
  // Gun tilts to show the magazine well; the left hand takes the magazine out and brings one back.
  c->AddRotation(ArmsBones::Action, Keys(L, {{0, 0}, {0.15f, 12}, {0.85f, 12}, {1, 0}}), {},
                 Keys(L, {{0, 0}, {0.15f, 28}, {0.7f, 30}, {0.85f, 28}, {1, 0}}));
  c->AddOffset(ArmsBones::Action, {}, Keys(L, {{0, 0}, {0.15f, 0.03f}, {0.85f, 0.03f}, {1, 0}}), {});
  // The magazine stays in place until 0.2, is fully out from 0.26 to 0.42 and seated again at 0.5.
  // The left arm's keys below follow the same timing, so changing one set means changing the
  // other.
  c->AddOffset(ArmsBones::Magazine, {}, Keys(L, {{0, 0}, {0.2f, 0}, {0.26f, -0.25f}, {0.42f, -0.25f}, {0.5f, 0}, {1, 0}}), {});
  c->AddOffset(ArmsBones::ArmLeft, Keys(L, {{0, 0}, {0.2f, 0.02f}, {0.3f, 0.04f}, {0.4f, 0.03f}, {0.55f, 0.01f}, {1, 0}}),
               Keys(L, {{0, 0}, {0.2f, -0.05f}, {0.3f, -0.22f}, {0.4f, -0.2f}, {0.5f, -0.05f}, {0.6f, 0}, {1, 0}}),
               Keys(L, {{0, 0}, {0.2f, -0.12f}, {0.5f, -0.12f}, {0.65f, 0}, {1, 0}}));
  if (slide) {
    // After the last round the bolt starts held back by 0.05, the same travel as in FireKick, and
    // closes between 0.68 and 0.72, well after the magazine is in. The right arm's dip peaks at
    // 0.68, just as the bolt lets go.
    c->AddOffset(ArmsBones::Bolt, {}, {}, Keys(L, {{0, -0.05f}, {0.68f, -0.05f}, {0.72f, 0}, {1, 0}}));
    c->AddRotation(ArmsBones::ArmRight, Keys(L, {{0, 0}, {0.6f, 0}, {0.68f, -8}, {0.75f, 0}, {1, 0}}), {}, {});
  }
  return c;
}
// One part of a shell by shell reload. The caller picks tilts that meet: opening goes from 0 to
// 25, inserting stays at 25 and closing returns to 0, so the gun doesn't jump between the states.
Clip ShellStep(const ArmsClip& d, std::string name, float tilt0, float tilt1, bool push) {
  const float L = d.length;
  auto c = NewClip(std::move(name), L);
  c->AddRotation(ArmsBones::Action, {}, {}, Keys(L, {{0, tilt0}, {1, tilt1}}));
  // The left arm starts and ends at the same offset, which lets the insert state follow itself
  // without a visible seam.
  if (push)
    c->AddOffset(ArmsBones::ArmLeft, {}, Keys(L, {{0, -0.12f}, {0.5f, -0.04f}, {0.7f, -0.02f}, {1, -0.12f}}),
                 Keys(L, {{0, -0.1f}, {0.6f, -0.12f}, {1, -0.1f}}));
  return c;
}
Clip Inspect(const ArmsClip& d) {
  const float L = d.length;
  auto c = NewClip("Inspect", L);
  c->AddRotation(ArmsBones::Action, Keys(L, {{0, 0}, {0.2f, 8}, {0.5f, -6}, {0.8f, 4}, {1, 0}}),
                 Keys(L, {{0, 0}, {0.2f, -25}, {0.5f, -35}, {0.8f, -10}, {1, 0}}),
                 Keys(L, {{0, 0}, {0.2f, 35}, {0.5f, -20}, {0.8f, 10}, {1, 0}}));
  c->AddOffset(ArmsBones::Action, Keys(L, {{0, 0}, {0.3f, -0.06f}, {0.8f, -0.03f}, {1, 0}}),
               Keys(L, {{0, 0}, {0.3f, 0.04f}, {1, 0}}), {});
  return c;
}
Clip Lower(const ArmsClip& d, std::string name, bool down) {
  const float L = d.length;
  auto c = NewClip(std::move(name), L);
  // Lowering runs from 0 to 1 and raising from 1 to 0, so the pitch goes 0 to 45 or 45 to 0. The
  // end of one clip equals the start of the other, which the holster layer's transitions without a
  // fade depend on.
  const float a = down ? 0 : 1, b = down ? 1 : 0;
  c->AddRotation(ArmsBones::Holster, Keys(L, {{0, 45 * a}, {1, 45 * b}}), {}, Keys(L, {{0, -20 * a}, {1, -20 * b}}));
  c->AddOffset(ArmsBones::Holster, {}, Keys(L, {{0, -0.25f * a}, {1, -0.25f * b}}), {});
  return c;
}
Clip ThrowLeft(const ArmsClip& d) {
  const float L = d.length;
  auto c = NewClip("Grenade Throw", L);
  // The arm draws back until 0.3, comes forward through 0.46 and is furthest out at 0.6 before it
  // returns.
  c->AddOffset(ArmsBones::ArmLeft, Keys(L, {{0, 0}, {0.3f, -0.05f}, {0.46f, 0.05f}, {0.6f, 0.08f}, {1, 0}}),
               Keys(L, {{0, 0}, {0.3f, 0.12f}, {0.46f, 0.2f}, {0.6f, -0.1f}, {1, 0}}),
               Keys(L, {{0, 0}, {0.3f, -0.3f}, {0.46f, 0.1f}, {0.6f, 0.25f}, {1, 0}}));
  c->AddRotation(ArmsBones::ArmLeft, Keys(L, {{0, 0}, {0.3f, -70}, {0.46f, -20}, {0.6f, 30}, {1, 0}}), {}, {});
  return c;
}
// Uses the same clip data as ThrowLeft, so both arms run for the same time. The gun is held aside
// from 0.2 to 0.8, which covers the whole swing of the left arm.
Clip ThrowRight(const ArmsClip& d) {
  const float L = d.length;
  auto c = NewClip("Grenade Throw Right", L);
  c->AddRotation(ArmsBones::Action, Keys(L, {{0, 0}, {0.2f, 20}, {0.8f, 20}, {1, 0}}), {},
                 Keys(L, {{0, 0}, {0.2f, -25}, {0.8f, -25}, {1, 0}}));
  c->AddOffset(ArmsBones::Action, Keys(L, {{0, 0}, {0.2f, 0.06f}, {0.8f, 0.06f}, {1, 0}}),
               Keys(L, {{0, 0}, {0.2f, -0.1f}, {0.8f, -0.1f}, {1, 0}}), {});
  return c;
}
Clip BoltCycle(const ArmsClip& d) {
  const float L = d.length;
  auto c = NewClip("Bolt Action", L);
  c->AddOffset(ArmsBones::Bolt, {}, {}, Keys(L, {{0, 0}, {0.3f, -0.07f}, {0.6f, 0}, {1, 0}}));
  // The same keys as the bolt's, so the left hand travels with it.
  c->AddOffset(ArmsBones::ArmLeft, {}, {}, Keys(L, {{0, 0}, {0.3f, -0.07f}, {0.6f, 0}, {1, 0}}));
  c->AddRotation(ArmsBones::Action, {}, {}, Keys(L, {{0, 0}, {0.3f, 10}, {0.7f, 0}, {1, 0}}));
  return c;
}

// ---------------------------------------------------------------- states

AnimatorState& ActionState(AnimatorControllerLayer& layer, std::string name, Clip clip, const ArmsClip& d,
                           bool events = true) {
  // Callers keep the returned reference while they add more states to the layer, so this relies on
  // the layer not moving its states.
  AnimatorState& s = layer.AddState(std::move(name), std::move(clip));
  if (events)
    for (const ArmsClipEvent& e : d.events) s.AddEvent(e.time, e.functionName, 0, e.intParameter);
  // Each state gets its own behaviour object, since the sound type and delay are stored in it.
  // With events off, the sound is left out as well.
  if (events && d.hasSound) s.AddBehaviour(std::make_shared<PlaySoundCharacterBehaviour>(d.sound, d.soundDelay));
  return s;
}
// Back to the layer's empty state once the clip has run out.
void ReturnWhenDone(AnimatorState& s, float fade = 0.1f) { s.AddTransition("Default").ExitTime(1).Duration(fade); }

}  // namespace

std::shared_ptr<AnimatorController> MakeArmsController(const WeaponAnimationData& d) {
  auto c = std::make_shared<AnimatorController>("Arms " + d.name);
  for (const char* f : {"Leaning Forward", "Movement", "Turning", "Horizontal", "Vertical", "Aiming"})
    c->AddParameter(f, P::Float, 0.0f);
  // Read by the procedural motions: the lean (sideways movement) and how far an action's own
  // offset applies (0 until an action clip drives it).
  for (const char* f : {"Leaning Input", "Alpha Action Offset"}) c->AddParameter(f, P::Float, 0.0f);
  // These scale playback speed, so they start at 1; at 0 a state that uses one would stand still.
  for (const char* f : {"Aiming Speed Multiplier", "Play Rate Locomotion", "Play Rate Locomotion Forward",
                        "Play Rate Locomotion Sideways", "Play Rate Locomotion Backwards"})
    c->AddParameter(f, P::Float, 1.0f);
  for (const char* b : {"Aim", "Running", "Crouching", "Reloading", "Bolt Action", "Holstered"}) c->AddParameter(b, P::Bool);

  // Base: idle, walk, run and the aimed pose.
  auto& base = c->AddLayer(std::string(ArmsLayers::Base));
  auto& idle = base.AddState("Idle", Idle());
  idle.loop = true;
  auto& walk = base.AddState("Walk", Walk("Walk", 0.9f, 0.006f, 0.8f, Vec3(0)));
  walk.loop = true;
  walk.speedParameter = "Play Rate Locomotion";
  auto& run = base.AddState("Run", Walk("Run", 0.62f, 0.014f, 2.0f, Vec3(8, -25, 18)));
  run.loop = true;
  run.speedParameter = "Play Rate Locomotion";
  auto& aim = base.AddState("Aim", AimPose());
  aim.loop = true;
  aim.speedParameter = "Aiming Speed Multiplier";
  base.AddAnyStateTransition("Aim").When(C::If, "Aim").Duration(0.2f);
  // Aiming always ends in Idle, and Idle's own transitions then lead on to Run or Walk if their
  // conditions hold.
  aim.AddTransition("Idle").When(C::IfNot, "Aim").Duration(0.25f);
  idle.AddTransition("Run").When(C::If, "Running").Duration(0.2f);
  walk.AddTransition("Run").When(C::If, "Running").Duration(0.2f);
  run.AddTransition("Walk").When(C::IfNot, "Running").Duration(0.25f);
  // At exactly 0.1 neither this condition nor the one back to Idle is true, so the current state
  // stays.
  idle.AddTransition("Walk").When(C::Greater, "Movement", 0.1f).Duration(0.25f);
  walk.AddTransition("Idle").When(C::Less, "Movement", 0.1f).Duration(0.3f);

  // Holster: the gun goes down while "Holstered" holds and comes back with "Unholster".
  auto& hol = c->AddLayer(std::string(ArmsLayers::Holster));
  hol.AddState("Default");
  auto& down = ActionState(hol, "Holster", Lower(d.holster, "Holster", true), d.holster);
  auto& up = ActionState(hol, "Unholster", Lower(d.unholster, "Unholster", false), d.unholster);
  // front() is the "Default" state added first. No fade is needed, because the lowering clip
  // begins at the rest pose.
  hol.states.front().AddTransition("Holster").When(C::If, "Holstered").Duration(0);
  // The exit time lets the gun go all the way down even if "Holstered" is cleared early; while it
  // stays set, the state remains and the gun stays down.
  down.AddTransition("Unholster").When(C::IfNot, "Holstered").ExitTime(1).Duration(0);
  ReturnWhenDone(up, 0);

  // Actions: inspect and the reloads.
  auto& act = c->AddLayer(std::string(ArmsLayers::Actions));
  // Unlike in the holster layer, "Default" gets no transition into an action here or in the layers
  // below, so an action starts only when its state is played directly.
  act.AddState("Default");
  ReturnWhenDone(ActionState(act, "Inspect", Inspect(d.inspect), d.inspect), 0.15f);
  ReturnWhenDone(ActionState(act, "Reload", Reload(d.reload, "Reload", false), d.reload), 0.15f);
  ReturnWhenDone(ActionState(act, "Reload Empty", Reload(d.reloadEmpty, "Reload Empty", true), d.reloadEmpty), 0.15f);
  auto& open = ActionState(act, "Reload Open", ShellStep(d.reloadOpen, "Reload Open", 0, 25, false), d.reloadOpen);
  auto& insert = ActionState(act, "Reload Insert", ShellStep(d.reloadInsert, "Reload Insert", 25, 25, true), d.reloadInsert);
  auto& close = ActionState(act, "Reload Close", ShellStep(d.reloadClose, "Reload Close", 25, 0, false), d.reloadClose);
  // A magazine already full goes straight to closing; otherwise a shell per loop until it is.
  open.AddTransition("Reload Insert").When(C::If, "Reloading").ExitTime(1).Duration(0.05f);
  open.AddTransition("Reload Close").When(C::IfNot, "Reloading").ExitTime(1).Duration(0.05f);
  // One entry per shell, so its events and its sound come again with every shell.
  insert.AddTransition("Reload Insert").When(C::If, "Reloading").ExitTime(1).Duration(0);
  insert.AddTransition("Reload Close").When(C::IfNot, "Reloading").ExitTime(1).Duration(0.05f);
  ReturnWhenDone(close, 0.1f);

  // The grenade: the left arm throws (its layer raises the events), the right lowers the gun.
  auto& left = c->AddLayer(std::string(ArmsLayers::ArmLeft));
  left.AddState("Default");
  ReturnWhenDone(ActionState(left, "Grenade Throw", ThrowLeft(d.grenadeThrow), d.grenadeThrow), 0.1f);
  auto& right = c->AddLayer(std::string(ArmsLayers::ArmRight));
  right.AddState("Default");
  // Both arm layers use the same state name. Events are off on this one, or each throw event and
  // the sound would come twice.
  ReturnWhenDone(ActionState(right, "Grenade Throw", ThrowRight(d.grenadeThrow), d.grenadeThrow, false), 0.1f);

  // Overlay: the shot, the dry click and the bolt or pump after a shot.
  auto& ov = c->AddLayer(std::string(ArmsLayers::Overlay));
  ov.AddState("Default");
  // The second argument is the kick: 0.03 for a real shot, 0.004 for the dry click further down.
  auto& fire = ActionState(ov, "Fire", FireKick(d.fire, 0.03f), d.fire);
  auto& bolt = ActionState(ov, "Bolt Action", BoltCycle(d.bolt), d.bolt);
  // The two exits test opposite values of the same flag, so a finished shot leads either into the
  // bolt's cycle or straight back to rest.
  fire.AddTransition("Bolt Action").When(C::If, "Bolt Action").ExitTime(1).Duration(0.05f);
  fire.AddTransition("Default").When(C::IfNot, "Bolt Action").ExitTime(1).Duration(0.05f);
  ReturnWhenDone(bolt, 0.1f);
  ReturnWhenDone(ActionState(ov, "Fire Empty", FireKick(d.fireEmpty, 0.004f), d.fireEmpty), 0.05f);

  // Comes last, once all parameters, layers, states and transitions have been added.
  c->Resolve();
  return c;
}

}  // namespace gh
