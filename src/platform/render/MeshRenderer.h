#pragma once
// Draws a mesh with materials at its object's transform. Headless it only keeps its state.
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderWorld.h"

namespace gh {

class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  explicit MeshRenderer(PrimitiveType type, Color c = Colors::White);

  std::shared_ptr<Mesh> mesh;
  // One per sub-mesh; a missing slot uses the first material, no material at all draws white.
  std::vector<std::shared_ptr<Material>> materials;
  bool castShadows = true;
  bool receiveShadows = true;

  void SetMesh(PrimitiveType type) { mesh = Mesh::Builtin(type); }
  // The first material, created (white) when there is none.
  Material& material();
  const Material* materialAt(int slot) const;
  void SetColor(Color c) { material().color = c; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class> friend class RenderList;
  int renderSlot_ = -1;
};

}  // namespace gh
