#pragma once

namespace gh {

// Build indices of the game's scenes.
inline constexpr int kMainMenuScene = 0;
inline constexpr int kShopScene = 1;
inline constexpr int kGameScene = 2;
// Loaded by name: the intro and the weapon customisation screen.
inline constexpr int kPlaneScene = 3;
inline constexpr const char* kPlaneSceneName = "Plane";
inline constexpr int kCustomizeScene = 4;
inline constexpr const char* kCustomizeSceneName = "Customize";

// Registers every scene builder of the game with the scene manager, and the game's sprites,
// sounds and particle presets with the platform's libraries.
void RegisterGameScenes();

}  // namespace gh
