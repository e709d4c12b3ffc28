/*
 * Builds the primitive shapes and keeps a mesh's derived data in step with its arrays. Shapes are
 * put together by a small builder that appends vertices with their normals and uvs, then joins
 * them by index into triangles wound to match those normals. Built-in shapes are made on first
 * request and shared, while private copies are cloned from them. Ids identify mesh objects, a
 * version number marks edits, and ids of destroyed meshes can be collected so that whoever keeps
 * data by id can drop it.
 */
#include "platform/render/Mesh.h"

#include <array>
#include <cmath>

namespace gh {
namespace {
uint32_t g_nextMeshId = 0;
// Stays off until the first TakeReleased call, so a program that does not collect ids piles up no
// list; meshes destroyed before that call go unreported.
bool g_trackReleases = false;
// Never freed: built-in meshes die at exit, after any ordinary static could have.
std::vector<uint32_t>& Released() {
  static auto* r = new std::vector<uint32_t>();
  return *r;
}

// Builds a mesh from vertices with outward normals; triangles may come in either order and are
// turned so that their front faces outward.
struct Builder {
  Mesh& m;
  uint32_t Vertex(Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(uv);
    return static_cast<uint32_t>(m.vertices.size() - 1);
  }
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    const Vec3 pa = m.vertices[a], pb = m.vertices[b], pc = m.vertices[c];
    const Vec3 front = glm::cross(pb - pa, pc - pa);
    // Only the sign of the dot product with this sum matters, so it needs no scaling. For corners
    // (0,0,0), (1,0,0), (0,1,0) front is (0,0,1); with normals of (0,0,-1) the sum is (0,0,-3),
    // the dot is -3, and b and c change places.
    const Vec3 outward = m.normals[a] + m.normals[b] + m.normals[c];
    if (glm::dot(front, front) < 1e-14f) return;  // degenerate (the poles of a sphere)
    if (glm::dot(front, outward) < 0) std::swap(b, c);
    m.triangles.insert(m.triangles.end(), {a, b, c});
  }
  // Corners must follow one another around the outline, since the split runs along a-c. The halves
  // are tested separately: where two corners meet at a pole, one half is dropped and the other
  // kept.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  // A flat face centred at c with outward normal n, spanning u and v (full lengths).
  void Face(Vec3 c, Vec3 n, Vec3 u, Vec3 v) {
    const uint32_t a = Vertex(c - u * 0.5f - v * 0.5f, n, {0, 0});
    const uint32_t b = Vertex(c - u * 0.5f + v * 0.5f, n, {0, 1});
    const uint32_t d = Vertex(c + u * 0.5f + v * 0.5f, n, {1, 1});
    const uint32_t e = Vertex(c + u * 0.5f - v * 0.5f, n, {1, 0});
    Quad(a, b, d, e);
  }
  // The six faces have their own four corners, 24 vertices in place of 8, so that normals stay
  // flat and edges look sharp.
  void Box(Vec3 center, Vec3 size) {
    const Vec3 h = size * 0.5f;
    Face(center + Vec3(h.x, 0, 0), kRight, Vec3(0, 0, size.z), Vec3(0, size.y, 0));
    Face(center - Vec3(h.x, 0, 0), -kRight, Vec3(0, 0, size.z), Vec3(0, size.y, 0));
    Face(center + Vec3(0, h.y, 0), kUp, Vec3(size.x, 0, 0), Vec3(0, 0, size.z));
    Face(center - Vec3(0, h.y, 0), -kUp, Vec3(size.x, 0, 0), Vec3(0, 0, size.z));
    Face(center + Vec3(0, 0, h.z), kForward, Vec3(size.x, 0, 0), Vec3(0, size.y, 0));
    Face(center - Vec3(0, 0, h.z), -kForward, Vec3(size.x, 0, 0), Vec3(0, size.y, 0));
  }
  // Rings of a surface of revolution about Y: each ring (y, radius, normal's y part).
  void Revolve(const std::vector<std::array<float, 3>>& rings, int segments) {
    // The mesh may already hold vertices, so indices below count from here.
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    const int n = static_cast<int>(rings.size());
    for (int r = 0; r < n; ++r)
      for (int s = 0; s <= segments; ++s) {
        // s runs up to segments inclusive: the last vertex of a ring lies on the first but has u =
        // 1 instead of 0, which keeps the texture from running backwards across the closing strip.
        const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const Vec3 dir(std::sin(a), 0, std::cos(a));
        const auto& ring = rings[static_cast<std::size_t>(r)];
        // The horizontal part follows from the normal having unit length; the max keeps rounding
        // from handing sqrt a negative number.
        const float ny = ring[2], nr = std::sqrt(std::max(0.0f, 1 - ny * ny));
        Vertex(Vec3(dir.x * ring[1], ring[0], dir.z * ring[1]), glm::normalize(dir * nr + Vec3(0, ny, 0)),
               {static_cast<float>(s) / static_cast<float>(segments), static_cast<float>(r) / static_cast<float>(n - 1)});
      }
    const uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r + 1 < n; ++r)
      for (int s = 0; s < segments; ++s) {
        // With 14 segments the stride is 15, so r = 1, s = 2 gives base + 17, and the quad joins
        // 17, 18, 33 and 32 past base.
        const uint32_t i0 = base + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(s);
        Quad(i0, i0 + 1, i0 + stride + 1, i0 + stride);
      }
  }
  void Disc(float y, float radius, int segments, Vec3 n) {
    const uint32_t c = Vertex(Vec3(0, y, 0), n, {0.5f, 0.5f});
    const uint32_t first = static_cast<uint32_t>(m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      Vertex(Vec3(std::sin(a) * radius, y, std::cos(a) * radius), n, {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
    }
    for (int s = 0; s < segments; ++s) Tri(c, first + static_cast<uint32_t>(s), first + static_cast<uint32_t>(s) + 1);
  }
};

void Build(Mesh& m, PrimitiveType type) {
  Builder b{m};
  constexpr int kSegments = 14;
  switch (type) {
    case PrimitiveType::Box: b.Box(Vec3(0), Vec3(1)); break;
    case PrimitiveType::Sphere: {
      std::vector<std::array<float, 3>> rings;
      constexpr int kRings = 9;
      for (int r = 0; r <= kRings; ++r) {
        const float a = kPi * static_cast<float>(r) / kRings - kPi / 2;
        rings.push_back({0.5f * std::sin(a), 0.5f * std::cos(a), std::sin(a)});
      }
      b.Revolve(rings, kSegments);
      break;
    }
    // Two half-spheres of radius 0.5 centred at y = -0.5 and 0.5, for a total height of 2. Both
    // loops write a ring at their equator, and the strip between those two rings is the straight
    // side.
    case PrimitiveType::Capsule: {
      std::vector<std::array<float, 3>> rings;
      constexpr int kCap = 4;
      for (int r = 0; r <= kCap; ++r) {
        const float a = (kPi / 2) * static_cast<float>(r) / kCap - kPi / 2;
        rings.push_back({-0.5f + 0.5f * std::sin(a), 0.5f * std::cos(a), std::sin(a)});
      }
      for (int r = 0; r <= kCap; ++r) {
        const float a = (kPi / 2) * static_cast<float>(r) / kCap;
        rings.push_back({0.5f + 0.5f * std::sin(a), 0.5f * std::cos(a), std::sin(a)});
      }
      b.Revolve(rings, kSegments);
      break;
    }
    case PrimitiveType::Cylinder:
      // A normal with no y part makes the side shade as upright. The discs bring their own rim
      // vertices, so the edge between side and cap stays hard.
      b.Revolve({{-1, 0.5f, 0}, {1, 0.5f, 0}}, kSegments);
      b.Disc(1, 0.5f, kSegments, kUp);
      b.Disc(-1, 0.5f, kSegments, -kUp);
      break;
    case PrimitiveType::Plane: {
      constexpr int kCells = 10;
      const uint32_t base = static_cast<uint32_t>(m.vertices.size());
      for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x)
          b.Vertex(Vec3(static_cast<float>(x) - 5.0f, 0, static_cast<float>(z) - 5.0f), kUp,
                   {static_cast<float>(x) / kCells, static_cast<float>(z) / kCells});
      for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x) {
          // Rows hold 11 vertices for 10 cells. Cell x = 3, z = 2 starts at 25 and joins 25, 26,
          // 37 and 36.
          const uint32_t i = base + static_cast<uint32_t>(z * (kCells + 1) + x);
          b.Quad(i, i + 1, i + kCells + 2, i + kCells + 1);
        }
      break;
    }
    case PrimitiveType::Quad: b.Face(Vec3(0), -kForward, kRight, kUp); break;
  }
  m.RecalculateBounds();
}
}  // namespace

