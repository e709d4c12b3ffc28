#pragma once
#include "platform/core/Scene.h"

namespace gh {

// Scene 2: the walled arena, its gates and yard, the zombies, the player and the HUD.
void BuildGameScene(Scene& scene);
// The arena for stress runs and benchmarks: `waveZombies` ordinary zombies that enter spread over
// the yard, navigation sized for them and both bosses.
void BuildStressGameScene(Scene& scene, int waveZombies);

}  // namespace gh
