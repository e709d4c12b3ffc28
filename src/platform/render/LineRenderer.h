#pragma once
// A camera-facing ribbon through two or more points (beams, laser mines). Hidden while the
// component is disabled or has fewer than two points.
#include <initializer_list>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/RenderWorld.h"

namespace gh {

class LineRenderer : public Component {
 public:
  float startWidth = 0.1f;  // [Limit: >= 0]
  float endWidth = 0.1f;    // [Limit: >= 0]
  Color startColor = Colors::White;
  Color endColor = Colors::White;
  // Points are world positions; otherwise they are local to the object.
  bool useWorldSpace = true;
  // Multiplies the point colours; its texture runs along the line (u 0..1 from start to end).
  Material material{Colors::White};

  int positionCount() const { return static_cast<int>(positions_.size()); }
  // Keeps the first points; new ones start at zero. Allocates only when growing.
  void SetPositionCount(int count);  // [Limit: >= 0]
  void SetPosition(int index, Vec3 p);  // out-of-range indices are ignored
  Vec3 GetPosition(int index) const;    // zero when out of range
  void SetPositions(std::initializer_list<Vec3> points);
  void SetPositions(const Vec3* points, int count);
  // World position of a point, whatever useWorldSpace says.
  Vec3 WorldPosition(int index) const;
  float WidthAt(float t) const { return startWidth + (endWidth - startWidth) * t; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class> friend class RenderList;
  int renderSlot_ = -1;
  std::vector<Vec3> positions_;
};

}  // namespace gh
