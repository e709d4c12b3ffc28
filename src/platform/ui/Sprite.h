#pragma once
// Sprites drawn by code: the game ships no image files. Each sprite is an RGBA8 pixel buffer,
// white where it should take the Image's colour, plus a hint of the shape it was drawn from, so
// the window can draw plain shapes as vectors and the rest as textures.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace gh {

enum class SpriteShape : uint8_t { Bitmap, Rect, RoundedRect, Circle, Ring };

struct Sprite {
  std::string name;
  int width = 0, height = 0;
  // width * height * 4 bytes, rows from the top (the order textures are uploaded in).
  std::vector<uint8_t> pixels;
  // Nine-slice borders in pixels (left, bottom, right, top); zero for sprites that stretch whole.
  Vec4 border{0};
  SpriteShape shape = SpriteShape::Bitmap;
  // RoundedRect: corner radius, Ring: thickness; both as a fraction of the smaller side.
  float shapeParam = 0;
  // Bumps when the pixels change, so the window knows to upload again.
  uint32_t version = 1;

  // Alpha 0..1 at uv (0..1, origin bottom-left); outside the sprite: 0.
  float AlphaAt(Vec2 uv) const;
};

// The sprite library. Sprites are made on first request and live for the run.
// The platform's own names:
//   shapes   "rect", "rounded_rect", "circle", "ring", "soft_circle"
//   HUD      "hit_cross", "crosshair", "blood_overlay", "vignette", "joystick_base", "joystick_handle"
//   icons    "arrow_left", "arrow_right", "arrow_up", "arrow_down", "star", "lock", "unlock", "check",
//            "close", "pause", "play", "heart", "coin", "bullet", "reload", "scope", "grenade", "jump",
//            "switch_weapon", "hand", "explosive_bullets", "flame", "terminator", "attack_speed",
//            "damage", "recoil", "mine", "build", "skin"
//   screens  "background_0", "background_1", "background_2", "dissolve_noise"
// Game folders add their own (weapon pictures) with the maker form of Add; painting tools are in
// platform/ui/SpritePainter.h.
class Sprites {
 public:
  // nullptr (and one warning) for an unknown name.
  static const Sprite* Get(std::string_view name);
  // Every name a maker is known for: the platform's, then the added ones in order.
  static const std::vector<std::string_view>& Names();
  // Registers a sprite drawn by `maker` on its first Get. False (and one warning) when the name is
  // taken.
  static bool Add(std::string name, std::function<std::unique_ptr<Sprite>()> maker);
  // Adds a sprite made by the game, or replaces the pixels of the one with its name (pointers to
  // it stay valid); returns it.
  static const Sprite* Add(std::unique_ptr<Sprite> sprite);
};

}  // namespace gh
