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
  // A scene service by type: made on first use / nullptr when not made yet.
  template <class S>
  static S& Service(Scene& s) {
    return s.MakeService<S>();
  }
  template <class S>
  static S* Find(const Scene& s) {
    return s.FindService<S>();
  }
};

}  // namespace gh::detail
