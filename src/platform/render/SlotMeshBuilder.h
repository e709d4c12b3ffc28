#pragma once
// Builds a low-poly mesh by hand: triangles gathered per material slot, each turned to face the
// way its caller says, laid out as one sub-mesh per slot.
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Mesh.h"

namespace gh {

template <int Slots>
struct SlotMeshBuilder {
  Mesh mesh;
  std::array<std::vector<uint32_t>, Slots> tris;
  Vec3 origin{0};          // subtracted from every point (a part built in its parent's space)
  float minArea2 = 1e-14f;  // triangles whose cross product is shorter (squared) are dropped

  uint32_t Vertex(Vec3 p, Vec2 uv) {
    mesh.vertices.push_back(p - origin);
    mesh.uv.push_back(uv);
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
  }
  // Front faces point along `outward`.
  void Tri(int slot, uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
    const Vec3 pa = mesh.vertices[a], pb = mesh.vertices[b], pc = mesh.vertices[c];
    const Vec3 n = glm::cross(pb - pa, pc - pa);
    if (glm::dot(n, n) < minArea2) return;
    if (glm::dot(n, outward) < 0) std::swap(b, c);
    auto& list = tris[static_cast<std::size_t>(slot)];
    list.insert(list.end(), {a, b, c});
  }
  // A box turned by `rot` about its centre.
  void Box(int slot, Vec3 center, Vec3 size, Quat rot = kIdentity) {
    const Vec3 h = size * 0.5f;
    uint32_t v[8];
    for (int i = 0; i < 8; ++i) {
      const Vec3 corner((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
      v[i] = Vertex(center + rot * corner, Vec2(static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1)));
    }
    // Each face as two triangles; the outward hint is the face's direction.
    const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    const Vec3 dirs[6] = {kRight, -kRight, kUp, -kUp, kForward, -kForward};
    for (int f = 0; f < 6; ++f) {
      const Vec3 out = rot * dirs[f];
      Tri(slot, v[faces[f][0]], v[faces[f][1]], v[faces[f][2]], out);
      Tri(slot, v[faces[f][0]], v[faces[f][2]], v[faces[f][3]], out);
    }
  }
  // The mesh with a sub-mesh per slot, empty ones too when `keepEmpty`; normals and bounds made.
  // `used`, when given, gets the slots that have triangles, in order.
  std::shared_ptr<Mesh> Finish(bool keepEmpty, std::vector<int>* used = nullptr) {
    auto m = std::make_shared<Mesh>();
    m->vertices = std::move(mesh.vertices);
    m->uv = std::move(mesh.uv);
    for (int s = 0; s < Slots; ++s) {
      auto& list = tris[static_cast<std::size_t>(s)];
      if (list.empty() && !keepEmpty) continue;
      m->subMeshes.push_back({static_cast<uint32_t>(m->triangles.size()), static_cast<uint32_t>(list.size())});
      m->triangles.insert(m->triangles.end(), list.begin(), list.end());
      if (used) used->push_back(s);
    }
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
  }
};

}  // namespace gh
