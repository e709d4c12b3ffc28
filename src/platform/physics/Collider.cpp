/*
 * Ties a collider component to the scene's physics world and turns its shape into world-space
 * boxes and triangles. Enabling registers the collider's state with the world; the shape setters
 * store a value and then call GeometryChanged() so that the world learns of the edit. The geometry
 * methods take the pose and scaled size from World::ColliderFrame and World::DimsOf, then branch
 * on the shape. Boxes and round shapes are wound outward after tessellation, while a mesh goes
 * through the object's matrix vertex by vertex.
 */
#include "platform/physics/Collider.h"

#include <cmath>

#include "platform/physics/PhysicsInternal.h"

namespace gh {

using phys::World;

Collider::Collider(Shape shape, bool controller)
    : controller_(controller), state_(std::make_unique<phys::ColliderState>(this)) {
  // The casts to MeshCollider further down trust this value, so only a MeshCollider may pass
  // Shape::Mesh.
  geo_.shape = shape;
}

Collider::~Collider() = default;

void Collider::OnEnable() { scene().physics().world().Register(*state_); }

void Collider::OnDisable() {
  if (state_->world) state_->world->Unregister(*state_);
}

void Collider::OnDestroy() {
  if (state_->world) state_->world->Forget(*state_);
}

void Collider::SetTrigger(bool on) {
  if (controller_ || trigger_ == on) return;
  trigger_ = on;
  if (state_->world) state_->world->MarkDirty(*state_, true);
}

void Collider::GeometryChanged() {
  if (state_->world) {
    state_->world->MarkDirty(*state_, false);
  } else {
    state_->shapeDirty = true;
  }
}

Rigidbody* Collider::attachedRigidbody() const {
  if (controller_) return nullptr;
  // A disabled body does not end the climb: with one on this object and an enabled one on the
  // parent, the parent's is returned.
  for (const SceneObject* o = object(); o; o = o->parent())
    if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

namespace {

// Points of a capsule (cylinder 0: a sphere) along local Y: a pole, rings, a pole.
constexpr int kSegments = 8;
constexpr int kHemiRings = 2;

// cyl is half the length of the straight part, so the poles lie at cyl + r and -cyl - r. Points go
// in as top pole, rings downward, bottom pole: a sphere gets 5 rings and 42 points, a capsule 6
// rings and 50 points. The index arithmetic below depends on that order.
void AppendRound(const phys::Frame& f, float r, float cyl, std::vector<Vec3>& verts, std::vector<int>& indices) {
  const int base = static_cast<int>(verts.size());
  auto put = [&](Vec3 p) { verts.push_back(f.p + f.q * p); };
  int rings = 0;
  auto ring = [&](float angle, float yc) {
    const float y = yc + std::sin(angle) * r, rr = std::cos(angle) * r;
    for (int s = 0; s < kSegments; ++s) {
      const float t = static_cast<float>(s) * (2.0f * kPi / kSegments);
      put(Vec3(std::cos(t) * rr, y, std::sin(t) * rr));
    }
    ++rings;
  };
  put(Vec3(0, cyl + r, 0));
  // With two rings per hemisphere the step is 30 degrees, which puts the upper rings at 60, 30 and
  // 0.
  const float step = 0.5f * kPi / (kHemiRings + 1);
  for (int k = 1; k <= kHemiRings + 1; ++k) ring(static_cast<float>(kHemiRings + 1 - k) * step, cyl);
  // A capsule starts at 0 to get a second equator at the lower end of its straight part; for a
  // sphere that ring would coincide with the first, so it starts at 1.
  for (int k = cyl > 0 ? 0 : 1; k <= kHemiRings; ++k) ring(-static_cast<float>(k) * step, -cyl);
  put(Vec3(0, -cyl - r, 0));
  const int top = base, bottom = static_cast<int>(verts.size()) - 1;
  // The + 1 skips the top pole, and the modulo wraps s + 1 from the last segment to the first,
  // which closes the surface.
  auto at = [&](int i, int s) { return base + 1 + i * kSegments + (s % kSegments); };
  for (int s = 0; s < kSegments; ++s) indices.insert(indices.end(), {top, at(0, s + 1), at(0, s)});
  for (int i = 0; i + 1 < rings; ++i)
    for (int s = 0; s < kSegments; ++s) {
      indices.insert(indices.end(), {at(i, s), at(i, s + 1), at(i + 1, s + 1)});
      indices.insert(indices.end(), {at(i, s), at(i + 1, s + 1), at(i + 1, s)});
    }
  for (int s = 0; s < kSegments; ++s) indices.insert(indices.end(), {bottom, at(rings - 1, s), at(rings - 1, s + 1)});
}

// Turns every triangle of a convex shape appended after `first` to face away from `center`.
void FaceOutward(std::vector<Vec3>& verts, std::vector<int>& indices, std::size_t first, const phys::Frame& f,
                 float cyl) {
  const Vec3 axis = f.q * kUp;
  for (std::size_t i = first; i + 2 < indices.size(); i += 3) {
    const Vec3 a = verts[static_cast<std::size_t>(indices[i])], b = verts[static_cast<std::size_t>(indices[i + 1])],
               c = verts[static_cast<std::size_t>(indices[i + 2])];
    const Vec3 mid = (a + b + c) / 3.0f;
    // The reference point is the one on the core segment nearest the triangle's middle. With cyl
    // 1, a triangle at height 0.4 is judged from 0.4 and one at 1.3 from 1; a cyl of 0 gives the
    // centre.
    const float along = Mathf::Clamp(glm::dot(mid - f.p, axis), -cyl, cyl);
    const Vec3 inside = f.p + axis * along;
    if (glm::dot(glm::cross(b - a, c - a), mid - inside) < 0) std::swap(indices[i + 1], indices[i + 2]);
  }
}

}  // namespace

Bounds Collider::bounds() const {
  Vec3 s;
  const phys::Frame f = World::ColliderFrame(*this, &s);
  const phys::Dims d = World::DimsOf(*this, s);
  const Mat3 r = glm::mat3_cast(f.q);
  // The absolute rotation matrix gives the tightest axis-aligned box around the turned one: half
  // extents (1, 2, 3) turned 90 degrees about Z become (2, 1, 3).
  const Mat3 ar(glm::abs(r[0]), glm::abs(r[1]), glm::abs(r[2]));
  switch (geo_.shape) {
    case Shape::Box: return Bounds{f.p, ar * d.half};
    case Shape::Sphere: return Bounds{f.p, Vec3(d.radius)};
    case Shape::Capsule: {
      const Vec3 axis = glm::abs(f.q * kUp);
      // The core segment's box grown by the radius: upright, with cylinder 0.5 and radius 0.5, the
      // half extents are (0.5, 1, 0.5).
      return Bounds{f.p, axis * d.cylinder + Vec3(d.radius)};
    }
    case Shape::Mesh: {
      const auto& mc = static_cast<const MeshCollider&>(*this);
      if (mc.vertices().empty()) return Bounds{f.p, Vec3(0)};
      const Mat4 m = transform().localToWorldMatrix();
      Vec3 mn(1e30f), mx(-1e30f);
      for (Vec3 v : mc.vertices()) {
        const Vec3 w = Vec3(m * Vec4(v, 1));
        mn = glm::min(mn, w);
        mx = glm::max(mx, w);
      }
      return Bounds::FromMinMax(mn, mx);
    }
  }
  return Bounds{f.p, Vec3(0)};
}

bool Collider::ContributesToNavMesh() const {
  if (controller_ || trigger_ || !isActiveAndEnabled()) return false;
  if (geo_.shape == Shape::Mesh) return !static_cast<const MeshCollider&>(*this).triangles().empty();
  return true;
}

void Collider::AppendWorldTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const {
  Vec3 s;
  const phys::Frame f = World::ColliderFrame(*this, &s);
  const phys::Dims d = World::DimsOf(*this, s);
  // Both lists may already hold other geometry; rewinding starts here and leaves that alone.
  const std::size_t firstIndex = indices.size();
  switch (geo_.shape) {
    case Shape::Box: {
      const int base = static_cast<int>(verts.size());
      // Bits 0, 1 and 2 of the corner number pick the signs of x, y and z, so corner 5 is (+, -,
      // +).
      for (int i = 0; i < 8; ++i) {
        const Vec3 c((i & 1) ? d.half.x : -d.half.x, (i & 2) ? d.half.y : -d.half.y, (i & 4) ? d.half.z : -d.half.z);
        verts.push_back(f.p + f.q * c);
      }
      static const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
      for (const auto& q : kFaces) {
        indices.insert(indices.end(), {base + q[0], base + q[1], base + q[2]});
        indices.insert(indices.end(), {base + q[0], base + q[2], base + q[3]});
      }
      FaceOutward(verts, indices, firstIndex, f, 0);
      return;
    }
    case Shape::Sphere:
      AppendRound(f, d.radius, 0, verts, indices);
      FaceOutward(verts, indices, firstIndex, f, 0);
      return;
    case Shape::Capsule:
      AppendRound(f, d.radius, d.cylinder, verts, indices);
      FaceOutward(verts, indices, firstIndex, f, d.cylinder);
      return;
    case Shape::Mesh: {
      const auto& mc = static_cast<const MeshCollider&>(*this);
      const Mat4 m = transform().localToWorldMatrix();
      const int base = static_cast<int>(verts.size());
      const int n = static_cast<int>(mc.vertices().size());
      for (Vec3 v : mc.vertices()) verts.push_back(Vec3(m * Vec4(v, 1)));
      const auto& t = mc.triangles();
      for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        // Indices are checked before base is added, since a bad one could otherwise land on
        // another collider's vertex. The whole triangle is dropped; the winding of the others is
        // kept as given.
        if (t[i] < 0 || t[i + 1] < 0 || t[i + 2] < 0 || t[i] >= n || t[i + 1] >= n || t[i + 2] >= n) continue;
        indices.insert(indices.end(), {base + t[i], base + t[i + 1], base + t[i + 2]});
      }
      return;
    }
  }
}

// ---------------------------------------------------------------- shapes

void BoxCollider::SetCenter(Vec3 c) {
  geo_.center = c;
  GeometryChanged();
}
void BoxCollider::SetSize(Vec3 s) {
  geo_.size = s;
  GeometryChanged();
}
void SphereCollider::SetCenter(Vec3 c) {
  geo_.center = c;
  GeometryChanged();
}
void SphereCollider::SetRadius(float r) {
  geo_.radius = r;
  GeometryChanged();
}
void CapsuleCollider::SetCenter(Vec3 c) {
  geo_.center = c;
  GeometryChanged();
}
void CapsuleCollider::SetRadius(float r) {
  geo_.radius = r;
  GeometryChanged();
}
void CapsuleCollider::SetHeight(float h) {
  geo_.height = h;
  GeometryChanged();
}
void CapsuleCollider::SetDirection(int axis) {
  // Out-of-range axes are pulled to the nearest valid one: 5 becomes 2.
  geo_.direction = Mathf::Clamp(axis, 0, 2);
  GeometryChanged();
}
void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<int> triangles) {
  vertices_ = std::move(vertices);
  triangles_ = std::move(triangles);
  GeometryChanged();
}

}  // namespace gh
