#pragma once
#include "platform/core/Scene.h"

namespace gh {

// The intro "Plane": a short fly-over of the arena behind a small aircraft, which fades out and
// loads the shop (scene 1). A Skip button (or Escape, Enter, Space) ends it early.
void BuildPlaneScene(Scene& scene);

}  // namespace gh
