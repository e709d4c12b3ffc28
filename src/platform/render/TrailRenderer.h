#pragma once
// A fading ribbon behind a moving object (bullet trails). The window samples the object's
// position once per drawn frame; headless the trail stays empty unless points are added.
#include <array>

#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/RenderWorld.h"

namespace gh {

class TrailRenderer : public Component {
 public:
  static constexpr int kMaxPoints = 48;

  float time = 0.25f;  // seconds a point stays [Limit: > 0]
  float startWidth = 0.05f;
  float endWidth = 0.0f;
  Color startColor{1, 0.9f, 0.6f, 0.9f};
  Color endColor{1, 0.6f, 0.2f, 0};
  float minVertexDistance = 0.1f;  // a new point needs this much movement
  bool emitting = true;
  Material material{Colors::White};

  // Forgets every point (a pooled bullet reused elsewhere must not draw a streak across).
  void Clear() { count_ = 0; }
  int positionCount() const { return count_; }
  // Oldest first.
  Vec3 GetPosition(int index) const;
  float GetPointTime(int index) const;
  // Adds a point at game time `t` (the window calls this with the object's position); the
  // oldest point goes when the trail is full.
  void AddPosition(Vec3 p, float t);
  // Drops points older than `time` at game time `now`; adds the object's position when it moved.
  void Sample(float now);

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class> friend class RenderList;
  struct Point {
    Vec3 p;
    float t;
  };
  int renderSlot_ = -1;
  std::array<Point, kMaxPoints> points_{};
  int first_ = 0;
  int count_ = 0;
};

}  // namespace gh
