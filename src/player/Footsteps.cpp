/*
 * Turns horizontal movement into footstep sounds. OnCreate looks up the clips, OnEnable sets the
 * point to measure from, and OnUpdate adds up the distance until a stride is full, then probes the
 * ground and plays the next take.
 */
#include "player/Footsteps.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace gh {
namespace {
constexpr float kTeleport = 3.0f;  // metres in one frame: moved, not walked
}

Footsteps::Surface Footsteps::SurfaceOfTag(std::string_view tag) {
  if (tag == "Concrete") return kConcrete;
  if (tag == "Metal") return kMetal;
  if (tag == "Wood") return kWood;
  return kSand;
}

const char* Footsteps::SurfaceName(Surface s) {
  switch (s) {
    case kConcrete: return "concrete";
    case kMetal: return "metal";
    case kWood: return "wood";
    default: return "sand";
  }
}

void Footsteps::OnCreate() {
  Require(source, "source");
  // Names built on the stack: a zombie's first activation comes in the middle of a wave.
  char name[48];
  for (int s = 0; s < kSurfaces; ++s)
    for (int i = 0; i < 4; ++i) {
      const int n = std::snprintf(name, sizeof name, "footstep_%s_%d", SurfaceName(static_cast<Surface>(s)), i + 1);
      // snprintf returns the length the full name would need, or a negative value on error; the
      // clamp keeps the view inside the buffer.
      clips_[static_cast<std::size_t>(s)][static_cast<std::size_t>(i)] =
          AudioClips::Get(std::string_view(name, static_cast<std::size_t>(std::clamp(n, 0, int{sizeof name} - 1))));
    }
}

void Footsteps::OnEnable() {
  lastPos_ = transform().position();
  travelled_ = 0;
}

Footsteps::Surface Footsteps::Under() const {
  RaycastHit hit;
  // Starts 0.5 above the position and runs 1.5 down, so it reaches 1 below it.
  if (scene().physics().Raycast(transform().position() + Vec3(0, 0.5f, 0), Vec3(0, -1, 0), hit, 1.5f, groundMask,
                       QueryTriggerInteraction::Ignore) &&
      hit.collider)
    return SurfaceOfTag(hit.collider->object()->tag);
  return kSand;
}

void Footsteps::OnUpdate() {
  const Vec3 p = transform().position();
  Vec3 d = p - lastPos_;
  d.y = 0;
  // Stored before the early return, so a jump is skipped once and measuring resumes from the new
  // place.
  lastPos_ = p;
  const float moved = glm::length(d);
  if (moved > kTeleport || (silentWhile && *silentWhile)) {
    travelled_ = 0;
    return;
  }
  travelled_ += moved;
  if (travelled_ < strideLength) return;
  // The remainder counts towards the next step: with a stride of 1.5, 1.7 travelled leaves 0.2.
  travelled_ -= strideLength;
  // At most one step plays per frame; a larger leftover is dropped rather than played out over the
  // next frames.
  if (travelled_ > strideLength) travelled_ = 0;
  last_ = Under();
  ++steps_;
  const AudioClip* clip = clips_[static_cast<std::size_t>(last_)][static_cast<std::size_t>(take_)];
  take_ = (take_ + 1) % 4;
  if (source && clip) source->PlayOneShot(clip, volume);
}

}  // namespace gh
