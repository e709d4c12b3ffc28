#pragma once
// A fresh, empty scene per test, stepped by the real frame loop. Shared by the test binaries.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

namespace gh::test {

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Time::SetTimeScale(1.0f);
    scene = &SceneManager::LoadNow(-1);
  }
  void TearDown() override { Engine::Reset(); }
  void Step(int frames = 1, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) Engine::Frame(dt);
  }
  void StepSeconds(float seconds, float dt = 1.0f / 60.0f) {
    Step(static_cast<int>(std::lround(seconds / dt)), dt);
  }
  Scene* scene = nullptr;
};

}  // namespace gh::test
