// The procedural motions on the real rig (capsule controller in a Bullet world, movement,
// character, stand-in weapons): recoil over a burst, the lowered pose, the jump and fall curves,
// the landing curves, and the applier that sums them onto its holder.
#include "PlayerRigFixture.h"
#include "player/Motion.h"
#include "player/MotionTable.h"

namespace gh::test {
namespace {

AnimationCurve Keys(std::vector<float> k) { return CurveFromKeys(k); }

class MotionTest : public PlayerRigTest {
 protected:
  // One motion of each kind under test on an applier of its own, fed by the rig.
  template <class T> T* Add(MotionType type = MotionType::Item) {
    if (!holder) {
      holder = scene->CreateObject("Holder");
      applier = holder->AddComponent<MotionApplier>();
    }
    T* m = holder->AddComponent<T>();
    m->motionApplier = applier;
    m->motionType = type;
    m->character = ch;
    m->movement = movement;
    m->animator = animator;
    m->preset = &preset;
    applier->Subscribe(m);
    return m;
  }
  ItemAnimationData& RifleData() {
    auto* ia = rifle->GetComponent<ItemAnimation>();
    if (!ia) ia = rifle->object()->AddComponent<ItemAnimation>();
    return ia->data;
  }
  // Every stance of both types the same.
  void EveryStance(const std::function<void(FeelState&)>& f) {
    for (Feel* feel : {&preset.camera, &preset.item})
      for (FeelState* s : {&feel->standing, &feel->crouching, &feel->aiming, &feel->running}) f(*s);
  }

