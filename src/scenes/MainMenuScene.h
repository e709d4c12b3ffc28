#pragma once
#include "platform/core/Scene.h"

namespace gh {

// Scene 0, the main menu: the arena at dusk behind a chosen background tint and the game's name,
// seen from a slow camera circling above the walls, the title music, play, the frame-rate
// choice, the background choice, quit and (when the scene "Plane" is in the build) the intro.
void BuildMainMenuScene(Scene& scene);

}  // namespace gh
