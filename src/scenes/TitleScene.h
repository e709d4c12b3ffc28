#pragma once
#include "platform/core/Scene.h"

namespace gh {

// Scene 0 until the main menu exists: the arena at dusk behind the game's name, seen from a slow
// camera circling above the walls, the title music, and the button into the arena.
void BuildTitleScene(Scene& scene);

}  // namespace gh
