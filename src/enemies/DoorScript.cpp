/*
 * Runs the arena's doors and cars. A door's two zones record on the shared door which side the
 * player came in by, and those two flags decide whether leaving a zone shuts it at once or after a
 * delay. A car's trigger passes its hits on to the zombie, while the loop turns a travelled
 * distance into a position and heading on each fixed step.
 */
#include "enemies/DoorScript.h"

#include <cmath>

#include "enemies/Enemy.h"
#include "game/GameLayers.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/core/TraceEvents.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace gh {

// ---- DoorScript

void DoorScript::OnCreate() {
  if (!As) As = GetComponent<AudioSource>();
  Require(door, "door");
}

void DoorScript::Swing(float yaw, bool linear) {
  if (!door) return;
  // A new swing replaces one still running, so the leaf never fights itself.
  scene().tweens().Kill(door);
  // The angle is absolute in the parent's space, so 0 is the shut pose wherever an interrupted
  // swing had stopped.
  Tween t = scene().tweens().LocalRotate(*door, Q::Euler(0, yaw, 0), swingTime);
  if (linear) t.SetEase(Ease::Linear);
}

void DoorScript::Open(float yaw, const char* side) {
  // Walking on into the second zone asks for the opposite yaw; this guard keeps the first
  // direction.
  if (isDoorOpen) return;
  isDoorOpen = true;
  if (As) {
    As->Stop();
    if (openDoorClip) As->PlayOneShot(openDoorClip);
  }
  Swing(yaw, false);
  Trace::Emit(TraceEvents::DoorOpened, {{"door", name()}, {"side", side}});
}

void DoorScript::OpenDoorInner() { Open(90, "inner"); }
void DoorScript::OpenDoorOuter() { Open(-90, "outer"); }

void DoorScript::CloseDoor() {
  if (!isDoorOpen) return;
  if (As) {
    As->Stop();
    if (closeDoorClip) As->PlayOneShot(closeDoorClip);
  }
  // Cleared as the swing starts, not when it ends, so a player returning mid-swing can reopen the
  // door.
  isDoorOpen = false;
  Swing(0, true);
  Trace::Emit(TraceEvents::DoorClosed, {{"door", name()}});
}

// The flags are read when the delay ends. If the player has reached the other zone by then, both
// are set and the door stays open.
void DoorScript::DelayClose() {
  if (isOpenedFromIn && !isOpenedFromOut) {
    isOpenedFromIn = false;
    CloseDoor();
  }
  if (isOpenedFromOut && !isOpenedFromIn) {
    isOpenedFromOut = false;
    CloseDoor();
  }
}

void DoorScript::ScheduleDelayClose() {
  scene().tweens().DelayedCall(closeDelay, [this] { DelayClose(); });
}

// ---- doorCollider

void doorCollider::OnCreate() { Require(DS, "DS"); }

void doorCollider::OnTriggerEnter(Collider* other) {
  if (!DS || !other || !other->CompareTag(Tags::Player)) return;
  if (innerVal) {
    DS->OpenDoorInner();
    DS->isOpenedFromIn = true;
  } else {
    DS->OpenDoorOuter();
    // The flag is set even when the door was already open; that is how crossing to the second zone
    // is noticed.
    DS->isOpenedFromOut = true;
  }
}

void doorCollider::OnTriggerExit(Collider* other) {
  // Only the player's leaving counts: a zombie walking out of a zone must not shut the door in
  // the face of the player standing in the other.
  if (!DS || !other || !other->CompareTag(Tags::Player)) return;
  if ((!innerVal && DS->isOpenedFromIn) || (innerVal && DS->isOpenedFromOut)) {
    // Passed through: closes behind.
    DS->CloseDoor();
    // With both flags clear, the test below fails and a delayed close still pending finds nothing
    // to do.
    DS->isOpenedFromIn = DS->isOpenedFromOut = false;
  }
  if (DS->isOpenedFromIn != DS->isOpenedFromOut) DS->ScheduleDelayClose();
}

// ---- CarCollisionScript

void CarCollisionScript::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag(Tags::Blood)) return;
  Enemy* e = other->transform().root()->object()->GetComponent<Enemy>();
  if (!e) e = other->GetComponentInParent<Enemy>();
  // Several bones of one zombie may enter, but DoObjectHit ignores the dead, so it counts once.
  if (e) e->DoObjectHit("car");
}

// ---- CarLoop

void CarLoop::OnCreate() {
  if (!body) body = GetComponent<Rigidbody>();
  if (points.size() < 2) Log::Warning(object()->Path() + ": a car loop needs at least 2 points");
}

float CarLoop::Length() const {
  float l = 0;
  for (std::size_t i = 0; i < points.size(); ++i) l += glm::length(points[(i + 1) % points.size()] - points[i]);
  return l;
}

Vec3 CarLoop::PointAt(float distance, float* yaw) const {
  if (points.empty()) return Vec3(0);
  const float total = Length();
  // Coinciding points give length 0, which fmod must not divide by.
  if (total <= 0) return points.front();
  // On a 40 m loop, 95 wraps to 15, and -5 keeps its sign in fmod, then becomes 35. With 10 m
  // sides, 15 passes the first side and lands 5 m along the second.
  float d = std::fmod(distance, total);
  if (d < 0) d += total;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec3 a = points[i], b = points[(i + 1) % points.size()];
    const float l = glm::length(b - a);
    // The last side takes whatever rounding leaves over, and min keeps the point from passing its
    // end.
    if (d <= l || i + 1 == points.size()) {
      // With x first, yaw 0 faces +z and 90 faces +x.
      if (yaw) *yaw = glm::degrees(std::atan2(b.x - a.x, b.z - a.z));
      return l > 0 ? a + (b - a) * (std::min(d, l) / l) : a;
    }
    d -= l;
  }
  return points.front();
}

void CarLoop::OnFixedUpdate() {
  if (points.size() < 2) return;
  travelled += speed * Time::deltaTime();
  float yaw = 0;
  const Vec3 p = PointAt(travelled, &yaw);
  if (body) {
    body->MovePosition(p);
    body->MoveRotation(Q::Euler(0, yaw, 0));
  } else {
    transform().SetPosition(p);
    transform().SetRotation(Q::Euler(0, yaw, 0));
  }
}

}  // namespace gh
