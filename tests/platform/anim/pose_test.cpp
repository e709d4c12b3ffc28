// Poses: clips move named bones, cross-fades and layers blend them, the look-at pass turns the
// head, and skinned meshes keep blend shape values.
#include <memory>

#include "AnimTestScene.h"
#include "platform/anim/SkinnedMeshRenderer.h"
#include "platform/core/Tween.h"

namespace gh::test {
namespace {

using PT = AnimatorControllerParameterType;

// The result carries no sign, so the walk's -10 degree arm in the layer test reads as 10.
float AngleBetween(Quat a, Quat b) { return Q::Angle(a, b); }

// Zombie > Hips > (LeftLeg, Spine > (RightArm, Neck > head)).
class PoseTest : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    root = scene->CreateObject("Zombie");
    hips = scene->CreateObject("Hips", root);
    hips->transform().SetLocalPosition({0, 1, 0});
    leg = scene->CreateObject("LeftLeg", hips);
    // The leg rests at a turn about Y, not at identity. A clip rotation that replaced the rest
    // pose, instead of being applied on top of it, would therefore show up in the checks.
    leg->transform().SetLocalRotation(Q::Euler(0, 10, 0));
    spine = scene->CreateObject("Spine", hips);
    arm = scene->CreateObject("RightArm", spine);
    arm->transform().SetLocalPosition({0.3f, 0.4f, 0});
    neck = scene->CreateObject("Neck", spine);
    neck->transform().SetLocalPosition({0, 0.5f, 0});
    head = scene->CreateObject("head", neck);
    head->transform().SetLocalPosition({0, 0.1f, 0});
    // Read before any animator exists. Taken later, it could already hold a clip's rotation and
    // every leg check would compare against the wrong pose.
    legRest = leg->transform().localRotation();
  }
  Animator* Animate(const std::shared_ptr<AnimatorController>& c) {
    Animator* a = root->AddComponent<Animator>();
    a->SetRuntimeAnimatorController(c);
    return a;
  }
  // A clip holding one bone at a fixed angle about X, written by a pose function.
  static std::shared_ptr<AnimationClip> Hold(const char* name, const char* bone, float degrees) {
    auto c = Clip(name, 1.0f);
    c->AddBone(bone);
    // The time argument is ignored, so the angle is the same wherever playback stands. The single
    // AddBone call above makes index 0 the named bone.
    c->SetPoseFunction([degrees](float, BonePose* out) { out[0].rotation = Q::Euler(degrees, 0, 0); });
    return c;
  }
  // Measured from the rest pose: legRest * X(60) against legRest gives 60, whatever the rest turn
  // is. The arm rests at identity, so ArmAngle can compare with that directly.
  float LegAngle() const { return AngleBetween(leg->transform().localRotation(), legRest); }
  float ArmAngle() const { return AngleBetween(arm->transform().localRotation(), kIdentity); }

  SceneObject *root, *hips, *leg, *spine, *arm, *neck, *head;
  Quat legRest;
};

TEST_F(PoseTest, KeyframedClipMovesItsBonesOnTopOfTheRestPose) {
  auto walk = Clip("walk", 1.0f);
  walk->AddRotation("LeftLeg", AnimationCurve::Linear(0, 0, 1, 90), {}, {});
  // One bone is named by its bare name and the other by a path from the animator's object; both
  // forms must find their transform, and GetBone below must accept the same strings.
  walk->AddOffset("Hips/Spine/RightArm", {}, AnimationCurve::Linear(0, 0, 1, -0.2f), {});
  auto c = std::make_shared<AnimatorController>();
  c->AddLayer("Base Layer").AddState("Walk", walk).loop = true;
  Animator* a = Animate(c);
  Quat spineBefore = spine->transform().localRotation();
  StepSeconds(0.25f);
  // The expected pose comes from the time the animator reports, not from 0.25, so frame rounding
  // cannot fail the test. At t = 0.25 the leg turns 22.5 degrees and the arm's y is 0.4 - 0.05 =
  // 0.35.
  float t = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
  // The order matters: rest first, then the clip's turn. Swapped, the X turn would happen in the
  // parent's axes and give another rotation, because the rest turns about Y.
  Quat expected = legRest * Q::Euler(90 * t, 0, 0);
  EXPECT_LT(AngleBetween(leg->transform().localRotation(), expected), 0.5f);
  EXPECT_NEAR(arm->transform().localPosition().y, 0.4f - 0.2f * t, 1e-4f);
  EXPECT_EQ(spine->transform().localRotation(), spineBefore) << "bones no clip names are left alone";
  EXPECT_EQ(a->GetBone("LeftLeg"), &leg->transform());
  EXPECT_EQ(a->GetBone("Hips/Spine/RightArm"), &arm->transform());
  // Looping wraps the clip time.
  StepSeconds(1.0f);
  // Normalized time keeps counting through loops, so about 1.25 s into a one-second clip it reads
  // about 1.25. Subtracting 1 gives the place in the clip, which holds only during the second
  // loop.
  float t2 = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
  EXPECT_LT(AngleBetween(leg->transform().localRotation(), legRest * Q::Euler(90 * (t2 - 1), 0, 0)), 0.5f);
}

