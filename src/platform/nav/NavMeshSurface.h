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

  // Collects the geometry and rebuilds the navmesh now (blocking). False when nothing walkable
  // was found; the scene is then without a navmesh.
  bool BuildNavMesh();
  bool built() const { return built_; }

  void OnStart() override;
  void OnDestroy() override;

 private:
  std::vector<Vec3> verts_;
  std::vector<int> indices_;
  bool built_ = false;
  uint32_t builtVersion_ = 0;
};

}  // namespace gh
