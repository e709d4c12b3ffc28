#pragma once
#include "platform/core/Scene.h"

namespace gh {

// A small scene that exercises the engine until the menus exist: objects that spin, a timed
// sequence and a tween, each visible in the trace.
void BuildPlaceholderScene(Scene& scene);

}  // namespace gh
