#pragma once
// What the zombies bring to the platform's libraries: their voices ("zombie_growl_1".."4" while
// chasing, "zombie_scream_quiet_1".."3" when the player comes into view, "zombie_scream_loud" on
// entering a wave, "zombie_grunt_1".."3" on a strike) and the "blood" particle preset of a hit.

namespace gh {

// Registers them once; later calls do nothing. A clip is synthesised when asked for.
void RegisterZombieAssets();

}  // namespace gh
