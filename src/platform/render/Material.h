#pragma once
// How a surface looks: flat-shaded lit colour, optional emission and transparency, an optional
// code-drawn texture whose offset can scroll (the boss's beam), and a tiling surface texture
// (sand, concrete, brick...) with relief.
#include <memory>

#include "platform/core/Math.h"
#include "platform/render/Surfaces.h"
#include "platform/render/Texture.h"

namespace gh {

class Material {
 public:
  Material() = default;
  explicit Material(Color c) : color(c) {}
  static std::shared_ptr<Material> Create(Color c) { return std::make_shared<Material>(c); }

  Color color = Colors::White;
  // Added on top of the lit colour while `emission` is on (muzzle flashes, crystals, beams).
  Color emissionColor = Colors::Black;
  bool emission = false;
  // Blended by color.a and drawn after every opaque surface, farthest first, without shadows.
  bool transparent = false;
  // Ignores the light, the shadows and the fog's darkening; for beams and UI-like quads.
  bool unlit = false;

  std::shared_ptr<const Texture> mainTexture;  // nullptr: plain colour
  Vec2 textureScale{1, 1};
  Vec2 textureOffset{0, 0};  // moved each frame by code to scroll the texture

  // The tiling surface. Auto picks it from the object's tag and keeps `color` as its average;
  // a named surface shows its own colours multiplied by `color` (white: as drawn).
  Surface surface = Surface::Auto;
  SurfaceMapping surfaceMapping = SurfaceMapping::World;
  float surfaceTile = 2.0f;  // metres a tile (World) or tiles per uv unit (Uv) [Limit: > 0]
};

}  // namespace gh
