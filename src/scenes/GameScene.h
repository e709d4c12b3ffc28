#pragma once
#include "platform/core/Scene.h"

namespace gh {

// Scene 2: the walled arena, its gates and yard, the zombies, the player and the HUD.
void BuildGameScene(Scene& scene);
// The same arena with another number of ordinary zombies (benchmarks, stress runs).
void BuildGameScene(Scene& scene, int zombies);

}  // namespace gh
