#pragma once
// The arms-and-weapon animator controller, made from a weapon's animation record: the animator
// vocabulary the character writes every frame, the layers and states its actions play, and
// procedural clips on the bones of the first-person rig (ArmsRig.h) that raise the animation
// events at the record's clip times and carry the sound hooks.
#include <memory>
#include <string_view>

#include "player/WeaponAnimationData.h"

namespace gh {

class AnimatorController;

// Bones the clips move, from the outside in. "Sway" follows idle, walk, run and aim;
// "Holster" lowers the gun; "Kick" takes the recoil; "Action" turns the gun for reloads and
// inspections; the arms, the magazine and the bolt move on their own.
namespace ArmsBones {
inline constexpr std::string_view Sway = "Sway";
inline constexpr std::string_view Holster = "Holster";
inline constexpr std::string_view Kick = "Kick";
inline constexpr std::string_view Action = "Action";
inline constexpr std::string_view ArmLeft = "ArmLeft";
inline constexpr std::string_view ArmRight = "ArmRight";
inline constexpr std::string_view Magazine = "Magazine";
inline constexpr std::string_view Bolt = "Bolt";
}  // namespace ArmsBones

// Layer names, in the controller's order.
namespace ArmsLayers {
inline constexpr std::string_view Base = "Base Layer";
inline constexpr std::string_view Holster = "Layer Holster";
inline constexpr std::string_view Actions = "Layer Actions";
inline constexpr std::string_view ArmLeft = "Layer Actions Arm Left";
inline constexpr std::string_view ArmRight = "Layer Actions Arm Right";
inline constexpr std::string_view Overlay = "Layer Overlay";
}  // namespace ArmsLayers

// A fresh controller per call (each weapon brings its own). Every action state raises its
// record's events once per play; shell-by-shell weapons enter "Reload Insert" once per shell
// while "Reloading" holds; "Fire" goes on to the bolt cycle while "Bolt Action" is set.
std::shared_ptr<AnimatorController> MakeArmsController(const WeaponAnimationData& data);

}  // namespace gh
