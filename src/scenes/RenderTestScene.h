#pragma once
#include "platform/core/Scene.h"

namespace gh {

// A small lit yard that shows every kind of thing the window draws: the built-in shapes with
// shadows, an emissive crystal, glass, a beam with a scrolling texture, a laser line, a trail,
// particles, and a weapon drawn by its own camera. The screenshot test looks at it.
void BuildRenderTestScene(Scene& scene);
void RegisterRenderTestScene();

// Build index of the scene, also reachable by the name "RenderTest".
inline constexpr int kRenderTestSceneIndex = 90;

}  // namespace gh
