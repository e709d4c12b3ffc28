#pragma once
// Stand-ins for physics colliders: static shapes that feed the navmesh.
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Object.h"

namespace gh::test {

// An axis-aligned box centred on its object's position.
class TestBox : public Component, public NavGeometrySource {
 public:
  Vec3 size{1};
  bool contributes = true;
  bool ContributesToNavMesh() const override { return contributes && enabled(); }
  void AppendWorldTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const override {
    const int base = static_cast<int>(verts.size());
    const Vec3 c = object()->transform().position(), h = size * 0.5f;
    for (int i = 0; i < 8; ++i)
      verts.push_back(c + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    // Two triangles per face; winding varies on purpose (the navmesh must not care).
    static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : kFaces)
      for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) indices.push_back(base + k);
  }
};

// A horizontal quad of size.x by size.y centred on its object's position.
class TestFloor : public Component, public NavGeometrySource {
 public:
  Vec2 size{20, 20};
  bool ContributesToNavMesh() const override { return enabled(); }
  void AppendWorldTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const override {
    const int base = static_cast<int>(verts.size());
    const Vec3 c = object()->transform().position();
    const float hx = size.x * 0.5f, hz = size.y * 0.5f;
    verts.push_back(c + Vec3(-hx, 0, -hz));
    verts.push_back(c + Vec3(-hx, 0, hz));
    verts.push_back(c + Vec3(hx, 0, hz));
    verts.push_back(c + Vec3(hx, 0, -hz));
    for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
  }
};

}  // namespace gh::test
