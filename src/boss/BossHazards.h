#pragma once
// What of the boss's attacks touches the player: the hit volume kept along each beam and the
// meteor's short hit window. Both hurt through the scene's playerStruckBy event.
#include <string_view>

#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class AudioClip;
class AudioSource;
class CapsuleCollider;
class Collider;
class LineRenderer;

// A capsule trigger along a beam. Every frame it spans the beam's two points. A player entering
// takes currentDamage; one staying inside takes it again every physics step, but only while
// currentDamage is below 6: the aimed burn (1) burns on, the 25-damage beams hurt once per entry.
class LineCollider : public Component {
 public:
  static constexpr int kBurnsBelow = 6;
  LineRenderer* lineRenderer = nullptr;
  float colliderRadius = 0.1f;  // [Limit: > 0] metres
  int currentDamage = 1;        // [Limit: >= 0] set by each attack
  std::string_view source = "beam";

  void OnCreate() override;
  void OnUpdate() override;
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerStay(Collider* other) override;
  // Puts the capsule along the beam now (also done every frame).
  void Follow();
  CapsuleCollider* capsule() const { return col_; }

 private:
  void Hurt();
  CapsuleCollider* col_ = nullptr;
};

// One meteor of the sky fall. Each activation plays its clip once and opens the hit window:
// 0.4 s after landing its trigger is on for 0.1 s, and a player entering it then takes 25.
class EffectSound : public Component {
 public:
  static constexpr int kDamage = 25;
  static constexpr float kWindowDelay = 0.4f;
  static constexpr float kWindowLength = 0.1f;
  Collider* col = nullptr;
  AudioSource* soundComponent = nullptr;
  const AudioClip* clip = nullptr;
  // Kept for the scene's values; they change nothing.
  int Repeating = 1;
  float RepeatTime = 2;
  float minVolume = 0.4f, maxVolume = 1;

  void OnCreate() override;
  void OnEnable() override;
  void OnTriggerEnter(Collider* other) override;

 private:
  Sequence HitWindow();
};

}  // namespace gh
