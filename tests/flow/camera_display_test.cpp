// The camera shake and the display settings on real scenes and the platform's screen.
#include "SceneTest.h"
#include "flow/CameraEffects.h"
#include "flow/DisplaySettings.h"
#include "persistence/SaveDataManager.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

namespace gh::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class CameraShakeTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // A fixed seed makes whatever the shake draws from Random the same in each run.
    Random::InitState(11);
    SceneObject* head = scene->CreateObject("Head");
    // The parent is moved and turned, and the camera has a local pose of its own, so a shake that
    // mixed up local and world space or assumed a zero rest pose would fail the checks.
    head->transform().SetPosition(Vec3(3, 1.6f, -2));
    head->transform().SetRotation(Q::Euler(0, 37, 0));
    cam = scene->CreateObject("Eye", head);
    cam->transform().SetLocalPosition(Vec3(0.05f, 0.1f, 0.2f));
    cam->transform().SetLocalRotation(Q::Euler(-12, 0, 3));
    camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 71.5f;
    fx = cam->AddComponent<CameraEffects>();
  }
  SceneObject* cam = nullptr;
  Camera* camera = nullptr;
  CameraEffects* fx = nullptr;
};

TEST_F(CameraShakeTest, AShakeReturnsTheCameraExactlyWhereItWas) {
  struct Case {
    const char* name;
    float duration, speed;
    // x and y move the camera; z swings the field of view, which is why that check below runs only
    // for z above zero.
    Vec3 amount;
  };
  const Case cases[] = {
      {"gate opening", 8, 7, Vec3(1, 1, 0)},
      {"with field of view", 8, 7, Vec3(1, 1, 6)},
      {"short and fast", 0.7f, 25, Vec3(0.3f, 2, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 rest = cam->transform().localPosition();
    const float fov = camera->fieldOfView;
    fx->ShakeOnce(c.duration, c.speed, c.amount, nullptr, true, nullptr);
    EXPECT_EQ(fx->time, c.duration);
    float moved = 0, fovMoved = 0;
    // Stops at least two frames before the end, so that the largest offsets are gathered while the
    // shake is still running.
    for (int i = 0; i < static_cast<int>(c.duration / kDt) - 2; ++i) {
      Step(1, kDt);
      moved = std::max(moved, glm::length(cam->transform().localPosition() - rest));
      fovMoved = std::max(fovMoved, std::abs(camera->fieldOfView - fov));
    }
    EXPECT_GT(moved, 0.01f) << "it shook";
    if (c.amount.z > 0) {
      EXPECT_GT(fovMoved, 0.01f);
    }
    StepSeconds(0.2f, kDt);
    EXPECT_LE(fx->time, 0.0f);
    // Exact equality on purpose: even the small rounding left by adding and removing offsets would
    // pile up over many shakes.
    EXPECT_EQ(cam->transform().localPosition(), rest) << "bit for bit";
    EXPECT_EQ(camera->fieldOfView, fov);
    // No offset may stay on the books, since the next case starts on the same component and would
    // carry it along.
    EXPECT_EQ(fx->lastPos, Vec3(0));
    EXPECT_EQ(fx->lastFoV, 0.0f);
  }
}

TEST_F(CameraShakeTest, ARestartMidShakeStartsFromTheRestPoseAndKeepsUnsetSettings) {
  const Vec3 rest = cam->transform().localPosition();
  fx->ShakeOnce(8, 7, Vec3(2, 2, 4), nullptr, true, nullptr);
  StepSeconds(1.3f, kDt);
  ASSERT_NE(cam->transform().localPosition(), rest);
  fx->ShakeOnce(3, 9);  // no amount, no curve: the last ones stay
  // Checked before any frame runs: the restart itself must take the old offset off, or the new
  // shake would adopt a displaced pose as its rest.
  EXPECT_EQ(cam->transform().localPosition(), rest);
  EXPECT_EQ(fx->Amount, Vec3(2, 2, 4));
  EXPECT_EQ(fx->Duration, 3.0f);
  StepSeconds(3.2f, kDt);
  EXPECT_EQ(cam->transform().localPosition(), rest);
}

TEST_F(CameraShakeTest, SomethingElseMovingTheCameraMidShakeKeepsItsMove) {
  const Vec3 rest = cam->transform().localPosition();
  fx->ShakeOnce(2, 7, Vec3(1, 1, 0), nullptr, true, nullptr);
  StepSeconds(0.5f, kDt);
  // Stands for any other code that moves the camera. The shake has to add and remove only its own
  // offset; restoring a remembered position would wipe this out.
  const Vec3 kick(0, -0.3f, 0);
  cam->transform().SetLocalPosition(cam->transform().localPosition() + kick);
  StepSeconds(1.7f, kDt);
  // A tolerance here, because the sums now run through a different position and need not round
  // back to the same bits.
  EXPECT_LT(glm::length(cam->transform().localPosition() - (rest + kick)), 1e-4f);
}

class DisplayTest : public SceneTest {
 protected:
  // The screen driver and the reduced flag are static and outlive the scene, so they are reset
  // before and after each test, or one test's resolution would leak into the next.
  void SetUp() override {
    SceneTest::SetUp();
    Screen::Driver::Reset();
    SaveDataManager::resolutionIsReducedAlready = false;
  }
  void TearDown() override {
    Screen::Driver::Reset();
    SaveDataManager::resolutionIsReducedAlready = false;
    SceneTest::TearDown();
  }
};

TEST_F(DisplayTest, ReducedSidesRoundToTheNearest) {
  // The expected values fit a division by 1.4: 2400 gives 1714.3 and so 1714, while 3840 gives
  // 2742.9 and so 2743, where plain truncation would be one short.
  const struct {
    int side, reduced;
  } cases[] = {{2400, 1714}, {1080, 771}, {1920, 1371}, {7, 5}, {1, 1}, {3840, 2743}, {2160, 1543}};
  for (const auto& c : cases) EXPECT_EQ(DisplayMath::Reduced(c.side), c.reduced) << c.side;
  // The product of view angle and aspect ratio stays constant: 69.333336 / (1920 / 1080) is 39,
  // and at 2:1 it is 34.67.
  EXPECT_NEAR(DisplayMath::FitFieldOfView(1920, 1080), 39.0f, 1e-4f);
  EXPECT_NEAR(DisplayMath::FitFieldOfView(2000, 1000), 34.666668f, 1e-4f);
}

TEST_F(DisplayTest, TheResolutionIsReducedOncePerRunHalfASecondIn) {
  Screen::Driver::SetSize(2400, 1080);
  auto* camera = scene->CreateObject("Camera")->AddComponent<Camera>();
  auto* fit = camera->object()->AddComponent<CameraFOV>();
  fit->camera = camera;
  Step(1, kDt);
  EXPECT_NEAR(camera->fieldOfView, 69.333336f / (2400.0f / 1080.0f), 1e-4f);
  EXPECT_EQ(fit->deviceWidth, 2400);
  // With the first frame this makes about 0.42 s, still short of the half second; the next 0.2 s
  // cross it.
  StepSeconds(0.4f, kDt);
  EXPECT_EQ(Screen::width(), 2400) << "not yet";
  StepSeconds(0.2f, kDt);
  EXPECT_EQ(Screen::width(), 1714);
  EXPECT_EQ(Screen::height(), 771);
  EXPECT_TRUE(SaveDataManager::resolutionIsReducedAlready);
  // The next game scene of the same run sees the reduced screen and leaves it.
  scene = &SceneManager::LoadNow(-1);
  scene->CreateObject("Camera")->AddComponent<CameraFOV>();
  // Twice the delay, so a second reduction would have happened by now and shown up as 1224 by 551.
  StepSeconds(1, kDt);
  EXPECT_EQ(Screen::width(), 1714);
  EXPECT_EQ(Screen::height(), 771);
}

TEST_F(DisplayTest, ResolutionSetterOffersFullReducedAndHalf) {
  Screen::Driver::SetSize(2400, 1080);
  auto* r = scene->CreateObject("Settings")->AddComponent<ResolutionSetter>();
  Step(1, kDt);
  // Despite the name this gives the same size as DisplayMath::Reduced, not four fifths of 2400.
  r->Percent80();
  EXPECT_EQ(Screen::width(), 1714);
  EXPECT_EQ(Screen::height(), 771);
  // Half of the full 2400, not of the 1714 now showing: each choice starts from the original size,
  // so the order of the calls does not matter.
  r->Percent50();
  EXPECT_EQ(Screen::width(), 1200);
  EXPECT_EQ(Screen::height(), 540);
  r->Percent100();
  EXPECT_EQ(Screen::width(), 2400);
  EXPECT_EQ(Screen::height(), 1080);
}

}  // namespace
}  // namespace gh::test
