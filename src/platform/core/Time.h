#pragma once
// Game time. Scaled time stops at timeScale 0; unscaled time always runs.
// Inside OnFixedUpdate, deltaTime() is the fixed step.
#include <cstdint>

namespace gh {

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float time();           // scaled clock since the start of the run
  // The same clock unrounded: differences of a few frame steps come out exact.
  static double timeAsDouble();
  static float unscaledTime();   // unscaled clock since the start of the run
  static double unscaledTimeAsDouble();
  static float timeSinceLevelLoad();
  static float fixedDeltaTime() { return kFixedStep; }
  static float fixedTime();
  static float timeScale();
  static void SetTimeScale(float s);  // clamped to 0..kMaxTimeScale; NaN is ignored
  static int64_t frameCount();
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);  // <= 0: unlimited
  // Largest scaled step physics catches up in one frame.
  static float maximumDeltaTime() { return 1.0f / 3.0f; }
  static bool inFixedTimeStep();

  static constexpr float kFixedStep = 0.02f;
  static constexpr float kMaxTimeScale = 100.0f;
  // Physics steps one frame may run: a third of a second of them. What is owed beyond that
  // is dropped, so a slow frame or a large time scale cannot feed on itself.
  static int maxFixedStepsPerFrame() { return static_cast<int>(maximumDeltaTime() / kFixedStep); }

  // Engine side: called by the frame loop only.
  struct Driver {
    static void Reset();
    static void BeginFrame(float unscaledDt);
    static void BeginFixedStep();
    static void EndFixedStep();
    static void OnSceneLoaded();
    static float& fixedAccumulator();
  };
};

}  // namespace gh
