#pragma once
// Static geometry that the navigation mesh bakes. Physics colliders and generated meshes implement
// this next to Component; the navmesh finds them with Scene::FindAll<NavGeometrySource>().
#include <vector>

#include "platform/core/Math.h"

namespace gh {

class NavGeometrySource {
 public:
  virtual ~NavGeometrySource() = default;
  // False for triggers, disabled colliders and anything else the navmesh must ignore.
  virtual bool ContributesToNavMesh() const = 0;
  // Appends world-space triangles (three indices each, into verts).
  virtual void AppendWorldTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const = 0;
};

}  // namespace gh
