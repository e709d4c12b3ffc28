/*
 * Implements the longer math helpers: damped motion, angles between vectors, and building,
 * blending and reading rotations. They keep no state; SmoothDamp's velocity lives with the caller
 * and must be passed back on each step. Public angles are degrees, converted to radians for the
 * trigonometry.
 */
#include "platform/core/Math.h"

namespace gh {

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Approximates exp(-x) without calling it: at x = 1 this is 1 / 2.715, about 0.368.
  float expo = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  // Limits speed by pulling the target closer: with maxSpeed 10 and smoothTime 0.5, it is treated
  // as at most 5 units away.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * expo;
  float output = target + (change + temp) * expo;
  // True when the step would pass the real target; it then stops exactly there with zero velocity.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    velocity = deltaTime > 0 ? (output - originalTo) / deltaTime : 0.0f;
  }
  return output;
}

float V3::Angle(Vec3 a, Vec3 b) {
  float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine just past 1, where acos returns NaN.
  float d = Mathf::Clamp(glm::dot(a, b) / denom, -1.0f, 1.0f);
  return std::acos(d) * kRad2Deg;
}

float V3::SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  float a = Angle(from, to);
  // The cross product's side of the axis gives the sign: from +Z to +X about +Y is +90.
  float s = glm::dot(axis, glm::cross(from, to));
  return s < 0 ? -a : a;
}

Vec3 V3::SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime, float maxSpeed) {
  // Each axis is damped alone, so maxSpeed limits each component, not the length of the motion.
  return {Mathf::SmoothDamp(current.x, target.x, velocity.x, smoothTime, deltaTime, maxSpeed),
          Mathf::SmoothDamp(current.y, target.y, velocity.y, smoothTime, deltaTime, maxSpeed),
          Mathf::SmoothDamp(current.z, target.z, velocity.z, smoothTime, deltaTime, maxSpeed)};
}

Quat Q::Euler(Vec3 d) {
  Quat qx = glm::angleAxis(d.x * kDeg2Rad, Vec3(1, 0, 0));
  Quat qy = glm::angleAxis(d.y * kDeg2Rad, Vec3(0, 1, 0));
  Quat qz = glm::angleAxis(d.z * kDeg2Rad, Vec3(0, 0, 1));
  return qy * qx * qz;
}

static float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360, which must become 0.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

Vec3 Q::ToEuler(Quat q) {
  // R = Ry * Rx * Rz; read pitch from the forward column's y, the rest from the matrix.
  Mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]
  float sx = -m[2][1];
  sx = Mathf::Clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Beyond about 89.2 degrees of pitch, yaw and roll turn about nearly the same axis and cannot be
  // told apart.
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: put everything into yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat Q::LookRotation(Vec3 forward, Vec3 up) {
  float len = glm::length(forward);
  if (len < 1e-6f) return kIdentity;
  Vec3 z = forward / len;
  Vec3 x = glm::cross(up, z);
  if (glm::dot(x, x) < 1e-10f) {
    // Forward parallel to up: pick any perpendicular right.
    x = glm::cross(std::fabs(z.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 0, 1), z);
  }
  x = glm::normalize(x);
  // z cross x gives a right-handed, orthonormal basis, which quat_cast needs to yield a pure
  // rotation.
  Vec3 y = glm::cross(z, x);
  Mat3 m(x, y, z);
  return glm::normalize(glm::quat_cast(m));
}

Quat Q::Slerp(Quat a, Quat b, float t) { return glm::slerp(a, b, Mathf::Clamp01(t)); }

Quat Q::Lerp(Quat a, Quat b, float t) {
  t = Mathf::Clamp01(t);
  // b and -b are the same rotation; flipping the sign makes the blend take the shorter way.
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                             a.z + (b.z - a.z) * t));
}

float Q::Angle(Quat a, Quat b) {
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  d = std::min(d, 1.0f);
  // Angles below about 0.16 degrees count as 0, which makes RotateTowards finish on its target.
  return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

Quat Q::RotateTowards(Quat from, Quat to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // With 90 degrees left and maxDegrees 30, t is 1/3; the cap at 1 prevents overshooting.
  return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quat Q::FromToRotation(Vec3 from, Vec3 to) {
  Vec3 a = V3::Normalized(from), b = V3::Normalized(to);
  float d = glm::dot(a, b);
  if (d > 0.999999f) return kIdentity;
  // Opposite directions have no unique axis, so any perpendicular serves; the second cross product
  // covers a lying along X.
  if (d < -0.999999f) {
    Vec3 axis = glm::cross(Vec3(1, 0, 0), a);
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(Vec3(0, 1, 0), a);
    return glm::angleAxis(kPi, glm::normalize(axis));
  }
  Vec3 c = glm::cross(a, b);
  // Normalizing (1 + cos, sin * axis) gives the half-angle quaternion: at 90 degrees, (1, axis)
  // becomes w = 0.707, the cosine of 45 degrees.
  return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

}  // namespace gh
