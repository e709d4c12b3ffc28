#pragma once
// What the weapons bring to the platform's libraries: the weapon pictures of the shop and the HUD
// ("weapon_pistol", "weapon_smg", "weapon_rifle", "weapon_shotgun", "weapon_sniper",
// "weapon_rocket_launcher", "weapon_grenade_launcher", "weapon_lmg", "weapon_knife"), the gunshots
// ("gunshot_pistol", "gunshot_rifle", "gunshot_smg", "gunshot_shotgun", "gunshot_sniper",
// "gunshot_silenced").

namespace gh {

// Registers them once; later calls do nothing. Nothing is drawn or synthesised until first asked for.
void RegisterWeaponAssets();

}  // namespace gh
