/*
 * Draws the interface's sprites in code and hands them out by name. Sprites::Get looks among the
 * finished sprites first, then finds a maker, the platform's before the game's, runs it and keeps
 * the result, so a sprite is drawn when it is first asked for. The platform's makers describe
 * outlines as distance functions, or shade pixels by a formula, through a Painter. The two forms
 * of Sprites::Add feed the same shared tables, one with a maker to run later and the other with a
 * finished sprite.
 */
#include "platform/ui/Sprite.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/ui/SpritePainter.h"

namespace gh {

// Rows are stored from the top while uv.y grows upwards, hence the flipped row. The min keeps a
// coordinate of exactly 1 on the last texel: in a 64 x 64 sprite, uv (1, 0) gives column 63 of row
// 63, whose alpha is byte 16383, the last one. Outside 0..1, or for an empty sprite, the result is
// 0.
float Sprite::AlphaAt(Vec2 uv) const {
  if (width <= 0 || height <= 0 || uv.x < 0 || uv.y < 0 || uv.x > 1 || uv.y > 1) return 0;
  int x = std::min(width - 1, static_cast<int>(uv.x * static_cast<float>(width)));
  int y = std::min(height - 1, static_cast<int>(uv.y * static_cast<float>(height)));
  int row = height - 1 - y;
  return pixels[static_cast<std::size_t>((row * width + x) * 4 + 3)] / 255.0f;
}

namespace {

using namespace sprite;

// Builds the triangle from a direction and its perpendicular, so one shape serves all four arrows.
// At 0 degrees the tip is at (54, 32) and the base corners are at (18, 52) and (18, 12); at 90
// degrees the tip moves to (32, 54), which is up because y grows upwards here.
std::unique_ptr<Sprite> Arrow(const char* name, float angleDeg) {
  Painter p(64, 64);
  float a = angleDeg * kDeg2Rad;
  Vec2 dir(std::cos(a), std::sin(a)), side(-dir.y, dir.x), c(32, 32);
  Pts tri = {c + dir * 22.0f, c - dir * 14.0f + side * 20.0f, c - dir * 14.0f - side * 20.0f};
  // Subtracting 2 from the distance grows the outline by two pixels and rounds its corners.
  p.Fill([&](Vec2 q) { return SdPolygon(q, tri) - 2; });
  return p.Finish(name);
}


// Blends from the bottom colour to the top one and adds the same noise to red, green and blue, so
// the brightness varies but not the tint. The seed shifts the noise by different amounts in x and
// y, giving each background its own pattern.
std::unique_ptr<Sprite> Background(const char* name, Color top, Color bottom, float seed) {
  Painter p(256, 144);
  p.Shade([&](Vec2 q) {
    float t = q.y / 144.0f;
    float n = Random::PerlinNoise(q.x / 40.0f + seed, q.y / 40.0f + seed * 2) * 0.15f;
    Color c = glm::mix(bottom, top, t) + Color(n, n, n, 0);
    // Keeps the background opaque whatever alpha the two colours carry.
    c.a = 1;
    return c;
  });
  return p.Finish(name);
}

using Maker = std::function<std::unique_ptr<Sprite>()>;

// The transparent comparison, std::less<>, lets find take a string_view without building a string.
// Building the table draws nothing; a maker does its work when called. In the shapes below, Min of
// two distances joins them, std::max keeps their overlap, and fabs(d) - w turns an outline into a
// band reaching w to either side.
const std::map<std::string, Maker, std::less<>>& Makers() {
  static const std::map<std::string, Maker, std::less<>> m = {
      {"rect",
       [] {
         Painter p(8, 8);
         // A distance of -1 everywhere counts as inside, so the whole sprite is filled.
         p.Fill([](Vec2) { return -1.0f; });
         auto s = p.Finish("rect");
         s->shape = SpriteShape::Rect;
         return s;
       }},
      {"rounded_rect",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) { return SdBox(q, Vec2(32), Vec2(32), 16); });
         auto s = p.Finish("rounded_rect");
         // The border matches the corner radius of 16, and shapeParam below is that radius as a
         // share of the width, 16 / 64. The three values must change together.
         s->border = Vec4(16);
         s->shape = SpriteShape::RoundedRect;
         s->shapeParam = 0.25f;
         return s;
       }},
      {"circle",
       [] {
         Painter p(128, 128);
         p.Fill([](Vec2 q) { return SdCircle(q, Vec2(64), 63); });
         auto s = p.Finish("circle");
         s->shape = SpriteShape::Circle;
         return s;
       }},
      {"ring",
       [] {
         Painter p(128, 128);
         // The band reaches 6 to either side of radius 57, so from 51 to 63. Its thickness of 12
         // over the width of 128 is the shapeParam below.
         p.Fill([](Vec2 q) { return std::fabs(SdCircle(q, Vec2(64), 57)) - 6; });
         auto s = p.Finish("ring");
         s->shape = SpriteShape::Ring;
         s->shapeParam = 12.0f / 128.0f;
         return s;
       }},
      {"soft_circle",
       [] {
         Painter p(128, 128);
         p.Shade([](Vec2 q) {
           float r = glm::length(q - Vec2(64)) / 64.0f;
           // Falls off with the square of the radius: alpha is 0.75 halfway out and 0 at the edge.
           // In the corners r is above 1 and the clamp holds alpha at 0.
           return Color(1, 1, 1, Mathf::Clamp01(1 - r * r));
         });
         return p.Finish("soft_circle");
       }},
      {"hit_cross",
       [] {
         // Four diagonal strokes with a gap in the middle: the marker of a landed shot.
         Painter p(64, 64);
         p.Fill([](Vec2 q) {
           Vec2 c(32);
           // Starts far larger than a real distance, so the first stroke replaces it.
           float d = 1e9f;
           // The diagonals have length 1.41, so they are normalized to make the strokes start 10
           // and end 28 pixels from the centre.
           for (Vec2 dir : {Vec2(1, 1), Vec2(-1, 1), Vec2(1, -1), Vec2(-1, -1)})
             d = Min(d, SdSegment(q, c + glm::normalize(dir) * 10.0f, c + glm::normalize(dir) * 28.0f, 3));
           return d;
         });
         return p.Finish("hit_cross");
       }},
      {"crosshair",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) {
           Vec2 c(32);
           // The centre dot is the starting distance; the four strokes then join it, leaving a gap
           // between the dot and the strokes, which begin 8 pixels out.
           float d = SdCircle(q, c, 2.5f);
           for (Vec2 dir : {Vec2(1, 0), Vec2(-1, 0), Vec2(0, 1), Vec2(0, -1)})
             d = Min(d, SdSegment(q, c + dir * 8.0f, c + dir * 22.0f, 1.5f));
           return d;
         });
         return p.Finish("crosshair");
       }},
      {"blood_overlay",
       [] {
         // Dark red at the edges, clear in the middle, with blotches; the overlay's alpha does the rest.
         Painter p(256, 144);
         p.Shade([](Vec2 q) {
           Vec2 uv = q / Vec2(256, 144) * 2.0f - 1.0f;
           // Zero up to a length of 0.55 and full from 1.15. The middle of the right side gives
           // (0.85 - 0.55) / 0.6 = 0.5, while a corner, at about 1.31, clamps to 1.
           float edge = Mathf::Clamp01((glm::length(uv * Vec2(0.85f, 1.0f)) - 0.55f) / 0.6f);
           float n = Random::PerlinNoise(q.x / 18.0f, q.y / 18.0f);
           // The noise multiplies the edge value instead of adding to it, so the middle stays
           // clear whatever the noise is.
           float a = Mathf::Clamp01(edge * (0.6f + n * 0.8f));
           return Color(0.55f + 0.2f * n, 0.02f, 0.02f, a);
         });
         return p.Finish("blood_overlay");
       }},
      {"vignette",
       [] {
         Painter p(256, 144);
         p.Shade([](Vec2 q) {
           Vec2 uv = q / Vec2(256, 144) * 2.0f - 1.0f;
           // Clear up to a length of 0.6; the middle of a side gets 0.5 and the corners, at about
           // 1.41, clamp to 1.
           return Color(1, 1, 1, Mathf::Clamp01((glm::length(uv) - 0.6f) / 0.8f));
         });
         return p.Finish("vignette");
       }},
      {"joystick_base",
       [] {
         Painter p(128, 128);
         p.Fill([](Vec2 q) { return SdCircle(q, Vec2(64), 63); }, Color(1, 1, 1, 0.25f));
         // Painted after the faint disc so that the rim lies on top. It spans radius 57 to 63 and
         // ends where the disc ends.
         p.Fill([](Vec2 q) { return std::fabs(SdCircle(q, Vec2(64), 60)) - 3; });
         auto s = p.Finish("joystick_base");
         return s;
       }},
      {"joystick_handle",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) { return SdCircle(q, Vec2(32), 31); }, Color(1, 1, 1, 0.85f));
         return p.Finish("joystick_handle");
       }},
      {"arrow_right", [] { return Arrow("arrow_right", 0); }},
      {"arrow_up", [] { return Arrow("arrow_up", 90); }},
      {"arrow_left", [] { return Arrow("arrow_left", 180); }},
      {"arrow_down", [] { return Arrow("arrow_down", 270); }},
      {"star",
       [] {
         Painter p(64, 64);
         Pts pts;
         for (int i = 0; i < 10; ++i) {
           // Ten points, 36 degrees apart, start straight up and alternate between radius 30 and
           // 12. Point 0 is the upper tip at (32, 62); point 1 is an inner corner.
           float a = kPi / 2 + static_cast<float>(i) * kPi / 5;
           float r = i % 2 ? 12.0f : 30.0f;
           pts.push_back(Vec2(32) + Vec2(std::cos(a), std::sin(a)) * r);
         }
         p.Fill([&](Vec2 q) { return SdPolygon(q, pts); });
         return p.Finish("star");
       }},
      {"lock",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) {
           // The body reaches up to y = 38. The shackle is a ring cut off below y = 34, so its
           // ends are hidden inside the body.
           return Min(SdBox(q, Vec2(32, 22), Vec2(20, 16), 4),
                      std::max(std::fabs(SdCircle(q, Vec2(32, 40), 12)) - 4, 34 - q.y));
         });
         // The keyhole has to be cut after the fill, which would otherwise cover it again.
         p.Cut([](Vec2 q) { return SdCircle(q, Vec2(32, 24), 4); });
         return p.Finish("lock");
       }},
      {"unlock",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) {
           // The same body, with the shackle's centre moved to (44, 44). It is cut at the body's
           // top edge, y = 38, and also to the right of x = 56.
           return Min(SdBox(q, Vec2(32, 22), Vec2(20, 16), 4),
                      std::max(std::fabs(SdCircle(q, Vec2(44, 44), 12)) - 4, std::max(38 - q.y, q.x - 56)));
         });
         p.Cut([](Vec2 q) { return SdCircle(q, Vec2(32, 24), 4); });
         return p.Finish("unlock");
       }},
      {"check",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) {
           // Both strokes share the point (26, 18), which joins them into one mark.
           return Min(SdSegment(q, Vec2(12, 34), Vec2(26, 18), 5), SdSegment(q, Vec2(26, 18), Vec2(54, 48), 5));
         });
         return p.Finish("check");
       }},
      {"close",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) {
           return Min(SdSegment(q, Vec2(14), Vec2(50), 5), SdSegment(q, Vec2(14, 50), Vec2(50, 14), 5));
         });
         return p.Finish("close");
       }},
      {"pause",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) { return Min(SdBox(q, Vec2(22, 32), Vec2(6, 22), 2), SdBox(q, Vec2(42, 32), Vec2(6, 22), 2)); });
         return p.Finish("pause");
       }},
      {"play",
       [] {
         Painter p(64, 64);
         Pts tri = {Vec2(18, 10), Vec2(54, 32), Vec2(18, 54)};
         p.Fill([&](Vec2 q) { return SdPolygon(q, tri) - 2; });
         return p.Finish("play");
       }},
      {"heart",
       [] {
         Painter p(64, 64);
         Pts tri = {Vec2(32, 6), Vec2(7, 34), Vec2(57, 34)};
         p.Fill([&](Vec2 q) {
           // The circles reach x = 34 and x = 30 on their inner sides, so they overlap in the
           // middle and the lobes join without a slit.
           return Min(SdPolygon(q, tri), Min(SdCircle(q, Vec2(20, 40), 14), SdCircle(q, Vec2(44, 40), 14)));
         });
         return p.Finish("heart");
       }},
      {"coin",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) { return SdCircle(q, Vec2(32), 30); });
         // Removes a thin band from radius 20 to 24, leaving a rim around an inner disc.
         p.Cut([](Vec2 q) { return std::fabs(SdCircle(q, Vec2(32), 22)) - 2; });
         return p.Finish("coin");
       }},
      {"bullet",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) {
           // The circle sits on the box's top edge and its radius equals the box's half width, so
           // the tip continues the sides without a step.
           return Min(SdBox(q, Vec2(32, 24), Vec2(10, 18), 1), SdCircle(q, Vec2(32, 42), 10));
         });
         // Slightly wider than the body, so the groove runs right through both sides.
         p.Cut([](Vec2 q) { return SdBox(q, Vec2(32, 14), Vec2(12, 1.5f)); });
         return p.Finish("bullet");
       }},
      {"reload",
       [] {
         Painter p(64, 64);
         Pts head = {Vec2(46, 56), Vec2(60, 40), Vec2(40, 38)};
         p.Fill([&](Vec2 q) {
           float ring = std::fabs(SdCircle(q, Vec2(32), 20)) - 4;
           ring = std::max(ring, -std::max(q.x - 32, q.y - 32));  // open in the upper-right quarter
           return Min(ring, SdPolygon(q, head));
         });
         return p.Finish("reload");
       }},
      {"scope",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) {
           float d = std::fabs(SdCircle(q, Vec2(32), 24)) - 3;
           d = Min(d, SdSegment(q, Vec2(32, 4), Vec2(32, 60), 1.5f));
           d = Min(d, SdSegment(q, Vec2(4, 32), Vec2(60, 32), 1.5f));
           return d;
         });
         return p.Finish("scope");
       }},
      {"grenade",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) {
           return Min(Min(SdCircle(q, Vec2(32, 26), 20), SdBox(q, Vec2(32, 50), Vec2(8, 5), 1)),
                      SdSegment(q, Vec2(40, 52), Vec2(52, 40), 2.5f));
         });
         return p.Finish("grenade");
       }},
      {"jump",
       [] {
         Painter p(64, 64);
         Pts tri = {Vec2(32, 58), Vec2(12, 34), Vec2(52, 34)};
         // The stem's top, at y = 36, lies above the triangle's base at y = 34, so the two parts
         // merge.
         p.Fill([&](Vec2 q) { return Min(SdPolygon(q, tri), SdBox(q, Vec2(32, 20), Vec2(8, 16))); });
         p.Fill([](Vec2 q) { return SdBox(q, Vec2(32, 4), Vec2(22, 2)); });
         return p.Finish("jump");
       }},
      {"switch_weapon",
       [] {
         Painter p(64, 64);
         Pts r = {Vec2(60, 44), Vec2(44, 58), Vec2(44, 30)};
         Pts l = {Vec2(4, 20), Vec2(20, 34), Vec2(20, 6)};
         p.Fill([&](Vec2 q) {
           // Each shaft ends a little inside its arrowhead, which avoids a seam between them.
           return Min(Min(SdSegment(q, Vec2(8, 44), Vec2(46, 44), 4), SdPolygon(q, r)),
                      Min(SdSegment(q, Vec2(18, 20), Vec2(56, 20), 4), SdPolygon(q, l)));
         });
         return p.Finish("switch_weapon");
       }},
      {"hand",
       [] {
         // A pointing hand for the tutorial: palm, the index finger up, a thumb.
         Painter p(64, 64);
         p.Fill([](Vec2 q) {
           float d = SdBox(q, Vec2(34, 18), Vec2(14, 14), 6);
           // The finger and the thumb below both start inside the palm, so they grow out of it
           // without a gap.
           d = Min(d, SdSegment(q, Vec2(30, 26), Vec2(30, 58), 5));
           d = Min(d, SdSegment(q, Vec2(22, 18), Vec2(12, 30), 4.5f));
           return d;
         });
         return p.Finish("hand");
       }},
      {"explosive_bullets",
       [] {
         Painter p(64, 64);
         Pts burst;
         for (int i = 0; i < 16; ++i) {
           // Steps of 22.5 degrees with alternating radii of 20 and 9 give eight spikes.
           float a = static_cast<float>(i) * kPi / 8;
           burst.push_back(Vec2(40, 40) + Vec2(std::cos(a), std::sin(a)) * (i % 2 ? 9.0f : 20.0f));
         }
         p.Fill([&](Vec2 q) {
           return Min(SdPolygon(q, burst), Min(SdBox(q, Vec2(20, 18), Vec2(7, 12), 1), SdCircle(q, Vec2(20, 30), 7)));
         });
         return p.Finish("explosive_bullets");
       }},
      {"flame",
       [] {
         Painter p(64, 64);
         Pts tip = {Vec2(32, 62), Vec2(14, 28), Vec2(50, 28)};
         p.Fill([&](Vec2 q) { return Min(SdCircle(q, Vec2(32, 24), 18), SdPolygon(q, tip)); });
         p.Cut([](Vec2 q) { return SdCircle(q, Vec2(32, 20), 7); });
         return p.Finish("flame");
       }},
      {"terminator",
       [] {
         // A skull: the dome, the jaw, two eye holes.
         Painter p(64, 64);
         p.Fill([](Vec2 q) { return Min(SdCircle(q, Vec2(32, 36), 22), SdBox(q, Vec2(32, 14), Vec2(12, 8), 3)); });
         p.Cut([](Vec2 q) { return Min(SdCircle(q, Vec2(23, 34), 6), SdCircle(q, Vec2(41, 34), 6)); });
         // The slits start at y = 5, below the jaw's lower edge at y = 6, so they open at the
         // bottom and read as gaps between teeth.
         p.Cut([](Vec2 q) { return Min(SdBox(q, Vec2(28, 10), Vec2(1, 5)), SdBox(q, Vec2(36, 10), Vec2(1, 5))); });
         return p.Finish("terminator");
       }},
      {"attack_speed",
       [] {
         Painter p(64, 64);
         // The points follow the outline in order, as their sequence decides the edges; swapping
         // two would make the bolt cross itself.
         Pts bolt = {Vec2(38, 62), Vec2(14, 28), Vec2(30, 28), Vec2(24, 2), Vec2(50, 38), Vec2(34, 38)};
         p.Fill([&](Vec2 q) { return SdPolygon(q, bolt); });
         return p.Finish("attack_speed");
       }},
      {"damage",
       [] {
         Painter p(64, 64);
         Pts burst;
         for (int i = 0; i < 14; ++i) {
           // Fourteen steps of about 25.7 degrees, alternating radius 30 and 13, make seven
           // spikes.
           float a = static_cast<float>(i) * kPi / 7;
           burst.push_back(Vec2(32) + Vec2(std::cos(a), std::sin(a)) * (i % 2 ? 13.0f : 30.0f));
         }
         p.Fill([&](Vec2 q) { return SdPolygon(q, burst); });
         return p.Finish("damage");
       }},
      {"recoil",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) {
           float d = 1e9f;
           // Stacks three chevrons 16 pixels apart. For y = 16 the strokes rise from (14, 8) to a
           // peak at (32, 22) and fall to (50, 8).
           for (float y : {16.0f, 32.0f, 48.0f})
             d = Min(d, Min(SdSegment(q, Vec2(14, y - 8), Vec2(32, y + 6), 4), SdSegment(q, Vec2(32, y + 6), Vec2(50, y - 8), 4)));
           return d;
         });
         return p.Finish("recoil");
       }},
      {"mine",
       [] {
         Painter p(64, 64);
         p.Fill([](Vec2 q) {
           return Min(SdBox(q, Vec2(32, 16), Vec2(24, 8), 4), SdSegment(q, Vec2(32, 24), Vec2(32, 56), 2));
         });
         p.Fill([](Vec2 q) { return SdCircle(q, Vec2(32, 56), 4); });
         return p.Finish("mine");
       }},
      {"build",
       [] {
         // A crate: the block the build phase carries.
         Painter p(64, 64);
         p.Fill([](Vec2 q) { return SdBox(q, Vec2(32), Vec2(26), 2); });
         p.Cut([](Vec2 q) {
           // Cuts a square groove and two diagonals out of the solid block. The diagonals end at
           // 13 and 51, the corners of the groove's middle line (32 - 19 and 32 + 19), so the cuts
           // meet.
           return Min(std::fabs(SdBox(q, Vec2(32), Vec2(19), 1)) - 2,
                      Min(SdSegment(q, Vec2(13), Vec2(51), 2), SdSegment(q, Vec2(13, 51), Vec2(51, 13), 2)));
         });
         return p.Finish("build");
       }},
      {"skin",
       [] {
         // A paint brush.
         Painter p(64, 64);
         p.Fill([](Vec2 q) { return Min(SdSegment(q, Vec2(50, 54), Vec2(28, 28), 4), SdCircle(q, Vec2(18, 16), 12)); });
         return p.Finish("skin");
       }},
      {"background_0", [] { return Background("background_0", Color(0.10f, 0.12f, 0.20f, 1), Color(0.30f, 0.10f, 0.08f, 1), 0.0f); }},
      {"background_1", [] { return Background("background_1", Color(0.05f, 0.20f, 0.15f, 1), Color(0.02f, 0.05f, 0.04f, 1), 3.7f); }},
      {"background_2", [] { return Background("background_2", Color(0.30f, 0.25f, 0.20f, 1), Color(0.08f, 0.06f, 0.05f, 1), 7.1f); }},
      {"dissolve_noise",
       [] {
         // Grey noise: a dissolve removes the pixels whose value is below its location.
         Painter p(128, 128);
         p.Shade([](Vec2 q) {
           float n = Random::PerlinNoise(q.x / 11.0f + 0.3f, q.y / 11.0f + 0.7f);
           // The three colour channels hold the same value, so any one of them can be read as the
           // noise.
           return Color(n, n, n, 1);
         });
         return p.Finish("dissolve_noise");
       }},
  };
  return m;
}

