#pragma once
// Tiling surface textures drawn by code at start-up: colour in RGB, relief (height) in A, with
// mipmaps made on upload. Materials pick one by name; Auto takes it from the object's tag, the
// same words the footsteps and impacts use.
#include <memory>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace gh {

enum class Surface {
  None,  // plain colour
  Auto,  // from the tag of the object or its parent; None when the tag names no surface
  Sand,
  PackedEarth,
  Concrete,
  Brick,
  RustedMetal,
  Wood,
  Cloth,
};
inline constexpr int kSurfaceCount = 9;

// World: tiles laid in world space along the face's main axis (boxes of any size, no stretching).
// Uv: the mesh's texture coordinates.
enum class SurfaceMapping { World, Uv };

struct SurfaceTexture {
  std::shared_ptr<const Texture> texture;
  Vec3 mean{1};  // average colour, to keep a material's own colour as the average under Auto
};

namespace Surfaces {
constexpr int kSize = 256;
// Built on first use and shared; nullptr texture for None and Auto.
const SurfaceTexture& Get(Surface s);
// "sand", "packed earth" / "earth", "concrete", "brick", "rusted metal" / "metal", "wood", "cloth"
// (any case; also the tags "Ground", "Dirt", "Metal"); None for other words.
Surface FromName(std::string_view name);
const char* Name(Surface s);

// Tiling fractal noise (grey, 0..1) for the cloud layer.
const Texture& SkyNoise();
// Decal drawings in a 2 x 2 atlas of kDecalCell cells: row 0 blood, row 1 bullet holes, two
// variants each. RGB is what the surface is multiplied by, A how strongly.
constexpr int kDecalCell = 128;
const Texture& DecalAtlas();
}  // namespace Surfaces

}  // namespace gh
