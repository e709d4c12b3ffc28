#pragma once
// The pixel painter behind the sprite library, for game folders that draw sprites of their own
// (Sprites::Add): signed distances in pixels, filled with one pixel of anti-aliasing.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Sprite.h"

namespace gh::sprite {

// Signed distances in pixels (negative inside), pixel coordinates with y up.
inline float SdCircle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }
inline float SdBox(Vec2 p, Vec2 c, Vec2 half, float radius = 0) {
  Vec2 q = glm::abs(p - c) - half + Vec2(radius);
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
inline float SdSegment(Vec2 p, Vec2 a, Vec2 b, float r) {
  Vec2 pa = p - a, ba = b - a;
  float h = Mathf::Clamp01(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-6f));
  return glm::length(pa - ba * h) - r;
}
inline float SdPolygon(Vec2 p, const std::vector<Vec2>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1;
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    Vec2 e = v[j] - v[i], w = p - v[i];
    Vec2 b = w - e * Mathf::Clamp01(glm::dot(w, e) / std::max(glm::dot(e, e), 1e-6f));
    d = std::min(d, glm::dot(b, b));
    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// A sprite being drawn: shapes are composited over transparent white-free pixels.
class Painter {
 public:
  Painter(int w, int h) : w_(w), h_(h), rgba_(static_cast<std::size_t>(w * h) * 4, 0.0f) {}
  int w() const { return w_; }
  int h() const { return h_; }
  Vec2 size() const { return Vec2(static_cast<float>(w_), static_cast<float>(h_)); }

  // Covers with colour where sdf < 0, one pixel of anti-aliasing.
  template <class F>
  void Fill(F sdf, Color c = Colors::White) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        float d = sdf(Vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
        float cov = Mathf::Clamp01(0.5f - d);
        if (cov > 0) Blend(x, y, c, cov);
      }
  }
  // Clears where sdf < 0 (cut-outs).
  template <class F>
  void Cut(F sdf) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        float d = sdf(Vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
        float keep = 1 - Mathf::Clamp01(0.5f - d);
        rgba_[Index(x, y) + 3] *= keep;
      }
  }
  // Per-pixel colour from a function of the position (backgrounds, overlays).
  template <class F>
  void Shade(F colorAt) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        Color c = colorAt(Vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
        Blend(x, y, Color(c.r, c.g, c.b, 1), c.a);
      }
  }

  std::unique_ptr<Sprite> Finish(std::string name) {
    auto s = std::make_unique<Sprite>();
    s->name = std::move(name);
    s->width = w_;
    s->height = h_;
    s->pixels.resize(static_cast<std::size_t>(w_ * h_) * 4);
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        std::size_t src = Index(x, y), dst = static_cast<std::size_t>(((h_ - 1 - y) * w_ + x) * 4);
        for (int k = 0; k < 4; ++k)
          s->pixels[dst + static_cast<std::size_t>(k)] =
              static_cast<uint8_t>(std::lround(Mathf::Clamp01(rgba_[src + static_cast<std::size_t>(k)]) * 255.0f));
      }
    return s;
  }

 private:
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>((y * w_ + x) * 4); }
  void Blend(int x, int y, Color c, float cov) {
    float a = c.a * cov;
    float* p = &rgba_[Index(x, y)];
    float outA = a + p[3] * (1 - a);
    if (outA <= 0) return;
    for (int k = 0; k < 3; ++k) p[k] = (c[k] * a + p[k] * p[3] * (1 - a)) / outA;
    p[3] = outA;
  }
  int w_, h_;
  std::vector<float> rgba_;
};

using Pts = std::vector<Vec2>;
// Points given on a 0..1 grid, scaled to the painter.
inline Pts Scaled(const Painter& p, std::initializer_list<Vec2> pts) {
  Pts out;
  for (Vec2 v : pts) out.push_back(v * p.size());
  return out;
}
inline float Min(float a, float b) { return std::min(a, b); }

}  // namespace gh::sprite