TEST_F(PoseTest, CrossFadeBlendsTheTwoPoses) {
  auto c = std::make_shared<AnimatorController>();
  auto& base = c->AddLayer("Base Layer");
  base.AddState("Stand", Hold("stand", "LeftLeg", 0)).loop = true;
  base.AddState("Crouch", Hold("crouch", "LeftLeg", 60)).loop = true;
  Animator* a = Animate(c);
  Step();
  EXPECT_LT(LegAngle(), 0.1f);
  a->CrossFadeInFixedTime("Crouch", 0.5f, 0);
  StepSeconds(0.25f);
  // Half of the 0.5 s fade gives 0.5 * 60 = 30 degrees. One frame of 1/60 s moves the blend by 2
  // degrees, which the tolerance has to cover.
  EXPECT_NEAR(LegAngle(), 30.0f, 2.5f) << "halfway through the fade";
  StepSeconds(0.3f);
  EXPECT_NEAR(LegAngle(), 60.0f, 0.1f);
}

TEST_F(PoseTest, LayersBlendOverTheLayersBelowByTheirWeight) {
  auto c = std::make_shared<AnimatorController>();
  auto walk = Clip("walk", 1.0f);
  // AddBone returns the index of the bone's slot in the pose array, and the pose function must
  // write through those indices.
  int legBone = walk->AddBone("LeftLeg");
  int armBone = walk->AddBone("RightArm");
  walk->SetPoseFunction([legBone, armBone](float, BonePose* out) {
    out[legBone].rotation = Q::Euler(20, 0, 0);
    out[armBone].rotation = Q::Euler(-10, 0, 0);
  });
  c->AddLayer("Base Layer").AddState("Walk", walk).loop = true;
  c->AddLayer("Layer Attack", 0).AddState("Attack", Hold("attack", "RightArm", 80)).loop = true;
  Animator* a = Animate(c);
  struct Case {
    float weight, arm;
  };
  // The blend runs from the walk's -10 to the attack's 80: at weight 0.5 that is -10 + 0.5 * 90 =
  // 35. At weight 0 the arm is at -10, listed as 10 because the measured angle has no sign.
  for (Case k : {Case{0, 10}, Case{0.5f, 35}, Case{1, 80}}) {
    a->SetLayerWeight(1, k.weight);
    Step();
    EXPECT_NEAR(ArmAngle(), k.arm, 0.2f) << "weight " << k.weight;
    EXPECT_NEAR(LegAngle(), 20.0f, 0.1f) << "the attack layer leaves the legs to the walk";
  }
}

TEST_F(PoseTest, ControllerSwapReturnsUnusedBonesToTheirRestPose) {
  auto bent = std::make_shared<AnimatorController>();
  bent->AddLayer("Base Layer").AddState("Bent", Hold("bent", "LeftLeg", 45)).loop = true;
  auto armOnly = std::make_shared<AnimatorController>();
  armOnly->AddLayer("Base Layer").AddState("Wave", Hold("wave", "RightArm", 30)).loop = true;
  Animator* a = Animate(bent);
  StepSeconds(0.2f);
  EXPECT_NEAR(LegAngle(), 45.0f, 0.1f);
  // The order is armOnly, bent, armOnly, so the leg is bent at 45 degrees when the last swap
  // happens. If the rest pose were captured again at a swap, the leg would keep that bend.
  for (int swap = 0; swap < 3; ++swap) {
    a->SetRuntimeAnimatorController(swap % 2 ? bent : armOnly);
    StepSeconds(0.2f);
  }
  EXPECT_LT(LegAngle(), 0.01f) << "not drifting from the pose held at the swap";
  EXPECT_NEAR(ArmAngle(), 30.0f, 0.1f);
}

// Aims the head from the look-at pass, as the zombie does.
class HeadLook : public Component, public AnimatorIKReceiver {
 public:
  float weight = 1, clamp = 0;
  Vec3 target{0};
  int calls = 0;
  void OnAnimatorIK(int) override {
    ++calls;
    auto* a = GetComponent<Animator>();
    a->SetLookAtWeight(weight, 0, 1, 0, clamp);
    a->SetLookAtPosition(target);
  }
};