Mesh::Mesh() : id_(++g_nextMeshId) {}
// A copy is a mesh of its own and takes a fresh id; version_ is not carried over either.
Mesh::Mesh(const Mesh& o)
    : vertices(o.vertices),
      normals(o.normals),
      uv(o.uv),
      triangles(o.triangles),
      subMeshes(o.subMeshes),
      bounds_(o.bounds_),
      id_(++g_nextMeshId) {}
Mesh::~Mesh() {
  if (g_trackReleases) Released().push_back(id_);
}

// To be called after editing the arrays directly: it refreshes the bounds, and the new version is
// the sign that the contents differ.
void Mesh::MarkChanged() {
  RecalculateBounds();
  ++version_;
}

SubMesh Mesh::GetSubMesh(int i) const {
  // A mesh without sub-meshes acts as if it had one spanning the whole index list; other indices
  // give an empty range.
  if (subMeshes.empty()) return i == 0 ? SubMesh{0, static_cast<uint32_t>(triangles.size())} : SubMesh{};
  if (i < 0 || i >= static_cast<int>(subMeshes.size())) return {};
  return subMeshes[static_cast<std::size_t>(i)];
}

void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vec3(0));
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
    if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
    // Left unnormalised on purpose of the sum: its length is twice the triangle's area, so large
    // triangles weigh more at a shared vertex. Triangles with an index out of range are skipped
    // above.
    const Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (auto& n : normals) n = V3::Normalized(n);
}

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds_ = {};
    return;
  }
  // Starting from a real vertex rather than zero keeps the origin out of the box of a mesh that
  // lies away from it.
  bounds_.min = bounds_.max = vertices[0];
  for (const Vec3& v : vertices) {
    bounds_.min = glm::min(bounds_.min, v);
    bounds_.max = glm::max(bounds_.max, v);
  }
}

