#pragma once
#include "platform/core/Scene.h"

namespace gh {

// The arena's walls, gates, yard, cover and light, and its wind; the gates when asked for. The
// game scene and the title scene both stand in it.
void BuildArenaSet(Scene& scene, SceneObject** gateLeft = nullptr, SceneObject** gateRight = nullptr);
// Scene 2: the walled arena, its gates and yard, the zombies, the player and the HUD.
void BuildGameScene(Scene& scene);
// The same arena with another number of ordinary zombies, all entering at the one spawn point.
void BuildGameScene(Scene& scene, int zombies);
// The arena for stress runs and benchmarks: `waveZombies` ordinary zombies that enter spread over
// the yard, navigation sized for them and both bosses.
void BuildStressGameScene(Scene& scene, int waveZombies);

}  // namespace gh
