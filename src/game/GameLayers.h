#pragma once
// The game's layers and tags by name. Builders and components use these instead of numbers or
// string literals, so a layer moves in one place and a mistyped tag does not compile.
#include <string_view>

#include "platform/core/Layers.h"

namespace gh {

namespace GameLayer {
// The engine's own layer that default queries skip: trigger zones sit on it so shots pass.
inline constexpr int IgnoreRaycast = 2;
inline constexpr int Ground = 8;
inline constexpr int Wall = 9;
inline constexpr int Player = 10;
inline constexpr int Enemy = 11;
inline constexpr int Gate = 12;
// Low beams the zombies crouch under.
inline constexpr int LowObstacle = 13;
inline constexpr int Obstacle = 14;
// The held weapon, drawn by its own camera on top of the world.
inline constexpr int Weapon = 15;
// The static map pieces move here when the gates open, out of the builder's aim.
inline constexpr int BoxColliderDetector = 16;
// Rockets, launcher shells and hand grenades: they never touch the player's capsule.
inline constexpr int Projectile = 17;
// The movable build blocks: the builder's aim ray sees only them; the navmesh bakes them.
inline constexpr int BuildBlock = 18;

// Gives every layer above its name (Layers::NameToLayer finds them). Idempotent.
void NameAll();
}  // namespace GameLayer

namespace Tags {
inline constexpr std::string_view Untagged = "Untagged";
// The player's colliders.
inline constexpr std::string_view Player = "Player";
// Every zombie bone and a zombie's root.
inline constexpr std::string_view Blood = "Blood";
// The boss creature and its crystals.
inline constexpr std::string_view Mutant = "Mutant";
inline constexpr std::string_view Crystal = "Crystal";
// Impact surfaces.
inline constexpr std::string_view Ground = "Ground";
inline constexpr std::string_view Metal = "Metal";
inline constexpr std::string_view Concrete = "Concrete";
inline constexpr std::string_view Target = "Target";
inline constexpr std::string_view ExplosiveBarrel = "ExplosiveBarrel";
// Weapons that fire projectiles.
inline constexpr std::string_view RocketLauncher = "RocketLauncher";
inline constexpr std::string_view GrenadeLauncher = "GrenadeLauncher";
// A build block the player has claimed.
inline constexpr std::string_view PickedObject = "PickedObject";
}  // namespace Tags

}  // namespace gh