  FeelPreset preset;
  SceneObject* holder = nullptr;
  MotionApplier* applier = nullptr;
};

// A single shot, then the trigger let go: the target is the curves at 1 (times the multipliers),
// then the curves at 0; the spring carries the kick and comes back.
TEST_F(MotionTest, ASingleShotsRecoilTargetIsTheCurvesAtOneThenAtZero) {
  Build();
  RecoilData r;
  r.standingStateMultiplier = 2;
  r.standingState.locationMultiplier = 0.5f;
  r.standingState.locationCurves = {Keys({}), Keys({0, 0, 1, 0.1f, 5, 0.3f}), Keys({0, 0, 1, -0.2f, 5, -0.4f})};
  r.standingState.rotationMultiplier = 1;
  r.standingState.rotationCurves = {Keys({0, 0, 1, -4, 5, -8}), Keys({}), Keys({})};
  RifleData().weaponRecoilData = r;
  auto* recoil = Add<RecoilMotion>();
  Step(1);
  EXPECT_EQ(recoil->TargetLocation(), Vec3(0));

  Mouse(0, true);
  Step(1);
  ASSERT_EQ(ch->GetShotsFired(), 1);
  EXPECT_NEAR(recoil->TargetLocation().y, 0.1f * 2 * 0.5f, 1e-5f);
  EXPECT_NEAR(recoil->TargetLocation().z, -0.2f * 2 * 0.5f, 1e-5f);
  EXPECT_NEAR(recoil->TargetRotation().x, -4 * 2, 1e-5f);
  Mouse(0, false);
  Step(1);
  ASSERT_EQ(ch->GetShotsFired(), 0);
  EXPECT_EQ(recoil->TargetLocation(), Vec3(0));
  EXPECT_EQ(recoil->TargetRotation(), Vec3(0));
  // The kick shows on the holder a moment later and is gone half a second on.
  EXPECT_LT(applier->eulerAngles().x, -0.2f) << "the spring still carries the kick";
  StepSeconds(0.6f);
  EXPECT_NEAR(applier->eulerAngles().x, 0, 0.05f);
  EXPECT_NEAR(holder->transform().localPosition().z, 0, 0.002f);
}

// Without lower data nothing moves; with it, the offsets while lowered and zero otherwise.
TEST_F(MotionTest, TheLoweredMotionFollowsItsDataOnlyWhileLowered) {
  struct Row {
    const char* what;
    bool data;
    bool lowered;
    bool expectData;
    Vec3 target;
  };
  const Vec3 offset(0.02f, -0.1f, -0.05f);
  for (const Row& row : {Row{"no data, lowered", false, true, false, Vec3(0)},
                         Row{"data, not lowered", true, false, true, Vec3(0)},
                         Row{"data, lowered", true, true, true, offset}}) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    holder = nullptr;
    Build();
    bool lowered = row.lowered;
    ch->lowerWeapon = &lowered;
    if (row.data) RifleData().lowerData = LowerData{SpringSettings{20, 200, 1, 1}, offset, Vec3(20, 0, 0)};
    else RifleData();
    auto* m = Add<LoweredMotion>();
    StepSeconds(1);
    EXPECT_EQ(m->HasData(), row.expectData);
    EXPECT_EQ(m->TargetLocation(), row.target);
    EXPECT_NEAR(glm::length(holder->transform().localPosition() - row.target), 0, 1e-3f) << "the spring arrived";
    if (row.data) {
      // Raised again: back to zero.
      lowered = !lowered;
      StepSeconds(1);
      EXPECT_NEAR(glm::length(holder->transform().localPosition() - (row.lowered ? Vec3(0) : offset)), 0, 1e-3f);
    }
  }
}

// In the air after a jump, the jump curves play for as many seconds as their longest curve has
// keys, then the fall curves from their start; the target takes no multiplier.
TEST_F(MotionTest, AJumpPlaysItsCurvesForItsKeyCountInSecondsThenTheFallCurves) {
  for (int keys : {1, 2}) {
    SCOPED_TRACE(keys);
    TearDown();
    SetUp();
    holder = nullptr;
    Build();
    movement->jumpForce = 12;  // nearly 3 s in the air
    EveryStance([&](FeelState& s) {
      s.jumpingCurves = ACurves{};
      s.jumpingCurves.locationMultiplier = 7;  // not applied
      s.jumpingCurves.locationCurves[1] = keys == 1 ? Keys({0, 0.25f}) : Keys({0, 0.25f, 0.1f, 0.25f});
      s.fallingCurves = ACurves{};
      s.fallingCurves.locationCurves[1] = AnimationCurve::Linear(0, -1, 1, 0);
    });
    auto* jump = Add<JumpMotion>();
    Step(1);
    EXPECT_EQ(jump->TargetLocation(), Vec3(0)) << "grounded";
    movement->Jump();
    const float start = Time::time();
    float sawJump = 0, sawFall = -1;
    while (Time::time() - start < 2.6f) {
      Step(1);
      ASSERT_FALSE(movement->IsGrounded()) << "still in the air";
      const float t = Time::time() - movement->GetLastJumpTime();
      const float y = jump->TargetLocation().y;
      if (t < keys - 0.02f) {
        EXPECT_FLOAT_EQ(y, 0.25f) << "jump curve at " << t;
        sawJump = t;
      } else if (t > keys + 0.02f) {
        EXPECT_NEAR(y, -1 + std::min(t - keys, 1.0f), 1e-4f) << "fall curve at " << t - keys;
        if (sawFall < 0) sawFall = t;
      }
    }
    EXPECT_GT(sawJump, keys - 0.1f);
    EXPECT_GT(sawFall, 0) << "the fall curves played";
  }
}

// Every landing starts the landing curves from time 0 again.
TEST_F(MotionTest, EachLandingRestartsTheLandingCurves) {
  Build();
  EveryStance([&](FeelState& s) {
    s.landingCurves = ACurves{};
    s.landingCurves.rotationCurves[0] = AnimationCurve::Linear(0, 6, 0.5f, 0);
  });
  auto* land = Add<LandMotion>();
  StepSeconds(1);
  EXPECT_FLOAT_EQ(land->TargetRotation().x, 0) << "long after the last landing: the curve's end";
  for (int jump = 0; jump < 2; ++jump) {
    SCOPED_TRACE(jump);
    movement->Jump();
    Step(2);
    ASSERT_FALSE(movement->IsGrounded());
    while (!movement->IsGrounded()) Step(1);
    const float landed = Time::time();
    EXPECT_FLOAT_EQ(land->landingTime, landed);
    EXPECT_FLOAT_EQ(land->TargetRotation().x, 6) << "time 0 of the curve on the landing frame";
    Step(12);
    EXPECT_NEAR(land->TargetRotation().x, 6 - 12 * (6 / 0.5f) * kDt, 1e-3f);
    StepSeconds(0.3f);  // before the curve ends: the next landing cuts it short
  }
}

// The applier adds its motions by their alpha onto its rest pose.
TEST_F(MotionTest, TheApplierSumsItsMotionsByAlphaOnItsRestPose) {
  Build();
  bool lowered = true;
  ch->lowerWeapon = &lowered;
  RifleData().lowerData = LowerData{SpringSettings{30, 400, 1, 1}, Vec3(0, -0.1f, 0), Vec3(10, 0, 0)};
  auto* a = Add<LoweredMotion>();
  auto* b = Add<LoweredMotion>();
  b->alpha = 0.5f;
  holder->transform().SetLocalPosition(Vec3(1, 2, 3));
  detail::SceneAccess::Awaken(*scene);
  StepSeconds(1.5f);
  (void)a;
  EXPECT_NEAR(glm::length(holder->transform().localPosition() - Vec3(1, 2 - 0.15f, 3)), 0, 1e-3f);
  EXPECT_NEAR(glm::length(applier->eulerAngles() - Vec3(15, 0, 0)), 0, 1e-2f);
}

}  // namespace
}  // namespace gh::test
