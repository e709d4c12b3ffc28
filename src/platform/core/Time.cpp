/*
 * Keeps the scaled, unscaled and fixed clocks in one shared state that the frame loop advances
 * through Driver and the rest reads through Time. BeginFrame moves the first two and adds the
 * scaled step to the accumulator; BeginFixedStep and EndFixedStep bracket a physics step, in which
 * the time and delta getters switch to fixed values.
 */
#include "platform/core/Time.h"

#include <algorithm>
#include <cmath>

namespace gh {
namespace {
struct State {
  // Clocks add up in double: a float sum of 1/60 drifts a frame late within a few seconds.
  double time = 0, utime = 0, fixedTime = 0, levelStart = 0;
  float dt = 0, udt = 0, scale = 1, acc = 0;
  int64_t frame = 0;
  int target = 60;
  bool inFixed = false;
};
State g;
}  // namespace

float Time::deltaTime() { return g.inFixed ? kFixedStep : g.dt; }
float Time::unscaledDeltaTime() { return g.inFixed ? kFixedStep : g.udt; }
float Time::time() { return static_cast<float>(g.inFixed ? g.fixedTime : g.time); }
double Time::timeAsDouble() { return g.inFixed ? g.fixedTime : g.time; }
float Time::unscaledTime() { return static_cast<float>(g.utime); }
double Time::unscaledTimeAsDouble() { return g.utime; }
float Time::timeSinceLevelLoad() { return static_cast<float>(g.time - g.levelStart); }
float Time::fixedTime() { return static_cast<float>(g.fixedTime); }
float Time::timeScale() { return g.scale; }
void Time::SetTimeScale(float s) {
  // A NaN would pass through std::clamp and spoil every clock fed by the scale.
  if (!std::isnan(s)) g.scale = std::clamp(s, 0.0f, kMaxTimeScale);
}
int64_t Time::frameCount() { return g.frame; }
int Time::targetFrameRate() { return g.target; }
void Time::SetTargetFrameRate(int fps) { g.target = fps; }
bool Time::inFixedTimeStep() { return g.inFixed; }

void Time::Driver::Reset() { g = State{}; }
void Time::Driver::BeginFrame(float udt) {
  g.frame++;
  g.udt = udt;
  g.utime += udt;
  // Capped before scaling: a 0.5 s frame at scale 2 gives 1/3 * 2, about 0.67, while utime gains
  // the full 0.5.
  g.dt = std::min(udt, maximumDeltaTime()) * g.scale;
  g.time += g.dt;
  g.acc += g.dt;
}
void Time::Driver::BeginFixedStep() {
  g.fixedTime += kFixedStep;
  g.inFixed = true;
}
void Time::Driver::EndFixedStep() { g.inFixed = false; }
void Time::Driver::OnSceneLoaded() { g.levelStart = g.time; }
float& Time::Driver::fixedAccumulator() { return g.acc; }

}  // namespace gh
