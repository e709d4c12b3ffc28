/*
 * Gathers world-space triangles from the scene's geometry sources and hands them to the navigation
 * service for a full or tile-wise bake. Both kinds end in Finish, which records the service's
 * navmesh version. That number later tells whether the current navmesh is still this surface's
 * own, both when updating and when the surface is destroyed.
 */
#include "platform/nav/NavMeshSurface.h"

#include "platform/core/Geometry.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneInternal.h"
#include "platform/nav/NavMeshAgent.h"

namespace gh {

void NavMeshSurface::Collect() {
  verts_.clear();
  indices_.clear();
  std::vector<NavGeometrySource*> sources;
  scene().FindAll<NavGeometrySource>(sources);  // active objects only
  for (NavGeometrySource* src : sources) {
    auto* c = dynamic_cast<Component*>(src);
    if (!c || !src->ContributesToNavMesh()) continue;
    if (!(layerMask & Layers::Bit(c->object()->layer))) continue;
    if (ignoreNavMeshAgent && c->GetComponentInParent<NavMeshAgent>()) continue;
    src->AppendWorldTriangles(verts_, indices_);
  }
}

bool NavMeshSurface::Finish(bool ok) {
  // Set after a failed bake too, so OnStart does not bake again. The version has to be read after
  // the bake, which may have advanced it.
  built_ = true;
  builtVersion_ = scene().navigation().navMeshVersion();
  if (!ok) Log::Warning("NavMeshSurface '" + name() + "': nothing walkable to bake");
  return ok;
}

bool NavMeshSurface::BuildNavMesh() {
  Collect();
  return Finish(scene().navigation().Build(verts_, indices_, settings, useBakeCache));
}

bool NavMeshSurface::UpdateNavMesh() {
  Navigation& nav = scene().navigation();
  // Someone else's navmesh (or none) is replaced whole, as BuildNavMesh would.
  if (!built_ || nav.navMeshVersion() != builtVersion_) return BuildNavMesh();
  Collect();
  return Finish(nav.Update(verts_, indices_, settings));
}

void NavMeshSurface::OnStart() {
  if (buildOnStart && !built_) BuildNavMesh();
}

void NavMeshSurface::OnDestroy() {
  // The navmesh goes with the surface that built it (unless something rebuilt it since).
  if (Navigation* nav = detail::SceneAccess::Find<Navigation>(scene()); nav && built_ && nav->navMeshVersion() == builtVersion_)
    nav->Clear();
}

}  // namespace gh
