#pragma once
// The arena's dressing, generated in code from the arena table: low-poly props of a few shapes
// (each shape one shared mesh per material, so repeats draw instanced), the walls' buttresses and
// wear, and gates that read as gates. Solid pieces carry a box collider on the obstacle layer so
// the navmesh bakes around them.
#include "platform/core/Scene.h"
#include "scenes/GameTables.h"

namespace gh {

// A sliding gate leaf: one box collider of `size` and a drawn frame with bars over planks.
SceneObject* BuildGate(Scene& s, const ArenaPiece& piece, SceneObject* parent, int layer);
// One dressed prop under `parent`.
SceneObject* BuildProp(Scene& s, const ArenaProp& prop, SceneObject* parent);
// The car on its loop (a kinematic body with a trigger that knocks zombies down); null for a
// path of fewer than two points.
SceneObject* BuildArenaCar(Scene& s, const ArenaCar& car, SceneObject* parent);
// Buttresses, a worn base, a capstone and stains on every wall piece of the table, then its props
// and the car.
void DressArena(Scene& s, const ArenaTable& arena, SceneObject* parent);

// Solid kinds block walking and stop shots; the others are drawn only.
bool PropIsSolid(const std::string& kind);

}  // namespace gh
