/*
 * Keeps images as rows of four-byte RGBA texels and computes the built-in patterns from formulas.
 * Builtin looks in a cache slot and, when it is empty, has Make create a texture and fill it texel
 * by texel through SetPixel; later requests share that object. The noise pattern is blended from
 * hashed grid values, so it comes out the same on each run. Each constructed texture takes its id
 * from one global counter.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gh {
namespace {
uint32_t g_nextTextureId = 0;

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }

// Unsigned arithmetic wraps by definition, so the same cell gives the same value, from 0 to 1 in
// steps of 1/65535.
float Hash(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

// Value noise that tiles every `period` cells.
float TiledNoise(float x, float y, int period) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // The double remainder also wraps negative cells: with period 8, cell -1 becomes 7 and cell 8
  // becomes 0, so opposite edges meet without a seam.
  auto at = [&](int cx, int cy) { return Hash(((cx % period) + period) % period, ((cy % period) + period) % period); };
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

std::shared_ptr<const Texture> Make(TexturePattern p) {
  const int n = p == TexturePattern::White ? 4 : 64;
  auto t = std::make_shared<Texture>(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(n);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(n);
      Color c = Colors::White;
      switch (p) {
        case TexturePattern::White: break;
        case TexturePattern::Stripes: {
          // Four whole cosine periods fit across u, so the wrapped edge matches; brightness runs
          // from 0.55 to 1.
          const float s = 0.5f + 0.5f * std::cos(u * 4.0f * 2.0f * kPi);
          c = Color(Vec3(0.55f + 0.45f * s), 1);
          break;
        }
        case TexturePattern::Noise: {
          // Each scale equals its period, which is what makes both layers tile; the weights add up
          // to 1.
          const float f = 0.6f * TiledNoise(u * 8, v * 8, 8) + 0.4f * TiledNoise(u * 16, v * 16, 16);
          c = Color(Vec3(0.6f + 0.4f * f), 1);
          break;
        }
        case TexturePattern::Checker: {
          const bool odd = ((x / 8) + (y / 8)) % 2 == 1;
          c = odd ? Color(0.8f, 0.8f, 0.8f, 1) : Colors::White;
          break;
        }
        case TexturePattern::SoftDot: {
          // The distance is 0 at the centre and 1 at the middle of an edge; corners exceed 1 and
          // clamp to clear.
          const float d = glm::length(Vec2(u, v) - Vec2(0.5f)) * 2.0f;
          const float a = Mathf::Clamp01(1.0f - d);
          c = Color(1, 1, 1, a * a * (3 - 2 * a));
          break;
        }
      }
      t->SetPixel(x, y, c);
    }
  if (p == TexturePattern::SoftDot) t->repeat = false;
  return t;
}
}  // namespace

// The buffer size reads the clamped members, so width_ and height_ must stay declared before
// pixels_.
Texture::Texture(int width, int height)
    : width_(std::clamp(width, 1, 4096)),
      height_(std::clamp(height, 1, 4096)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4u, 255),
      id_(++g_nextTextureId) {}

void Texture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4u];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

Color Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Colors::Clear;
  const uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4u];
  return Color(p[0], p[1], p[2], p[3]) / 255.0f;
}

std::shared_ptr<const Texture> Texture::Builtin(TexturePattern pattern) {
  // One slot per TexturePattern value, indexed by its number; a new pattern needs a larger array.
  static std::array<std::shared_ptr<const Texture>, 5> cache;
  auto& slot = cache[static_cast<std::size_t>(pattern)];
  if (!slot) slot = Make(pattern);
  return slot;
}

}  // namespace gh
