#pragma once
// The zombies' voices in the clip library: "zombie_growl_1".."4" while chasing,
// "zombie_scream_quiet_1".."3" when the player comes into view, "zombie_scream_loud" on entering a
// wave and "zombie_grunt_1".."3" on a strike.

namespace gh {

// Registers them once; later calls do nothing. A clip is synthesised when first asked for.
void RegisterZombieSounds();

}  // namespace gh