struct LookCase {
  const char* name;
  float weight, clamp;
  Vec3 target;
  // Measured from the world's forward axis, which is where the head faces at rest, since none of
  // its parents is rotated.
  float degreesTurned;
};

class LookAt : public PoseTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(LookAt, TurnsTheHeadBoneTowardTheTargetByWeightWithinTheClamp) {
  const LookCase& k = GetParam();
  auto c = std::make_shared<AnimatorController>();
  auto& base = c->AddLayer("Base Layer");
  base.ikPass = true;
  base.AddState("Idle", Hold("idle", "LeftLeg", 0)).loop = true;
  Animator* a = Animate(c);
  auto* look = root->AddComponent<HeadLook>();
  look->weight = k.weight;
  look->clamp = k.clamp;
  // Offset from the head's own position, so the direction to look in is exactly the case's vector,
  // whatever the height of the rig.
  look->target = head->transform().position() + k.target;
  Step(5);  // the head starts from its pose every pass: no creeping
  EXPECT_EQ(look->calls, 5);
  EXPECT_NEAR(V3::Angle(head->transform().forward(), kForward), k.degreesTurned, 0.5f);
  // Only a full, unclamped look ends facing the target; the other cases stop short of it, so for
  // them just the angle is checked.
  if (k.weight == 1 && k.clamp == 0) {
    EXPECT_LT(V3::Angle(head->transform().forward(), glm::normalize(k.target)), 0.5f);
  }
  (void)a;
}

// A target straight to the side is 90 degrees away, so half weight gives 45. The clamped target
// lies almost 180 degrees behind, and clamp 0.5 stops the head at 90. Its small x offset gives the
// turn a definite side, which an exactly opposite direction would lack.
INSTANTIATE_TEST_SUITE_P(Cases, LookAt,
                         ::testing::Values(LookCase{"full", 1, 0, {5, 0, 0}, 90},
                                           LookCase{"half_weight", 0.5f, 0, {5, 0, 0}, 45},
                                           LookCase{"clamped_behind", 1, 0.5f, {0.01f, 0, -5}, 90},
                                           LookCase{"off", 0, 0, {5, 0, 0}, 0}),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

TEST_F(PoseTest, LayersWithoutIkPassDoNotCallTheLookReceivers) {
  auto c = std::make_shared<AnimatorController>();
  c->AddLayer("Base Layer").AddState("Idle");
  Animate(c);
  auto* look = root->AddComponent<HeadLook>();
  // Level with the head (1 + 0.5 + 0.1 = 1.6) and to its side, so a look pass that did run would
  // turn the head by 90 degrees and be noticed.
  look->target = {5, 1.6f, 0};
  Quat before = head->transform().rotation();
  Step(3);
  EXPECT_EQ(look->calls, 0);
  EXPECT_EQ(head->transform().rotation(), before);
}

TEST_F(AnimTest, SkinnedMeshKeepsBlendShapeValuesPerIndex) {
  SceneObject* body = scene->CreateObject("V5");
  auto* smr = body->AddComponent<SkinnedMeshRenderer>(2);
  EXPECT_EQ(smr->blendShapeCount(), 2);
  // A mouth opened by a tween, as the zombie's voice does.
  scene->tweens().Float(0, 100, 0.4f, [smr](float v) { smr->SetBlendShapeWeight(0, v); }).SetEase(Ease::Linear);
  StepSeconds(0.2f);
  EXPECT_NEAR(smr->GetBlendShapeWeight(0), 50.0f, 5.0f);
  // By now 0.5 s have passed, more than the tween's 0.4 s, so the value must have landed exactly
  // on 100.
  StepSeconds(0.3f);
  EXPECT_FLOAT_EQ(smr->GetBlendShapeWeight(0), 100.0f);
  EXPECT_FLOAT_EQ(smr->GetBlendShapeWeight(1), 0.0f);
  // Only indices 0 and 1 exist here. Writes outside them are dropped and reads outside them give
  // 0.
  smr->SetBlendShapeWeight(5, 3);
  smr->SetBlendShapeWeight(-1, 3);
  EXPECT_EQ(smr->GetBlendShapeWeight(5), 0.0f);
  // Growing the count keeps the values already set, and the new index starts at 0.
  smr->SetBlendShapeCount(3);
  EXPECT_FLOAT_EQ(smr->GetBlendShapeWeight(0), 100.0f);
  EXPECT_EQ(smr->GetBlendShapeWeight(2), 0.0f);
}

}  // namespace
}  // namespace gh::test
