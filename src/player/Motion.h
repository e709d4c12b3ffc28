#pragma once
// Procedural motions of the first-person view. Each motion computes, every frame, a target
// location offset and a target rotation offset (degrees) and lets two springs follow them; a
// MotionApplier (one on the camera, one on the weapon holder) ticks the motions subscribed to it
// and adds their spring outputs, weighted by each motion's alpha, to its transform's rest pose.
//
//   JumpMotion     the stance's jumping curves over the time since the jump, then its falling curves
//   LandMotion     the stance's landing curves from the frame of landing
//   LeaningMotion  the weapon's leaning curves at the animator's "Leaning Input"
//   LoweredMotion  the weapon's lowered offsets while the character reports lowered
//   OffsetMotion   the stance's and the weapon's offsets (plus the scope's while aiming)
//   RecoilMotion   the weapon's recoil curves at the shot count of the burst
//   SwayMotion     the stance's sway curves at the look and movement input
//
// The stance is read from the arms animator: "Running" first, then "Aim", then "Crouching", else
// standing. A motion whose references are missing logs once and rests at zero.
#include <vector>

#include "platform/core/Object.h"
#include "player/MotionData.h"
#include "player/Spring.h"

namespace gh {

class Animator;
class CharacterBehaviour;
class MotionApplier;
class MovementBehaviour;
class ScopeBehaviour;

class Motion : public Component {
 public:
  float alpha = 1;  // weight of this motion in its applier [Limit: 0..1 usually]
  MotionApplier* motionApplier = nullptr;
  MotionType motionType = MotionType::Item;
  // References the scene builder wires (not every motion needs every one).
  CharacterBehaviour* character = nullptr;
  MovementBehaviour* movement = nullptr;
  Animator* animator = nullptr;  // the arms animator
  const FeelPreset* preset = nullptr;

  // Computes this frame's targets (called by the applier every frame).
  virtual void Tick() = 0;
  // Advance the springs one frame and return their values; zero without current data.
  Vec3 GetLocation();
  Vec3 GetEulerAngles();

  // Targets of the last Tick, for tests and the trace of a frame.
  Vec3 TargetLocation() const { return springLocation.end; }
  Vec3 TargetRotation() const { return springRotation.end; }
  bool HasData() const { return hasData_; }

  void OnCreate() override;
  void OnStart() override;

 protected:
  enum class Stance { Standing, Crouching, Aiming, Running };
  Stance CurrentStance() const;
  const FeelState* CurrentFeelState() const;
  // The equipped weapon's item animation data, or null (looked up again only when the weapon changes).
  const ItemAnimationData* ItemData();
  ScopeBehaviour* EquippedScope() const;
  // False (and one log line per motion) while a reference is missing.
  bool Check(bool present, const char* what);
  void Set(Vec3 location, Vec3 rotation, const SpringSettings& locationSpring, const SpringSettings& rotationSpring);
  void Rest();  // no data this frame: zero, springs untouched
  void Clear();  // no data this frame: zero, springs back at rest

  Spring springLocation, springRotation;
  SpringSettings locationSettings, rotationSettings;
  bool hasData_ = false;

 private:
  const Component* itemWeapon_ = nullptr;
  const ItemAnimationData* itemData_ = nullptr;
  bool reported_ = false;
};

class JumpMotion : public Motion {
 public:
  void Tick() override;
};

class LandMotion : public Motion {
 public:
  float landingTime = -1000;  // game time of the last landing
  void Tick() override;

 private:
  bool everGrounded_ = false;
};

class LeaningMotion : public Motion {
 public:
  void Tick() override;
};

class LoweredMotion : public Motion {
 public:
  void Tick() override;
};

class OffsetMotion : public Motion {
 public:
  void Tick() override;
};

class RecoilMotion : public Motion {
 public:
  void Tick() override;
};

class SwayMotion : public Motion {
 public:
  void Tick() override;
};

// Sums its motions onto its transform: local position = rest + sum of locations, local rotation =
// rest x rotation of the summed angles. The rest pose is the transform's local pose on the first
// frame. Runs after the frame's updates and animators, so it sees this frame's input and stance.
class MotionApplier : public Component {
 public:
  // Limit on subscribed motions; the list is reserved on creation so a frame never grows it.
  static constexpr int kMaxMotions = 16;

  void Subscribe(Motion* m);
  void Unsubscribe(Motion* m);
  const std::vector<Motion*>& motions() const { return motions_; }
  Vec3 location() const { return location_; }
  Vec3 eulerAngles() const { return euler_; }

  void OnCreate() override;
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  std::vector<Motion*> motions_;
  Vec3 restPosition_{0};
  Quat restRotation_{1, 0, 0, 0};
  Vec3 location_{0}, euler_{0};
};

}  // namespace gh

namespace gh {

// What the view motions read, wired by the scene builder.
struct MotionRefs {
  CharacterBehaviour* character = nullptr;
  MovementBehaviour* movement = nullptr;
  Animator* animator = nullptr;  // the arms animator
  const FeelPreset* preset = nullptr;
};

struct ViewMotions {
  MotionApplier* camera = nullptr;  // jump, land, leaning, recoil
  MotionApplier* item = nullptr;    // all seven
};

// An applier on each holder and its motions beside it.
ViewMotions AddViewMotions(SceneObject* cameraHolder, SceneObject* itemHolder, const MotionRefs& refs);

}  // namespace gh
