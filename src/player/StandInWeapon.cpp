#include "player/StandInWeapon.h"

#include <algorithm>

#include "platform/anim/AnimatorController.h"

namespace gh {
namespace {
using P = AnimatorControllerParameterType;
// End events sit just before the clip's end, so they fire before the state moves on.
constexpr float kEnd = 0.97f;
}  // namespace

std::shared_ptr<AnimatorController> MakeStandInArmsController(const std::string& name, const WeaponClipTimes& t) {
  auto c = std::make_shared<AnimatorController>(name);
  for (const char* f : {"Leaning Forward", "Movement", "Aiming Speed Multiplier", "Turning", "Horizontal", "Vertical",
                        "Aiming", "Play Rate Locomotion", "Play Rate Locomotion Forward",
                        "Play Rate Locomotion Sideways", "Play Rate Locomotion Backwards"})
    c->AddParameter(f, P::Float);
  for (const char* b : {"Aim", "Running", "Crouching", "Reloading", "Bolt Action", "Holstered"}) c->AddParameter(b, P::Bool);

  auto state = [](AnimatorControllerLayer& l, const char* n, float length, bool loop = false) -> AnimatorState& {
    AnimatorState& s = l.AddState(n);
    s.length = std::max(length, 1.0f / 60.0f);
    s.loop = loop;
    return s;
  };
  auto back = [](AnimatorState& s, const char* to) { s.AddTransition(to).ExitTime(1).Duration(0); };

  auto& base = c->AddLayer("Base Layer");
  state(base, "Idle", 1, true);

  auto& holster = c->AddLayer("Layer Holster");
  state(holster, "Drawn", 1, true).AddTransition("Holster").When(AnimatorConditionMode::If, "Holstered").Duration(0);
  state(holster, "Holster", t.holster).AddEvent(t.holster * kEnd, "AnimationEndedHolster");
  back(holster.states.back(), "Put Away");
  state(holster, "Put Away", 1, true);
  state(holster, "Unholster", t.unholster);
  back(holster.states.back(), "Drawn");

  auto& actions = c->AddLayer("Layer Actions");
  state(actions, "None", 1, true);
  for (auto [n, len] : {std::pair{"Reload", t.reload}, std::pair{"Reload Empty", t.reloadEmpty}}) {
    AnimatorState& s = state(actions, n, len);
    s.AddEvent(len * 0.1f, "SetActiveMagazine", 0, 0).AddEvent(len * 0.6f, "FillAmmunition", 0, 0);
    s.AddEvent(len * 0.65f, "SetActiveMagazine", 0, 1).AddEvent(len * kEnd, "AnimationEndedReload");
    back(s, "None");
  }
  // Shell by shell: open, insert until the magazine is full ("Reloading" cleared), close.
  state(actions, "Reload Open", t.reloadOpen);
  back(actions.states.back(), "Reload Insert");
  AnimatorState& insert = state(actions, "Reload Insert", t.reloadInsert, true);
  insert.AddEvent(t.reloadInsert * 0.5f, "FillAmmunition", 0, 1);
  insert.AddTransition("Reload Close").When(AnimatorConditionMode::IfNot, "Reloading").Duration(0);
  state(actions, "Reload Close", t.reloadClose).AddEvent(t.reloadClose * kEnd, "AnimationEndedReload");
  back(actions.states.back(), "None");
  state(actions, "Inspect", t.inspect).AddEvent(t.inspect * kEnd, "AnimationEndedInspect");
  back(actions.states.back(), "None");

  auto& overlay = c->AddLayer("Layer Overlay");
  state(overlay, "None", 1, true);
  AnimatorState& fire = state(overlay, "Fire", t.fire);
  fire.AddEvent(0, "EjectCasing");
  fire.AddTransition("Bolt").When(AnimatorConditionMode::If, "Bolt Action").ExitTime(1).Duration(0);
  back(fire, "None");
  state(overlay, "Fire Empty", t.fireEmpty);
  back(overlay.states.back(), "None");
  state(overlay, "Bolt", t.bolt).AddEvent(t.bolt * kEnd, "AnimationEndedBolt");
  back(overlay.states.back(), "None");

  for (const char* side : {"Layer Actions Arm Left", "Layer Actions Arm Right"}) {
    auto& arm = c->AddLayer(side);
    state(arm, "None", 1, true);
    AnimatorState& g = state(arm, "Grenade Throw", t.grenadeThrow);
    if (std::string_view(side).ends_with("Left"))
      g.AddEvent(t.grenadeThrow * 0.4f, "Grenade").AddEvent(t.grenadeThrow * kEnd, "AnimationEndedGrenadeThrow");
    back(g, "None");
  }
  c->Resolve();
  return c;
}

std::shared_ptr<AnimatorController> StandInWeapon::GetAnimatorController() const {
  if (!controller_) controller_ = MakeStandInArmsController(weaponName, clips);
  return controller_;
}

void StandInWeapon::Fire(float) {
  if (ammunitionCurrent > 0) --ammunitionCurrent;
  ++shotsSpent;
}

void StandInWeapon::FillAmmunition(int amount) {
  ammunitionCurrent = amount == 0 ? ammunitionTotal : std::min(ammunitionTotal, ammunitionCurrent + amount);
}

}  // namespace gh
