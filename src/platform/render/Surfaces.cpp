/*
 * Draws tiling surface textures pixel by pixel from hashed noise, with the same result on every
 * run. Build walks a kSize square, asks the drawing function of the chosen surface for a colour
 * and a height, and packs them into RGBA while averaging the colour. Get keeps what Build made
 * after the first request, and SkyNoise and DecalAtlas likewise draw their textures once. FromName
 * and Name are separate from the drawing and only translate between words and the enum.
 */
#include "platform/render/Surfaces.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace gh {
namespace {

// A repeatable pseudo-random value in 0..1, both ends included. The arithmetic is unsigned so that
// overflow wraps by definition and negative coordinates are allowed; changing a constant redraws
// every texture.
float Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

// The remainder in C++ keeps the sign of v, so p is added and the remainder taken again: for v =
// -1, p = 4 it goes -1, 3, 3. p must be positive.
int Wrap(int v, int p) { return ((v % p) + p) % p; }

// Smooth value noise over the unit square with `cells` cells a side; tiles at the square's edges.
float Noise(float u, float v, int cells, int seed) {
  const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // Wrapping the corners is what makes the noise tile: with 4 cells, the right neighbour of column
  // 3 is column 4, which reads column 0.
  auto at = [&](int cx, int cy) { return Hash(Wrap(cx, cells), Wrap(cy, cells), seed); };
  // Smoothstep weights have zero slope at the cell borders, so the lattice does not show as
  // creases.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

// Fractal sum of octaves, 0..1, tiling.
float Fbm(float u, float v, int cells, int octaves, int seed) {
  float sum = 0, amp = 0.5f, total = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave doubles the cell count, which stays whole and so keeps the tiling, and halves
    // the weight. The seed moves too, or the octaves would share lattice values.
    sum += Noise(u, v, cells << i, seed + i * 17) * amp;
    total += amp;
    amp *= 0.5f;
  }
  // The weights add up to less than 1 (0.9375 for four octaves), so dividing restores the 0..1
  // range. octaves must be at least 1, or total is 0.
  return sum / total;
}

// Per-pixel grain, -1..1.
float Grain(int x, int y, int seed) { return Hash(x, y, seed) * 2 - 1; }

// Smoothstep from 0 at e0 to 1 at e1. The edges may be given in falling order, which turns the
// ramp round: Smooth(0.2, 0.14, 0.17) has t = -0.03 / -0.06 = 0.5 and gives 0.5, and larger x
// gives less. The edges must differ.
float Smooth(float e0, float e1, float x) {
  const float t = Mathf::Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

Vec3 Mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// What a drawing function returns for one pixel; Build clamps both parts to 0..1 before storing
// them.
struct Texel {
  Vec3 rgb;
  float height;
};

Texel Sand(int x, int y, float u, float v) {
  const float mottle = Fbm(u, v, 4, 4, 11);
  const float warp = Fbm(u, v, 3, 3, 12);
  // 14 whole waves fit the tile, so the ripples meet at its top and bottom edges; the warp tiles
  // as well and bends them by up to three wavelengths.
  const float ripple = 0.5f + 0.5f * std::sin((v * 14 + warp * 3.0f) * 2 * kPi);
  const float grain = Grain(x, y, 13);
  Vec3 c = Mix(Vec3(0.70f, 0.60f, 0.44f), Vec3(0.82f, 0.72f, 0.55f), mottle);
  c *= 0.96f + 0.05f * ripple + 0.07f * grain;
  if (Hash(x, y, 14) > 0.985f) c *= 0.7f;  // darker grains
  // The weights 0.35, 0.35 and 0.3 add up to 1, so the height needs no clamp here.
  return {c, 0.35f * ripple + 0.35f * mottle + 0.3f * (0.5f + 0.5f * grain)};
}

Texel PackedEarth(int x, int y, float u, float v) {
  const float patches = Fbm(u, v, 4, 5, 21);
  const float n = Fbm(u, v, 8, 3, 22);
  // The value peaks at 1 where the noise is 0.5. The 0.95 threshold below then keeps only noise
  // between 0.475 and 0.525, which is a thin line.
  const float crack = 1 - std::fabs(2 * Fbm(u, v, 3, 4, 23) - 1);  // ridges along noise mid-lines
  const float cracks = Smooth(0.95f, 0.99f, crack) * Smooth(0.45f, 0.6f, patches);  // only in the drier patches
  // Pebbles: a cell of a 24-cell grid holds one now and then.
  const float gx = u * 24, gy = v * 24;
  const int cx = static_cast<int>(gx), cy = static_cast<int>(gy);
  const float h = Hash(cx, cy, 24);
  float pebble = 0;
  // About one cell in ten passes.
  if (h > 0.9f) {
    // Off the cell's centre so the pebbles do not line up.
    const float ox = (Hash(cx, cy, 27) - 0.5f) * 0.4f, oy = (Hash(cx, cy, 28) - 0.5f) * 0.4f;
    const float px = gx - static_cast<float>(cx) - 0.5f - ox, py = gy - static_cast<float>(cy) - 0.5f - oy;
    // The radius is at most 0.28 and the offset at most 0.2 each way, so a pebble reaches 0.48
    // from the cell's centre and is not cut off at the border at 0.5. Raising either number needs
    // that sum kept below 0.5.
    const float r = 0.12f + 0.16f * Hash(cx, cy, 25);
    pebble = Smooth(r, r * 0.6f, std::sqrt(px * px + py * py));
  }
  Vec3 c = Mix(Vec3(0.36f, 0.28f, 0.21f), Vec3(0.50f, 0.40f, 0.30f), patches);
  c *= 0.9f + 0.2f * n + 0.05f * Grain(x, y, 26);
  c = Mix(c, Vec3(0.55f, 0.50f, 0.44f) * (0.8f + 0.4f * h), pebble);
  c *= 1 - 0.3f * cracks;
  return {c, Mathf::Clamp01(0.35f + 0.3f * n + 0.45f * pebble - 0.4f * cracks)};
}

Texel Concrete(int x, int y, float u, float v) {
  const float stains = Fbm(u, v, 3, 5, 31);
  const float fine = Fbm(u, v, 16, 2, 32);
  const float grain = Grain(x, y, 33);
  // Halving the coordinates gives 2 x 2 pixel blocks one shared hash, so pits are larger than the
  // grain.
  const bool pit = Hash(x / 2, y / 2, 34) > 0.992f;
  // Form-work seams: a faint line every half tile.
  const float seam = (y % (Surfaces::kSize / 2)) < 2 ? 1.0f : 0.0f;
  Vec3 c = Vec3(0.58f, 0.57f, 0.54f) * (0.82f + 0.3f * stains) * (0.95f + 0.1f * fine + 0.05f * grain);
  c = Mix(c, Vec3(0.42f, 0.40f, 0.36f), Smooth(0.62f, 0.8f, Fbm(u, v, 2, 4, 35)) * 0.5f);  // water streaks
  if (pit) c *= 0.55f;
  c *= 1 - 0.18f * seam;
  return {c, Mathf::Clamp01(0.5f + 0.35f * (fine - 0.5f) + 0.1f * grain - (pit ? 0.5f : 0) - 0.3f * seam)};
}

Texel Brick(int x, int y, float u, float v) {
  constexpr int rows = 8, perRow = 4;
  const int rowH = Surfaces::kSize / rows, brickW = Surfaces::kSize / perRow;
  const int row = y / rowH;
  // Odd rows move by half a brick, 32 pixels. The row count is even, so the pattern also continues
  // from the last row to the first of the next tile.
  const int shifted = x + (row % 2) * (brickW / 2);
  // The remainder joins the brick cut by the tile's side: in an odd row x = 255 shifts to 287,
  // column 4, which becomes column 0 and gets the same tone as the half at x = 0.
  const int col = (shifted / brickW) % perRow;
  const int bx = shifted % brickW, by = y % rowH;
  const int mortar = 3;
  const bool isMortar = by < mortar || bx < mortar;
  // Distance in pixels to the brick's nearest side, used for the bevel. It is negative inside the
  // mortar, but that case returns before the value is read.
  const float edge = std::min({static_cast<float>(bx - mortar), static_cast<float>(by - mortar),
                               static_cast<float>(brickW - bx), static_cast<float>(rowH - by)});
  const float tone = Hash(col, row, 41);
  const float n = Fbm(u, v, 16, 3, 42);
  if (isMortar) {
    const Vec3 m = Vec3(0.62f, 0.59f, 0.54f) * (0.85f + 0.25f * n);
    return {m, 0.15f + 0.1f * n};
  }
  Vec3 c = Mix(Vec3(0.50f, 0.21f, 0.14f), Vec3(0.66f, 0.34f, 0.22f), tone);
  if (Hash(col, row, 43) > 0.85f) c = Mix(c, Vec3(0.32f, 0.20f, 0.16f), 0.6f);  // the odd burnt brick
  c *= 0.85f + 0.25f * n + 0.06f * Grain(x, y, 44);
  const float bevel = Smooth(0, 4, edge);
  return {c * (0.8f + 0.2f * bevel), 0.55f + 0.35f * bevel * (0.7f + 0.3f * n)};
}

Texel RustedMetal(int x, int y, float u, float v) {
  const float rustMask = Fbm(u, v, 4, 5, 51);
  const float rustDetail = Fbm(u, v, 16, 3, 52);
  // The fine noise moves the mask by up to 0.075 either way, which frays the border between steel
  // and rust.
  const float rust = Smooth(0.42f, 0.62f, rustMask + 0.15f * (rustDetail - 0.5f));
  // Vertical scratches on the bare steel.
  const float scratch = Hash(x, y / 16, 53) > 0.97f ? 1.0f : 0.0f;
  Vec3 steel = Vec3(0.42f, 0.44f, 0.46f) * (0.9f + 0.15f * rustDetail) + Vec3(0.12f * scratch);
  Vec3 rusty = Mix(Vec3(0.40f, 0.17f, 0.07f), Vec3(0.62f, 0.33f, 0.13f), rustDetail);
  Vec3 c = Mix(steel, rusty, rust);
  // A panel seam and a row of rivets along the top of the tile.
  const int s = Surfaces::kSize;
  const bool seam = x < 3 || y < 3;
  // Offsets from the nearest rivet centre: eight rivets, 32 pixels apart, at x = 16, 48 and so on,
  // all at y = 12. Each is full within 2.5 pixels and gone at 4.5.
  const int rx = x % (s / 8) - s / 16, ry = y - 12;
  const float rivet = Smooth(4.5f, 2.5f, std::sqrt(static_cast<float>(rx * rx + ry * ry)));
  c = Mix(c, Vec3(0.5f, 0.5f, 0.5f), rivet * 0.6f);
  if (seam) c *= 0.45f;
  return {c, Mathf::Clamp01(0.5f + 0.3f * rust * rustDetail + 0.4f * rivet - (seam ? 0.45f : 0))};
}

Texel Wood(int x, int /*y*/, float u, float v) {
  constexpr int planks = 4;
  const int plankW = Surfaces::kSize / planks;
  const int plank = x / plankW;
  const float px = static_cast<float>(x % plankW) / static_cast<float>(plankW);
  // The plank number is part of the seed, so the grain breaks at each plank instead of running
  // across the gap.
  const float warp = Fbm(u, v, 4, 3, 61 + plank);
  const float grain = 0.5f + 0.5f * std::sin((px * 6 + warp * 4 + static_cast<float>(plank) * 0.7f) * 2 * kPi);
  const float fine = Fbm(u, v, 32, 2, 62);
  const float tone = Hash(plank, 0, 63);
  Vec3 c = Mix(Vec3(0.40f, 0.27f, 0.16f), Vec3(0.58f, 0.42f, 0.26f), tone);
  c *= 0.8f + 0.2f * grain + 0.1f * fine;
  // A knot here and there.
  const float kx = px - 0.5f, ky = v * 2 - std::floor(v * 2) - Hash(plank, 1, 64);
  const float knot = Smooth(0.09f, 0.02f, std::sqrt(kx * kx * 0.5f + ky * ky));
  c = Mix(c, Vec3(0.22f, 0.13f, 0.07f), knot);
  const bool gap = x % plankW < 2;
  if (gap) c *= 0.35f;
  return {c, Mathf::Clamp01(0.5f + 0.25f * (grain - 0.5f) - (gap ? 0.5f : 0))};
}

Texel Cloth(int x, int y, float u, float v) {
  // Plain weave: threads over and under on a 4-pixel pitch.
  const float tx = 0.5f + 0.5f * std::sin(static_cast<float>(x) * kPi * 0.5f);
  const float ty = 0.5f + 0.5f * std::sin(static_cast<float>(y) * kPi * 0.5f);
  // A checkerboard of 4-pixel squares picks which thread lies on top. The tile holds 64 squares a
  // side, an even number, so the pattern continues across its edges.
  const bool over = ((x / 4) + (y / 4)) % 2 == 0;
  const float weave = over ? tx : ty;
  const float stains = Fbm(u, v, 3, 4, 71);
  Vec3 c = Vec3(0.52f, 0.48f, 0.38f) * (0.82f + 0.22f * weave);
  c = Mix(c, Vec3(0.32f, 0.27f, 0.20f), Smooth(0.58f, 0.75f, stains) * 0.7f);
  c *= 0.96f + 0.06f * Grain(x, y, 72);
  return {c, 0.3f + 0.6f * weave};
}

SurfaceTexture Build(Surface s) {
  SurfaceTexture out;
  // These two have no drawing: the texture stays null and the mean stays at its default of 1.
  if (s == Surface::None || s == Surface::Auto) return out;
  const int n = Surfaces::kSize;
  auto t = std::make_shared<Texture>(n, n);
  t->blendMips = false;  // one mip level a sample: half the texture work on a software rasteriser
  Vec3 sum(0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Sampling at pixel centres keeps u and v strictly between 0 and 1, so the grid cells
      // computed from them stay in range.
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(n);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(n);
      Texel p{};
      switch (s) {
        case Surface::Sand: p = Sand(x, y, u, v); break;
        case Surface::PackedEarth: p = PackedEarth(x, y, u, v); break;
        case Surface::Concrete: p = Concrete(x, y, u, v); break;
        case Surface::Brick: p = Brick(x, y, u, v); break;
        case Surface::RustedMetal: p = RustedMetal(x, y, u, v); break;
        case Surface::Wood: p = Wood(x, y, u, v); break;
        case Surface::Cloth: p = Cloth(x, y, u, v); break;
        default: break;
      }
      // Clamped before summing, so that the mean describes the colours handed to the texture and
      // not overshoots from the brightness factors.
      p.rgb = glm::clamp(p.rgb, Vec3(0), Vec3(1));
      sum += p.rgb;
      t->SetPixel(x, y, Color(p.rgb, Mathf::Clamp01(p.height)));
    }
  out.mean = sum / static_cast<float>(n * n);
  out.texture = std::move(t);
  return out;
}

// One decal drawing in a cell of the atlas: rgb is what the surface is multiplied by, a how much.
Color DecalTexel(int kind, int variant, float u, float v) {
  const float dx = u - 0.5f, dy = v - 0.5f;
  const float r = std::sqrt(dx * dx + dy * dy) * 2;  // 0 centre .. 1 cell edge
  const float a = std::atan2(dy, dx);
  const int seed = 90 + kind * 10 + variant;
  // Angle as a tiling coordinate, so the ragged edge has no seam.
  const float around = a / (2 * kPi) + 0.5f;
  if (kind == 0) {  // blood: a ragged pool with splashes thrown outward
    // The two noises move the pool's edge by up to 0.22 and 0.05, so its radius lies between 0.23
    // and 0.77.
    const float edge = 0.5f + 0.22f * (Noise(around, 0.5f, 9, seed) - 0.5f) * 2 + 0.1f * (Noise(around, 0.5f, 23, seed + 1) - 0.5f);
    float cover = Smooth(edge + 0.02f, edge - 0.04f, r);
    // Droplets on a ring of spokes.
    const int spoke = static_cast<int>(around * 14);
    const float spokeA = (static_cast<float>(spoke) + 0.5f) / 14 * 2 * kPi - kPi;
    // Droplet centres lie 0.62 to 0.92 out and their radius is at most 0.08, so they end by the
    // cell's edge at 1. They are also narrower than their spoke, which is why testing the pixel's
    // own spoke is enough.
    const float dist = 0.62f + 0.3f * Hash(spoke, variant, seed);
    const Vec2 c(0.5f + std::cos(spokeA) * dist * 0.5f, 0.5f + std::sin(spokeA) * dist * 0.5f);
    const float dr = glm::length(Vec2(u, v) - c) * 2;
    const float size = 0.03f + 0.05f * Hash(spoke, variant + 7, seed);
    // About two spokes in three get a droplet. Taking the maximum keeps overlaps from adding up
    // beyond full cover.
    if (Hash(spoke, variant + 3, seed) > 0.35f) cover = std::max(cover, Smooth(size, size * 0.5f, dr));
    const float depth = Smooth(edge, 0.0f, r);  // thicker toward the middle
    const Vec3 rgb = Mix(Vec3(0.55f, 0.06f, 0.04f), Vec3(0.22f, 0.01f, 0.01f), depth * 0.8f + 0.2f * Noise(u, v, 12, seed + 2));
    return Color(rgb, cover * 0.92f);
  }
  // Bullet hole: a dark hole, a chipped crater with cracks, soot fading outward.
  const float crack = Smooth(0.93f, 0.99f, Noise(around, 0.5f, 11, seed)) * Smooth(0.8f, 0.25f, r);
  const float hole = Smooth(0.2f, 0.14f, r);
  const float crater = Smooth(0.5f, 0.28f, r + 0.08f * (Noise(around, r, 7, seed + 1) - 0.5f));
  const float soot = Smooth(1.0f, 0.3f, r);
  // Painted from the outside inward: each later layer covers the earlier ones, so the hole comes
  // last and stays dark.
  Vec3 rgb = Mix(Vec3(0.62f), Vec3(0.40f), crater);
  rgb = Mix(rgb, Vec3(0.30f), crack);
  rgb = Mix(rgb, Vec3(0.04f), hole);
  return Color(rgb, std::max({hole, crater * 0.9f, crack, soot * 0.55f}));
}

}  // namespace

namespace Surfaces {

// The static is filled on the first call and lives until the program ends, so the reference may be
// kept.
const Texture& SkyNoise() {
  static const std::shared_ptr<Texture> tex = [] {
    auto t = std::make_shared<Texture>(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const float u = (static_cast<float>(x) + 0.5f) / kSize, v = (static_cast<float>(y) + 0.5f) / kSize;
        const float n = Fbm(u, v, 4, 5, 81);
        t->SetPixel(x, y, Color(n, n, n, 1));
      }
    return t;
  }();
  return *tex;
}

const Texture& DecalAtlas() {
  static const std::shared_ptr<Texture> tex = [] {
    constexpr int cell = kDecalCell;
    auto t = std::make_shared<Texture>(cell * 2, cell * 2);
    t->repeat = false;
    for (int kind = 0; kind < 2; ++kind)
      for (int variant = 0; variant < 2; ++variant)
        for (int y = 0; y < cell; ++y)
          for (int x = 0; x < cell; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / cell, v = (static_cast<float>(y) + 0.5f) / cell;
            // A clear border keeps mipmaps of one cell from bleeding into the next.
            Color c = DecalTexel(kind, variant, u, v);
            if (x < 2 || y < 2 || x >= cell - 2 || y >= cell - 2) c.a = 0;
            // Kind picks the row and variant the column: kind 1, variant 0 starts at pixel (0,
            // 128).
            t->SetPixel(variant * cell + x, kind * cell + y, c);
          }
    return t;
  }();
  return *tex;
}

const SurfaceTexture& Get(Surface s) {
  static std::array<SurfaceTexture, kSurfaceCount> cache;
  // Kept apart from the cache because a null texture is a valid result for None and Auto and
  // cannot mean "not built yet".
  static std::array<bool, kSurfaceCount> built{};
  const auto i = static_cast<std::size_t>(s);
  // A value outside the enum gets slot 0, None's, which has a null texture. A negative one becomes
  // a huge index in the cast and ends here too.
  if (i >= cache.size()) return cache[0];
  if (!built[i]) {
    cache[i] = Build(s);
    built[i] = true;
  }
  return cache[i];
}

Surface FromName(std::string_view name) {
  struct Word {
    std::string_view name;
    Surface surface;
  };
  static constexpr Word kWords[] = {
      {"sand", Surface::Sand},        {"ground", Surface::Sand},          {"packed earth", Surface::PackedEarth},
      {"earth", Surface::PackedEarth}, {"dirt", Surface::PackedEarth},    {"concrete", Surface::Concrete},
      {"brick", Surface::Brick},      {"rusted metal", Surface::RustedMetal}, {"metal", Surface::RustedMetal},
      {"wood", Surface::Wood},        {"cloth", Surface::Cloth},
  };
  // Compared without building a string: the renderer asks this for tags every frame.
  auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Only the caller's word is lowered, so the entries of kWords must be written in lower case.
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
  };
  // The whole word has to match: "Sand" finds Sand, while "sandy" gives None.
  for (const Word& k : kWords)
    if (same(name, k.name)) return k.surface;
  return Surface::None;
}

const char* Name(Surface s) {
  switch (s) {
    case Surface::None: return "none";
    case Surface::Auto: return "auto";
    case Surface::Sand: return "sand";
    case Surface::PackedEarth: return "packed earth";
    case Surface::Concrete: return "concrete";
    case Surface::Brick: return "brick";
    case Surface::RustedMetal: return "rusted metal";
    case Surface::Wood: return "wood";
    case Surface::Cloth: return "cloth";
  }
  return "none";
}

}  // namespace Surfaces
}  // namespace gh
