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
  static float unscaledTime();   // unscaled clock since the start of the run
  static double unscaledTimeAsDouble();
  static float timeSinceLevelLoad();
  static float fixedDeltaTime() { return kFixedStep; }
  static float fixedTime();
  static float timeScale();
  static void SetTimeScale(float s);  // [Limit: >= 0]
  static int64_t frameCount();
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);  // <= 0: unlimited
  // Largest scaled step physics catches up in one frame.
  static float maximumDeltaTime() { return 1.0f / 3.0f; }
  static bool inFixedTimeStep();

  static constexpr float kFixedStep = 0.02f;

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