// Owns the finished sprites. Because each is held by pointer, its address stays the same as the
// map grows, which callers of Get rely on.
std::map<std::string, std::unique_ptr<Sprite>, std::less<>>& Made() {
  static std::map<std::string, std::unique_ptr<Sprite>, std::less<>> m;
  return m;
}

// Makers the game registered, and every maker's name (the platform's first).
struct Registered {
  std::map<std::string, Maker, std::less<>> makers;
  // These are views, so the strings must live elsewhere: in the keys of the two maker maps, which
  // do not move when a map grows.
  std::vector<std::string_view> names;
};
Registered& Game() {
  static Registered r = [] {
    Registered g;
    for (auto& [k, v] : Makers()) g.names.push_back(k);
    return g;
  }();
  return r;
}

// The order decides nothing in practice for makers added by Sprites::Add, since it refuses a name
// that either table has. The returned pointer is to the map's own entry.
const Maker* FindMaker(std::string_view name) {
  if (auto mk = Makers().find(name); mk != Makers().end()) return &mk->second;
  if (auto mk = Game().makers.find(name); mk != Game().makers.end()) return &mk->second;
  return nullptr;
}

}  // namespace

// Returns a pointer the table owns, or nullptr with a warning. Failures are not remembered, so
// asking again searches and warns again, and a name registered later is then found.
const Sprite* Sprites::Get(std::string_view name) {
  auto& made = Made();
  if (auto it = made.find(name); it != made.end()) return it->second.get();
  const Maker* mk = FindMaker(name);
  if (!mk) {
    Log::Warning("Sprites: no sprite named \"" + std::string(name) + "\"");
    return nullptr;
  }
  auto s = (*mk)();
  if (!s) {
    Log::Warning("Sprites: the maker of \"" + std::string(name) + "\" drew nothing");
    return nullptr;
  }
  // The requested name replaces the one the maker set, so the sprite's name and its key agree.
  s->name = std::string(name);
  // Taken before the move below, which leaves s empty.
  const Sprite* raw = s.get();
  made.emplace(std::string(name), std::move(s));
  return raw;
}

