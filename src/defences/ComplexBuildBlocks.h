#pragma once
// A build block made of several colliders (on its children) shown by one mesh renderer. The
// builder aims at any of its colliders and carries the whole block.
#include <vector>

#include "platform/core/Object.h"

namespace gh {

class Collider;
class MeshRenderer;

class ComplexBuildBlocks : public Component {
 public:
  std::vector<Collider*> allColliders;
  MeshRenderer* myMesh = nullptr;

  void OnCreate() override;
  // Every collider a trigger (true: carried, walked through) or solid (false).
  void DisableColliders(bool value);
  const std::vector<Collider*>& GetColliders() const { return allColliders; }
};

// An empty marker on the build blocks and bunkers, so tools and tests find them by component.
class ObjectStatusTag : public Component {};

}  // namespace gh
