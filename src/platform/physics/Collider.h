#pragma once
// Colliders: box, sphere, capsule and static triangle mesh. A collider is a thin handle onto the
// scene's Physics world. Colliders on an object with a Rigidbody, or on its children, form that
// body's (compound) shape; other colliders are static and follow their object's transform.
// Sizes are scaled by the object's lossy scale. Contact and trigger reports go to the components
// of the collider's object and of its rigid body's object.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Object.h"
#include "platform/physics/Bounds.h"

namespace gh {

class Rigidbody;
namespace phys {
struct ColliderState;
class World;
}  // namespace phys

struct ContactPoint {
  Vec3 point{0};
  Vec3 normal{0};  // points from the other collider toward this one
  float separation = 0;  // negative while penetrating
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What OnCollisionEnter receives: everything is about the other side of the contact.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;     // the other collider's rigid body, if any
  Transform* transform = nullptr;     // that body's transform, else the collider's
  SceneObject* gameObject = nullptr;  // the object of `transform`
  Vec3 relativeVelocity{0};           // the other side's velocity minus this side's, before the step
  std::span<const ContactPoint> contacts;

  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts[static_cast<std::size_t>(i)]; }
};

class Collider : public Component, public NavGeometrySource {
 public:
  enum class Shape : uint8_t { Box, Sphere, Capsule, Mesh };
  // Unscaled shape parameters; each subclass uses the ones of its shape.
  struct Geometry {
    Shape shape = Shape::Box;
    Vec3 center{0};
    Vec3 size{1};          // box
    float radius = 0.5f;   // sphere, capsule
    float height = 2.0f;   // capsule, end to end
    int direction = 1;     // capsule axis: 0 = X, 1 = Y, 2 = Z
  };

  ~Collider() override;

  const Geometry& geometry() const { return geo_; }
  bool isTrigger() const { return trigger_; }
  void SetTrigger(bool on);
  // The nearest enabled Rigidbody on this object or above it (none for a CharacterController).
  Rigidbody* attachedRigidbody() const;
  // World-space box around the collider at its object's current pose.
  Bounds bounds() const;
  bool isCharacterController() const { return controller_; }

  // Navmesh geometry: enabled, active, solid colliders, as world-space triangles.
  bool ContributesToNavMesh() const override;
  void AppendWorldTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const override;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // Engine side.
  friend class phys::World;
  friend class Physics;
  phys::ColliderState* state() const { return state_.get(); }

  Collider(Shape shape, bool controller = false);
  // Subclasses call this after changing geo_.
  void GeometryChanged();

  Geometry geo_;

 private:
  bool trigger_ = false;
  bool controller_ = false;
  std::unique_ptr<phys::ColliderState> state_;
};

class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(Shape::Box) {}
  Vec3 center() const { return geo_.center; }
  void SetCenter(Vec3 c);
  Vec3 size() const { return geo_.size; }
  void SetSize(Vec3 s);
};

class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(Shape::Sphere) {}
  Vec3 center() const { return geo_.center; }
  void SetCenter(Vec3 c);
  float radius() const { return geo_.radius; }
  void SetRadius(float r);
};

class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() : Collider(Shape::Capsule) {}
  Vec3 center() const { return geo_.center; }
  void SetCenter(Vec3 c);
  float radius() const { return geo_.radius; }
  void SetRadius(float r);
  float height() const { return geo_.height; }
  void SetHeight(float h);
  int direction() const { return geo_.direction; }
  void SetDirection(int axis);  // 0 = X, 1 = Y, 2 = Z
};

// A static triangle mesh in the object's local space. Never part of a rigid body's shape: it
// stays where its transform puts it. Rays hit the front faces only (counter-clockwise winding,
// normal = cross(b - a, c - a)).
class MeshCollider : public Collider {
 public:
  MeshCollider() : Collider(Shape::Mesh) {}
  void SetMesh(std::vector<Vec3> vertices, std::vector<int> triangles);
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<int>& triangles() const { return triangles_; }

 private:
  std::vector<Vec3> vertices_;
  std::vector<int> triangles_;
};

}  // namespace gh