const std::vector<std::string_view>& Sprites::Names() { return Game().names; }

// Only registers the maker; it runs at the first Get. An empty name or maker is refused silently,
// a taken name with a warning, and a sprite already finished under that name also counts as taken.
bool Sprites::Add(std::string name, std::function<std::unique_ptr<Sprite>()> maker) {
  if (name.empty() || !maker) return false;
  if (FindMaker(name) || Made().count(name)) {
    Log::Warning("Sprites: \"" + name + "\" not added: the name is taken");
    return false;
  }
  auto [it, added] = Game().makers.emplace(std::move(name), std::move(maker));
  Game().names.push_back(it->first);  // the map's key outlives the view
  return added;
}

// Takes ownership and files the sprite under its own name, ahead of a maker with that name,
// because Get checks finished sprites first. Names is not extended.
const Sprite* Sprites::Add(std::unique_ptr<Sprite> sprite) {
  if (!sprite) return nullptr;
  std::string key = sprite->name;
  // Indexing creates an empty slot for a new name, so a null slot below means nothing was stored
  // yet.
  auto& slot = Made()[key];
  if (slot) {
    // Replace in place: images keep pointing at the same sprite and see the new pixels.
    uint32_t v = slot->version + 1;
    *slot = std::move(*sprite);
    // The move overwrote the version with the incoming sprite's, so the saved count is put back: a
    // sprite at 3 becomes 4 whatever the new one carried.
    slot->version = v;
  } else {
    slot = std::move(sprite);
  }
  return slot.get();
}

}  // namespace gh