void Mesh::AddBox(Vec3 center, Vec3 size) {
  // The builder appends to the three arrays together and indexes them alike, so normals and uvs
  // must first be as long as the vertices; otherwise the box's attributes would land on the wrong
  // vertices.
  if (normals.size() != vertices.size()) RecalculateNormals();
  if (!uv.empty() && uv.size() != vertices.size()) uv.resize(vertices.size(), Vec2(0));
  if (uv.empty() && !vertices.empty()) uv.assign(vertices.size(), Vec2(0));
  Builder{*this}.Box(center, size);
  MarkChanged();
}

// Callers share one object for a type, so editing it changes every user of that shape; Create
// gives a copy that can be edited freely.
std::shared_ptr<Mesh> Mesh::Builtin(PrimitiveType type) {
  static std::array<std::shared_ptr<Mesh>, 6> cache;
  auto& slot = cache[static_cast<std::size_t>(type)];
  if (!slot) {
    slot = std::make_shared<Mesh>();
    Build(*slot, type);
  }
  return slot;
}

std::shared_ptr<Mesh> Mesh::Create(PrimitiveType type) { return std::make_shared<Mesh>(*Builtin(type)); }

// Appends to out without clearing it, and empties the internal list so that an id is handed over
// once.
void Mesh::TakeReleased(std::vector<uint32_t>& out) {
  g_trackReleases = true;
  out.insert(out.end(), Released().begin(), Released().end());
  Released().clear();
}

}  // namespace gh
