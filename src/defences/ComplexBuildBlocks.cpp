/*
 * Requires a block's parts and switches its colliders together.
 */
#include "defences/ComplexBuildBlocks.h"

#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"

namespace gh {

void ComplexBuildBlocks::OnCreate() {
  Require(allColliders, "allColliders");
  Require(myMesh, "myMesh");
}

void ComplexBuildBlocks::DisableColliders(bool value) {
  // Null entries are skipped; the others change alike.
  for (Collider* c : allColliders)
    if (c) c->SetTrigger(value);
}

}  // namespace gh
