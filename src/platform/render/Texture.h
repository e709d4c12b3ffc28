#pragma once
// Textures drawn by code (RGBA, 8 bits a channel); the game ships no image files.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"

namespace gh {

enum class TexturePattern {
  White,    // plain white
  Stripes,  // soft bands along u, for scrolling beams
  Noise,    // smooth value noise, for smoke and dirt
  Checker,  // 8 x 8 squares
  SoftDot,  // round spot fading to clear at the edge, for particles
};

class Texture {
 public:
  Texture(int width, int height);  // [Limit: 1..4096 each]; starts white

  int width() const { return width_; }
  int height() const { return height_; }
  bool repeat = true;  // wrap uv outside 0..1, else clamp
  bool filter = true;  // bilinear, else nearest
  bool blendMips = true;  // with filter: blend two mip levels (trilinear), else take the nearest one

  void SetPixel(int x, int y, Color c);
  Color GetPixel(int x, int y) const;
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Call after changing pixels: the window uploads the texture again before its next draw.
  void MarkChanged() { ++version_; }

  uint32_t id() const { return id_; }
  uint32_t version() const { return version_; }

  // Shared, built once. Do not change them; make a Texture of your own instead.
  static std::shared_ptr<const Texture> Builtin(TexturePattern pattern);

 private:
  int width_, height_;
  std::vector<uint8_t> pixels_;
  uint32_t id_;
  uint32_t version_ = 1;
};

}  // namespace gh
