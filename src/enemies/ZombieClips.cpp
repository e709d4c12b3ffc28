#include "enemies/ZombieClips.h"

#include <cmath>
#include <utility>
#include <vector>

#include "enemies/StateRandomizer.h"

namespace gh {
namespace {

// Eight keys a cycle of a sine over one loop, with matching tangents so the loop is smooth.
AnimationCurve Wave(float length, float amplitude, float phase, float bias = 0, int cycles = 1) {
  AnimationCurve c;
  const int n = 8 * cycles;
  for (int i = 0; i <= n; ++i) {
    float t = length * static_cast<float>(i) / static_cast<float>(n);
    float a = 2 * kPi * static_cast<float>(cycles) * static_cast<float>(i) / static_cast<float>(n) + phase;
    float slope = amplitude * std::cos(a) * 2 * kPi * static_cast<float>(cycles) / length;
    c.AddKey({t, bias + amplitude * std::sin(a), slope, slope});
  }
  return c;
}

// A looping curve through (time, value) keys; the last key's value should equal the first's.
// Tangents come from the neighbours, wrapping around, so the loop has no kink.
AnimationCurve Loop(float length, std::vector<std::pair<float, float>> keys) {
  AnimationCurve c;
  const int n = static_cast<int>(keys.size());
  for (int i = 0; i < n; ++i) {
    const int prev = i == 0 ? n - 2 : i - 1;
    const int next = i == n - 1 ? 1 : i + 1;
    float tp = keys[static_cast<std::size_t>(prev)].first, tn = keys[static_cast<std::size_t>(next)].first;
    if (i == 0) tp -= length;
    if (i == n - 1) tn += length;
    const float slope = (keys[static_cast<std::size_t>(next)].second - keys[static_cast<std::size_t>(prev)].second) /
                        std::max(tn - tp, 1e-4f);
    c.AddKey({keys[static_cast<std::size_t>(i)].first, keys[static_cast<std::size_t>(i)].second, slope, slope});
  }
  return c;
}

// A shambling chase: the arms reach for the player, the elbows give, the head lolls, and one
// leg drags (`limp` 0 for an even stride).
std::shared_ptr<AnimationClip> Gait(const std::string& name, float length, float stride, float arms, float lean,
                                    float limp, float bob) {
  auto clip = std::make_shared<AnimationClip>(name, length);
  clip->AddRotation("UpperLeg.L", Wave(length, stride, 0, -4), {}, {});
  clip->AddRotation("UpperLeg.R", Wave(length, stride * (1 - limp), kPi, -4), {}, Wave(length, 4 * limp, kPi, 3 * limp));
  clip->AddRotation("LowerLeg.L", Wave(length, stride * 0.7f, kPi / 2, stride * 0.7f), {}, {});
  clip->AddRotation("LowerLeg.R", Wave(length, stride * 0.7f * (1 - limp), 3 * kPi / 2, stride * 0.5f), {}, {});
  // Both arms reach forward, a little apart, rising and falling out of step. They hang from a
  // torso that leans forward (the lean and a zombie's own hunch), so they rise that much more.
  const float reach = -92 - lean;
  clip->AddRotation("UpperArm.L", Wave(length, arms, kPi, reach - 4), Wave(length, 4, 0, 8), Wave(length, 5, 1, -10));
  clip->AddRotation("UpperArm.R", Wave(length, arms, 0.6f, reach + 2), Wave(length, 4, 2, -8), Wave(length, 5, 2, 10));
  clip->AddRotation("LowerArm.L", Wave(length, 8, 1, -18), {}, {});
  clip->AddRotation("LowerArm.R", Wave(length, 8, 2.5f, -12), {}, {});
  clip->AddRotation("Spine", Wave(length, 3, 0, lean), Wave(length, 7, kPi / 2), Wave(length, 4 + 6 * limp, kPi / 2));
  clip->AddRotation("head", Wave(length, 5, 1, -lean * 0.5f), Wave(length, 6, 2), Wave(length, 9, kPi / 3));
  clip->AddRotation("Hips", {}, Wave(length, 6, kPi / 2), Wave(length, 3 + 4 * limp, 0));
  // Two steps a loop: the body bobs twice.
  clip->AddOffset("Hips", {}, Wave(length, bob, kPi / 2, 0, 2), {});
  return clip;
}

// The swipe: the right arm strikes across at time 0 (the blow), follows through, hangs, then
// rises for the next strike; the left arm grabs; the body lunges into it.
std::shared_ptr<AnimationClip> Swipe() {
  const float L = ZombieClips::kSwipeLength;
  auto clip = std::make_shared<AnimationClip>("Attack", L);
  clip->AddRotation("UpperArm.R", Loop(L, {{0, -115}, {0.15f, -75}, {0.45f, -70}, {0.8f, -165}, {L, -115}}),
                    Loop(L, {{0, -35}, {0.15f, -45}, {0.45f, -10}, {0.8f, 15}, {L, -35}}),
                    Loop(L, {{0, 20}, {0.15f, 10}, {0.45f, 5}, {0.8f, 35}, {L, 20}}));
  clip->AddRotation("LowerArm.R", Loop(L, {{0, -10}, {0.15f, -25}, {0.45f, -30}, {0.8f, -70}, {L, -10}}), {}, {});
  clip->AddRotation("UpperArm.L", Loop(L, {{0, -120}, {0.3f, -105}, {0.7f, -110}, {L, -120}}),
                    Loop(L, {{0, 20}, {0.5f, 10}, {L, 20}}), {});
  clip->AddRotation("LowerArm.L", Loop(L, {{0, -35}, {0.5f, -20}, {L, -35}}), {}, {});
  clip->AddRotation("Spine", Loop(L, {{0, 22}, {0.2f, 18}, {0.6f, 8}, {0.85f, 6}, {L, 22}}),
                    Loop(L, {{0, -22}, {0.2f, -28}, {0.6f, -5}, {0.85f, 18}, {L, -22}}), {});
  clip->AddRotation("head", Loop(L, {{0, -12}, {0.5f, -4}, {L, -12}}), {}, {});
  clip->AddOffset("Hips", {}, {}, Loop(L, {{0, 0.14f}, {0.3f, 0.06f}, {0.8f, -0.04f}, {L, 0.14f}}));
  return clip;
}

}  // namespace

std::shared_ptr<AnimatorController> MakeZombieController() {
  using P = AnimatorControllerParameterType;
  using C = AnimatorConditionMode;
  auto ctl = std::make_shared<AnimatorController>("Zombie");
  ctl->AddParameter("MoveType", P::Int);
  ctl->AddParameter("State", P::Int);
  ctl->AddParameter("TriggerState", P::Trigger);
  ctl->AddParameter("TriggerCrouch", P::Trigger);
  ctl->AddParameter("isAttacking", P::Bool);
  ctl->AddParameter("Blend", P::Float);
  ctl->AddParameter("IdleRandom", P::Int);

  auto idle = std::make_shared<AnimationClip>("Idle", 2.4f);
  idle->AddRotation("Spine", Wave(2.4f, 4, 0, 12), Wave(2.4f, 5, 1), Wave(2.4f, 3, 2));
  idle->AddRotation("head", Wave(2.4f, 6, 2, -10), {}, Wave(2.4f, 10, 0));
  idle->AddRotation("UpperArm.L", Wave(2.4f, 6, 0, -20), {}, Wave(2.4f, 4, 1, -8));
  idle->AddRotation("UpperArm.R", Wave(2.4f, 6, 1, -25), {}, Wave(2.4f, 4, 0, 8));
  idle->AddRotation("LowerArm.L", Wave(2.4f, 5, 1, -15), {}, {});
  idle->AddRotation("LowerArm.R", Wave(2.4f, 5, 2, -10), {}, {});
  auto walk = Gait("Walk", 1.4f, 24, 9, 16, 0.45f, 0.03f);
  auto run = Gait("Run", 0.72f, 40, 18, 26, 0.1f, 0.05f);
  auto crouch = std::make_shared<AnimationClip>("Crouch", 1.2f);
  crouch->AddRotation("Spine", Wave(1.2f, 4, 0, 55), {}, {});
  crouch->AddRotation("head", Wave(1.2f, 4, 1, -35), {}, {});
  crouch->AddRotation("UpperArm.L", Wave(1.2f, 8, 0, -60), {}, {});
  crouch->AddRotation("UpperArm.R", Wave(1.2f, 8, kPi, -60), {}, {});
  crouch->AddRotation("UpperLeg.L", Wave(1.2f, 18, 0, -50), {}, {});
  crouch->AddRotation("UpperLeg.R", Wave(1.2f, 18, kPi, -50), {}, {});
  crouch->AddRotation("LowerLeg.L", Wave(1.2f, 10, 0, 70), {}, {});
  crouch->AddRotation("LowerLeg.R", Wave(1.2f, 10, kPi, 70), {}, {});
  crouch->AddOffset("Hips", {}, AnimationCurve::Constant(0, 1.2f, -0.35f), {});

  AnimatorControllerLayer& base = ctl->AddLayer("Base Layer");
  base.ikPass = true;
  base.AddBehaviour(std::make_shared<StateRandomizer>());
  // A zombie enters each wave in this state, voice silent: the loud scream announces it (its
  // chase growls wait for the scream to end).
  base.AddState("Idle", idle).AddEvent(0, "PlayScreamLoud").loop = true;
  base.AddState("Walk", walk).loop = true;
  base.AddState("Run", run).loop = true;
  AnimatorState& cr = base.AddState("Crouch", crouch);
  cr.loop = true;
  base.defaultState = "Idle";
  base.AddAnyStateTransition("Idle").When(C::If, "TriggerState").When(C::Equals, "State", 0).Duration(0.25f);
  base.AddAnyStateTransition("Walk")
      .When(C::If, "TriggerState").When(C::Equals, "State", 1).When(C::Equals, "MoveType", 0).Duration(0.25f);
  base.AddAnyStateTransition("Run")
      .When(C::If, "TriggerState").When(C::Equals, "State", 1).When(C::Equals, "MoveType", 1).Duration(0.25f);
  base.AddAnyStateTransition("Crouch").When(C::If, "TriggerCrouch").Duration(0.2f);

  AnimatorControllerLayer& att = ctl->AddLayer("Attack", 0.0f);
  att.AddState("Attack", Swipe()).loop = true;
  att.defaultState = "Attack";
  ctl->Resolve();
  return ctl;
}

}  // namespace gh
