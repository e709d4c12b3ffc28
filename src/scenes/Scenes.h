#pragma once

namespace gh {

// Registers every scene builder of the game with the scene manager.
void RegisterGameScenes();

}  // namespace gh
