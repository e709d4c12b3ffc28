#pragma once
// Steps where something walks: every stride of ground covered, one step of the surface under it
// (the tag of the collider below: sand on the ground, concrete, metal, wood), the four takes of
// each in turn. Jumps of more than a few metres in a frame (a respawn) are not walked.
#include <array>
#include <string_view>

#include "platform/core/Layers.h"
#include "platform/core/Object.h"

namespace gh {

class AudioClip;
class AudioSource;

class Footsteps : public Component {
 public:
  enum Surface { kSand, kConcrete, kMetal, kWood, kSurfaces };

  AudioSource* source = nullptr;     // plays the steps; placed or flat as the builder set it
  float strideLength = 1.5f;         // metres of ground between steps [Limit: > 0]
  float volume = 1;
  LayerMask groundMask = kAllLayers;
  const bool* silentWhile = nullptr;  // no steps while this reads true (a zombie's dead)

  // The surface a collider's tag stands for; sand for anything else.
  static Surface SurfaceOfTag(std::string_view tag);
  static const char* SurfaceName(Surface s);
  // What the last step was on, and how many there were.
  Surface lastSurface() const { return last_; }
  int steps() const { return steps_; }

  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override;

 private:
  Surface Under() const;
  std::array<std::array<const AudioClip*, 4>, kSurfaces> clips_{};
  Vec3 lastPos_{0};
  float travelled_ = 0;
  Surface last_ = kSand;
  int steps_ = 0, take_ = 0;
};

}  // namespace gh
