#pragma once

namespace gh {

// Registers every scene builder of the game with the scene manager, and the game's sprites,
// sounds and particle presets with the platform's libraries.
void RegisterGameScenes();

}  // namespace gh
