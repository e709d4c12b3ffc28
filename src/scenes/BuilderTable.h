#pragma once
// builder.json: the build phase's content. The movable blocks (simple: one box; complex: several
// boxes, aimed and carried as one), the restricted zones where no block may stand (drawn as red
// floor marks) and the countdown tuning.
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Table.h"

namespace gh {

struct BuildBlockPart {
  Vec3 center{0};  // from the block's origin
  Vec3 size{1};    // [Limit: each 0.05..20 m]
};

struct BuildBlockEntry {
  std::string name;
  std::string kind;  // "simple" (parts[0] only) or "complex"
  Vec3 at{0};        // the block's origin: its feet on the floor
  float yaw = 0;     // degrees about the vertical
  Color color{1};
  std::string tag;   // the impact surface
  std::vector<BuildBlockPart> parts;  // [Limit: 1..8]
};

struct RestrictedZoneEntry {
  std::string name;
  Vec3 center{0};
  Vec3 size{1};  // [Limit: each 0.1..200 m]
};

struct BuilderTable {
  std::vector<BuildBlockEntry> blocks;  // [Limit: 1..64], names unique
  std::vector<RestrictedZoneEntry> zones;
  float buildSeconds = 180;  // [Limit: 7..3600]
  Color zoneColor{0.85f, 0.12f, 0.08f, 0.35f};
  Color highlightColor{0.45f, 0.85f, 1.0f, 1};
  Color restrictedColor{1.0f, 0.2f, 0.15f, 1};
};

template <class V> void Fields(BuildBlockPart& r, V& v) {
  v("center", r.center, {-20, 20});
  v("size", r.size, {0.05, 20});
}
template <class V> void Fields(BuildBlockEntry& r, V& v) {
  v("name", r.name);
  v("kind", r.kind, {"simple", "complex"});
  v("at", r.at, {-1000, 1000});
  v("yaw", r.yaw, {-360, 360});
  v("color", r.color);
  v("tag", r.tag, {"Concrete", "Metal", "Untagged"});
  v("parts", r.parts, TableCount{1, 8});
}
template <class V> void Fields(RestrictedZoneEntry& r, V& v) {
  v("name", r.name);
  v("center", r.center, {-1000, 1000});
  v("size", r.size, {0.1, 200});
}
template <class V> void Fields(BuilderTable& r, V& v) {
  v("blocks", r.blocks, TableCount{1, 64});
  v("zones", r.zones, TableCount{0, 32});
  v("buildSeconds", r.buildSeconds, {7, 3600});
  v("zoneColor", r.zoneColor);
  v("highlightColor", r.highlightColor);
  v("restrictedColor", r.restrictedColor);
  if (!v.ok()) return;
  for (std::size_t i = 0; i < r.blocks.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (r.blocks[i].name == r.blocks[j].name)
        return v.Fail("blocks", "two blocks are named \"" + r.blocks[i].name.substr(0, 60) + "\"");
}

}  // namespace gh
