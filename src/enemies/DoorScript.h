#pragma once
// Two small mechanisms of the arena. A swinging door opens away from the player who walks up to
// it (a trigger zone on each side) and closes behind them: at once when they leave by the other
// side's zone, or 1 s after they step back out on the side they came from. A car (any moving
// body with a trigger) knocks down every zombie it touches, as a rewarded kill.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Tween.h"

namespace gh {

class AudioClip;
class AudioSource;
class Rigidbody;
class doorCollider;

class DoorScript : public Component {
 public:
  doorCollider* inner = nullptr;
  doorCollider* outer = nullptr;
  Transform* door = nullptr;  // the swinging leaf (its hinge)
  bool isDoorOpen = false;
  bool isOpenedFromIn = false, isOpenedFromOut = false;
  const AudioClip* openDoorClip = nullptr;
  const AudioClip* closeDoorClip = nullptr;
  AudioSource* As = nullptr;  // the door's own, taken on creation
  float swingTime = 1;        // seconds for a swing [Limit: > 0]
  float closeDelay = 1;       // seconds after stepping back out [Limit: >= 0]

  // Nothing while open; else plays the open clip and turns the leaf to +90 (inner) or -90
  // (outer) degrees about up over swingTime.
  void OpenDoorInner();
  void OpenDoorOuter();
  // Nothing while closed; else plays the close clip and turns the leaf back to 0, linearly.
  void CloseDoor();
  // Closes when only one side's flag is set (the player stepped back out that side).
  void DelayClose();
  // Schedules DelayClose closeDelay seconds from now.
  void ScheduleDelayClose();

  void OnCreate() override;

 private:
  void Open(float yaw, const char* side);
  void Swing(float yaw, bool linear);
};

// One of a door's two trigger zones.
class doorCollider : public Component {
 public:
  bool innerVal = false;  // this is the inner zone
  DoorScript* DS = nullptr;

  void OnCreate() override;
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
};

// On the car's trigger volume: a zombie bone ("Blood") entering knocks its zombie down.
class CarCollisionScript : public Component {
 public:
  void OnTriggerEnter(Collider* other) override;
};

// Drives a kinematic body round a closed loop of points on the ground at a steady speed,
// facing where it goes. The car of the arena.
class CarLoop : public Component {
 public:
  std::vector<Vec3> points;  // at least 2; the last leads back to the first
  float speed = 6;           // metres per second [Limit: >= 0]
  Rigidbody* body = nullptr;

  // Where the car is after `distance` metres along the loop, and its heading there (degrees).
  Vec3 PointAt(float distance, float* yaw = nullptr) const;
  float Length() const;
  float travelled = 0;

  void OnCreate() override;
  void OnFixedUpdate() override;
};

}  // namespace gh
