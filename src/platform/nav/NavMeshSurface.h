#pragma once
// Bakes the scene's navmesh from the static geometry on chosen layers: every NavGeometrySource
// (colliders, generated meshes) on an active object whose layer is in layerMask.
#include <cstdint>
#include <vector>

#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/nav/Navigation.h"

namespace gh {

class NavMeshSurface : public Component {
 public:
  LayerMask layerMask = kAllLayers;
  NavMeshBuildSettings settings;
  // Geometry on agents' own objects (and below them) would punch holes where they stand.
  bool ignoreNavMeshAgent = true;
  // Bake in the first frame when nothing has built this surface yet.
  bool buildOnStart = true;
  // Keep full bakes in the cache folder and load them back when the geometry and settings are
  // the same (see Navigation::Build).
  bool useBakeCache = false;

  // Collects the geometry and rebuilds the navmesh now (blocking). False when nothing walkable
  // was found; the scene is then without a navmesh.
  bool BuildNavMesh();
  // Collects the geometry again and rebuilds only the tiles it changed in (moved, added or
  // removed sources), as after blocks were moved; a full bake when nothing was built yet.
  bool UpdateNavMesh();
  bool built() const { return built_; }

  void OnStart() override;
  void OnDestroy() override;

 private:
  void Collect();
  bool Finish(bool ok);

  std::vector<Vec3> verts_;
  std::vector<int> indices_;
  bool built_ = false;
  uint32_t builtVersion_ = 0;
};

}  // namespace gh
