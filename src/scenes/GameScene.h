#pragma once
#include "platform/core/Scene.h"

namespace gh {

// Scene 2: the walled arena, its gates and yard, the zombies, the player and the HUD.
void BuildGameScene(Scene& scene);

}  // namespace gh
