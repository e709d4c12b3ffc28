/*
 * Builds a jointed figure from a fixed bone table in one pass. Each row becomes a scene object
 * with a collider and a rigidbody, parented to an earlier row's object and joined to that row's
 * body. The caller gets the pelvis object along with the bodies and joints in table order.
 */
#pragma once
// An 11-bone ragdoll of capsules (and a box pelvis) in the usual layout, joined with character
// joints and hinges (knees, elbows), standing with its pelvis at `at`.
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Rigidbody.h"

namespace gh::test {

struct Ragdoll {
  SceneObject* root = nullptr;
  std::vector<Rigidbody*> bodies;
  // The pelvis has no joint, so joints[i] belongs to bodies[i + 1]: 11 bodies, 10 joints.
  std::vector<Joint*> joints;
};

inline Ragdoll MakeRagdoll(Scene& scene, Vec3 at, const std::string& prefix = "") {
  Ragdoll r;
  struct Bone {
    const char* name;
    int parent;       // index into this table, -1 for the pelvis
    Vec3 offset;      // from the pelvis
    int shape;        // 0 box, 1 capsule, 2 sphere
    Vec3 center;      // collider centre, local
    float radius, height;
    int dir;
    float mass;
    bool hinge;
  };
  // A parent must stand above its children, since its index is looked up among the objects already
  // built. Limb centres lie midway to the next joint: the thigh starts at y -0.1, its centre is
  // 0.2 lower at -0.3, and the calf starts at -0.5.
  static const Bone kBones[] = {
      {"pelvis", -1, {0, 0, 0}, 0, {0, 0, 0}, 0.15f, 0.2f, 1, 3.0f, false},
      {"spine", 0, {0, 0.15f, 0}, 1, {0, 0.2f, 0}, 0.13f, 0.45f, 1, 3.0f, false},
      {"head", 1, {0, 0.6f, 0}, 2, {0, 0.1f, 0}, 0.11f, 0, 1, 1.0f, false},
      {"upperarm_l", 1, {-0.2f, 0.45f, 0}, 1, {-0.15f, 0, 0}, 0.06f, 0.3f, 0, 1.0f, false},
      {"forearm_l", 3, {-0.5f, 0.45f, 0}, 1, {-0.15f, 0, 0}, 0.05f, 0.3f, 0, 0.8f, true},
      {"upperarm_r", 1, {0.2f, 0.45f, 0}, 1, {0.15f, 0, 0}, 0.06f, 0.3f, 0, 1.0f, false},
      {"forearm_r", 5, {0.5f, 0.45f, 0}, 1, {0.15f, 0, 0}, 0.05f, 0.3f, 0, 0.8f, true},
      {"thigh_l", 0, {-0.1f, -0.1f, 0}, 1, {0, -0.2f, 0}, 0.08f, 0.45f, 1, 1.5f, false},
      {"calf_l", 7, {-0.1f, -0.5f, 0}, 1, {0, -0.2f, 0}, 0.06f, 0.45f, 1, 1.2f, true},
      {"thigh_r", 0, {0.1f, -0.1f, 0}, 1, {0, -0.2f, 0}, 0.08f, 0.45f, 1, 1.5f, false},
      {"calf_r", 9, {0.1f, -0.5f, 0}, 1, {0, -0.2f, 0}, 0.06f, 0.45f, 1, 1.2f, true},
  };
  std::vector<SceneObject*> objects;
  for (const Bone& b : kBones) {
    SceneObject* parent = b.parent < 0 ? nullptr : objects[static_cast<std::size_t>(b.parent)];
    // A prefix keeps the names of two ragdolls in one scene apart, such as "pelvis" and
    // "b_pelvis".
    std::string name = prefix;
    name += b.name;
    SceneObject* o = scene.CreateObject(name, parent);
    // The offset is measured from the pelvis even for bones deeper in the tree, so the parent's
    // own offset is not subtracted.
    o->transform().SetPosition(at + b.offset);
    o->tag = "Blood";
    if (b.shape == 0) {
      auto* c = o->AddComponent<BoxCollider>();
      // The box size is fixed here; the pelvis row's centre, radius and height are not read.
      c->SetSize(Vec3(0.3f, 0.2f, 0.2f));
    } else if (b.shape == 1) {
      auto* c = o->AddComponent<CapsuleCollider>();
      c->SetCenter(b.center);
      c->SetRadius(b.radius);
      c->SetHeight(b.height);
      c->SetDirection(b.dir);
    } else {
      auto* c = o->AddComponent<SphereCollider>();
      c->SetCenter(b.center);
      c->SetRadius(b.radius);
    }
    auto* rb = o->AddComponent<Rigidbody>();
    rb->SetMass(b.mass);
    r.bodies.push_back(rb);
    if (parent) {
      // Twist along the bone; knees bend about X, elbows about Y.
      const Vec3 along = b.dir == 0 ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
      Joint* j = nullptr;
      if (b.hinge) {
        auto* h = o->AddComponent<HingeJoint>();
        h->SetAxis(b.dir == 0 ? Vec3(0, 1, 0) : Vec3(1, 0, 0));
        h->SetUseLimits(true);
        // Zero is one end of the range, so the hinge bends one way only from its starting pose.
        h->SetLimits({-120, 0});
        j = h;
      } else {
        auto* cj = o->AddComponent<CharacterJoint>();
        cj->SetAxis(along);
        // The swing axis is perpendicular to the twist axis: Y for arms along X, X for bones along
        // Y.
        cj->SetSwingAxis(b.dir == 0 ? Vec3(0, 1, 0) : Vec3(1, 0, 0));
        j = cj;
      }
      // The parent's body already exists because its row was finished in an earlier pass of the
      // loop.
      j->SetConnectedBody(parent->GetComponent<Rigidbody>());
      r.joints.push_back(j);
    }
    objects.push_back(o);
  }
  r.root = objects[0];
  return r;
}

}  // namespace gh::test
