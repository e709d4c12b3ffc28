#pragma once
// Engine side only (platform code and engine tests): the hands the frame loop has on a scene,
// for tests that drive a scene they built themselves. Game code never includes this.
#include "platform/core/Scene.h"

namespace gh::detail {

struct SceneAccess {
  static void BeginBuild(Scene& s) { s.BeginBuild(); }
  static void Awaken(Scene& s) { s.Awaken(); }
  static void RunStarts(Scene& s) { s.RunStarts(); }
  static void FlushDestroys(Scene& s) { s.FlushDestroys(); }
  static const std::vector<std::unique_ptr<SceneService>>& services(const Scene& s) { return s.services(); }
};

}  // namespace gh::detail
