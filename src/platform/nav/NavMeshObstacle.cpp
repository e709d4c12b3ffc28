/*
 * Registers the obstacle with the scene's navigation service while enabled; the cleared pointer
 * makes a second removal harmless.
 */
#include "platform/nav/NavMeshObstacle.h"

#include "platform/core/Scene.h"
#include "platform/nav/NavInternal.h"

namespace gh {

void NavMeshObstacle::OnEnable() {
  nav_ = &scene().navigation();
  nav_->impl_->AddObstacle(this);
}

void NavMeshObstacle::OnDisable() {
  if (nav_) nav_->impl_->RemoveObstacle(this);
  nav_ = nullptr;
}

void NavMeshObstacle::OnDestroy() { OnDisable(); }

}  // namespace gh
