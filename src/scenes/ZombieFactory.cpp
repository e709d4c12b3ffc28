#include "scenes/ZombieFactory.h"

#include <array>
#include <cmath>

#include "enemies/Enemy.h"
#include "enemies/EnemyRagdollController.h"
#include "enemies/StateRandomizer.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/SkinnedMeshRenderer.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

namespace gh {
namespace {

// Opens the jaw as far as the mouth blend shape says.
class MouthDriver : public Component {
 public:
  Enemy* enemy = nullptr;
  Transform* jaw = nullptr;
  void OnLateUpdate() override {
    if (!enemy || !enemy->SMR || !jaw) return;
    jaw->SetLocalRotation(Q::Euler(enemy->SMR->GetBlendShapeWeight(0) * 0.3f, 0, 0));
  }
};

struct BoneSpec {
  const char* name;
  const char* parent;
  Vec3 local;      // position under the parent
  Vec3 along;      // bone direction and length, in its own space (the capsule lies along it)
  float radius;
  float mass;
};

// Hips first: every parent comes before its children.
const std::array<BoneSpec, 11> kBones = {{
    {"Hips", "", {0, 1.0f, 0}, {0, 0.22f, 0}, 0.15f, 10},
    {"Spine", "Hips", {0, 0.2f, 0}, {0, 0.36f, 0}, 0.17f, 10},
    {"head", "Spine", {0, 0.46f, 0}, {0, 0.22f, 0}, 0.13f, 4},
    {"UpperArm.L", "Spine", {-0.24f, 0.36f, 0}, {0, -0.3f, 0}, 0.065f, 2},
    {"LowerArm.L", "UpperArm.L", {0, -0.3f, 0}, {0, -0.3f, 0}, 0.055f, 1.5f},
    {"UpperArm.R", "Spine", {0.24f, 0.36f, 0}, {0, -0.3f, 0}, 0.065f, 2},
    {"LowerArm.R", "UpperArm.R", {0, -0.3f, 0}, {0, -0.3f, 0}, 0.055f, 1.5f},
    {"UpperLeg.L", "Hips", {-0.11f, -0.02f, 0}, {0, -0.46f, 0}, 0.085f, 5},
    {"LowerLeg.L", "UpperLeg.L", {0, -0.46f, 0}, {0, -0.46f, 0}, 0.07f, 3},
    {"UpperLeg.R", "Hips", {0.11f, -0.02f, 0}, {0, -0.46f, 0}, 0.085f, 5},
    {"LowerLeg.R", "UpperLeg.R", {0, -0.46f, 0}, {0, -0.46f, 0}, 0.07f, 3},
}};

struct VariantLook {
  Color skin, shirt, trousers;
};
const std::array<VariantLook, 3> kLooks = {{
    {{0.47f, 0.62f, 0.42f, 1}, {0.55f, 0.18f, 0.16f, 1}, {0.22f, 0.25f, 0.35f, 1}},
    {{0.55f, 0.60f, 0.48f, 1}, {0.30f, 0.42f, 0.52f, 1}, {0.30f, 0.26f, 0.20f, 1}},
    {{0.42f, 0.52f, 0.40f, 1}, {0.62f, 0.58f, 0.45f, 1}, {0.16f, 0.16f, 0.18f, 1}},
}};

Color BoneColor(const std::string& bone, const VariantLook& look) {
  if (bone == "head" || bone.rfind("LowerArm", 0) == 0) return look.skin;
  if (bone == "Spine" || bone.rfind("UpperArm", 0) == 0) return look.shirt;
  return look.trousers;
}

AnimationCurve Wave(float length, float amplitude, float phase, float bias = 0) {
  // Eight keys of a sine over one loop, with matching tangents so the loop is smooth.
  AnimationCurve c;
  const int n = 8;
  for (int i = 0; i <= n; ++i) {
    float t = length * static_cast<float>(i) / n;
    float a = 2 * kPi * static_cast<float>(i) / n + phase;
    float slope = amplitude * std::cos(a) * 2 * kPi / length;
    c.AddKey({t, bias + amplitude * std::sin(a), slope, slope});
  }
  return c;
}

std::shared_ptr<AnimationClip> Gait(const std::string& name, float length, float stride, float arms, float lean) {
  auto clip = std::make_shared<AnimationClip>(name, length);
  clip->AddRotation("UpperLeg.L", Wave(length, stride, 0), {}, {});
  clip->AddRotation("UpperLeg.R", Wave(length, stride, kPi), {}, {});
  clip->AddRotation("LowerLeg.L", Wave(length, stride * 0.6f, kPi / 2, stride * 0.6f), {}, {});
  clip->AddRotation("LowerLeg.R", Wave(length, stride * 0.6f, 3 * kPi / 2, stride * 0.6f), {}, {});
  // Zombies reach forward with both arms.
  clip->AddRotation("UpperArm.L", Wave(length, arms, kPi, -75), {}, {});
  clip->AddRotation("UpperArm.R", Wave(length, arms, 0, -75), {}, {});
  clip->AddRotation("Spine", Wave(length, 3, 0, lean), Wave(length, 6, kPi / 2), {});
  clip->AddRotation("head", {}, {}, Wave(length, 8, kPi / 3));
  return clip;
}

}  // namespace

std::shared_ptr<AnimatorController> MakeZombieController() {
  using P = AnimatorControllerParameterType;
  using C = AnimatorConditionMode;
  auto ctl = std::make_shared<AnimatorController>("Zombie");
  ctl->AddParameter("MoveType", P::Int);
  ctl->AddParameter("State", P::Int);
  ctl->AddParameter("TriggerState", P::Trigger);
  ctl->AddParameter("TriggerCrouch", P::Trigger);
  ctl->AddParameter("isAttacking", P::Bool);
  ctl->AddParameter("Blend", P::Float);
  ctl->AddParameter("IdleRandom", P::Int);

  auto idle = std::make_shared<AnimationClip>("Idle", 2.4f);
  idle->AddRotation("Spine", Wave(2.4f, 4, 0, 12), Wave(2.4f, 5, 1), {});
  idle->AddRotation("head", Wave(2.4f, 6, 2, -10), {}, Wave(2.4f, 10, 0));
  idle->AddRotation("UpperArm.L", Wave(2.4f, 6, 0, -20), {}, Wave(2.4f, 4, 1, -8));
  idle->AddRotation("UpperArm.R", Wave(2.4f, 6, 1, -25), {}, Wave(2.4f, 4, 0, 8));
  auto walk = Gait("Walk", 1.3f, 25, 12, 14);
  auto run = Gait("Run", 0.7f, 42, 25, 24);
  auto crouch = std::make_shared<AnimationClip>("Crouch", 1.2f);
  crouch->AddRotation("Spine", Wave(1.2f, 4, 0, 55), {}, {});
  crouch->AddRotation("head", Wave(1.2f, 4, 1, -35), {}, {});
  crouch->AddRotation("UpperLeg.L", Wave(1.2f, 18, 0, -50), {}, {});
  crouch->AddRotation("UpperLeg.R", Wave(1.2f, 18, kPi, -50), {}, {});
  crouch->AddRotation("LowerLeg.L", Wave(1.2f, 10, 0, 70), {}, {});
  crouch->AddRotation("LowerLeg.R", Wave(1.2f, 10, kPi, 70), {}, {});
  crouch->AddOffset("Hips", {}, AnimationCurve::Constant(0, 1.2f, -0.35f), {});
  auto attack = std::make_shared<AnimationClip>("Attack", 1.0f);
  attack->AddRotation("UpperArm.L", Wave(1.0f, 55, 0, -100), {}, {});
  attack->AddRotation("UpperArm.R", Wave(1.0f, 55, kPi, -100), {}, {});
  attack->AddRotation("LowerArm.L", Wave(1.0f, 25, 0, -30), {}, {});
  attack->AddRotation("LowerArm.R", Wave(1.0f, 25, kPi, -30), {}, {});

  AnimatorControllerLayer& base = ctl->AddLayer("Base Layer");
  base.ikPass = true;
  base.AddBehaviour(std::make_shared<StateRandomizer>());
  // A zombie enters each wave in this state, voice silent: the loud scream announces it (its
  // chase growls wait for the scream to end).
  base.AddState("Idle", idle).AddEvent(0, "PlayScreamLoud").loop = true;
  base.AddState("Walk", walk).loop = true;
  base.AddState("Run", run).loop = true;
  AnimatorState& cr = base.AddState("Crouch", crouch);
  cr.loop = true;
  base.defaultState = "Idle";
  base.AddAnyStateTransition("Idle").When(C::If, "TriggerState").When(C::Equals, "State", 0).Duration(0.25f);
  base.AddAnyStateTransition("Walk")
      .When(C::If, "TriggerState").When(C::Equals, "State", 1).When(C::Equals, "MoveType", 0).Duration(0.25f);
  base.AddAnyStateTransition("Run")
      .When(C::If, "TriggerState").When(C::Equals, "State", 1).When(C::Equals, "MoveType", 1).Duration(0.25f);
  base.AddAnyStateTransition("Crouch").When(C::If, "TriggerCrouch").Duration(0.2f);

  AnimatorControllerLayer& att = ctl->AddLayer("Attack", 0.0f);
  att.AddState("Attack", attack).loop = true;
  att.defaultState = "Attack";
  ctl->Resolve();
  return ctl;
}

Enemy* BuildZombie(Scene& scene, const std::string& name, int variant, float scale, const ZombieLayers& layers,
                   const std::shared_ptr<AnimatorController>& controller) {
  const VariantLook& look = kLooks[static_cast<std::size_t>(variant) % kLooks.size()];
  SceneObject* root = scene.CreateObject(name);
  root->tag = "Blood";
  root->layer = layers.enemy;
  root->transform().SetLocalScale(Vec3(scale));

  // Child 0: the model with its rest pose store and the skeleton.
  SceneObject* model = scene.CreateObject("Model", root);
  model->AddComponent<RestoreTransforms>();
  std::array<SceneObject*, kBones.size()> bones{};
  std::array<Rigidbody*, kBones.size()> bodies{};
  Transform* jaw = nullptr;
  for (std::size_t i = 0; i < kBones.size(); ++i) {
    const BoneSpec& b = kBones[i];
    SceneObject* parent = model;
    for (std::size_t j = 0; j < i; ++j)
      if (std::string(kBones[j].name) == b.parent) parent = bones[j];
    SceneObject* bone = scene.CreateObject(b.name, parent);
    bone->tag = "Blood";
    bone->layer = layers.enemy;
    bone->transform().SetLocalPosition(b.local);
    bones[i] = bone;

    const float len = glm::length(b.along);
    auto* col = bone->AddComponent<CapsuleCollider>();
    col->SetDirection(1);
    col->SetRadius(b.radius);
    col->SetHeight(std::max(len, 2 * b.radius));
    col->SetCenter(b.along * 0.5f);
    auto* rb = bone->AddComponent<Rigidbody>();
    rb->SetMass(b.mass);
    rb->SetKinematic(true);
    bodies[i] = rb;

    SceneObject* mesh = scene.CreateObject("Mesh", bone);
    mesh->layer = layers.enemy;
    mesh->transform().SetLocalPosition(b.along * 0.5f);
    const bool isHead = std::string(b.name) == "head";
    mesh->transform().SetLocalScale(isHead ? Vec3(b.radius * 2.1f) : Vec3(b.radius * 2, len * 0.5f + b.radius, b.radius * 2));
    mesh->AddComponent<MeshRenderer>(isHead ? PrimitiveType::Sphere : PrimitiveType::Capsule, BoneColor(b.name, look));
    if (isHead) {
      // Eyes and a jaw, so a zombie reads as one from across the arena.
      for (float side : {-1.0f, 1.0f}) {
        SceneObject* eye = scene.CreateObject("Eye", bone);
        eye->transform().SetLocalPosition(Vec3(side * 0.05f, 0.14f, 0.11f));
        eye->transform().SetLocalScale(Vec3(0.035f));
        auto* er = eye->AddComponent<MeshRenderer>(PrimitiveType::Sphere, Color(1.0f, 0.85f, 0.2f, 1));
        er->material().emission = true;
        er->material().emissionColor = Color(0.9f, 0.6f, 0.1f, 1);
      }
      SceneObject* jawObj = scene.CreateObject("Jaw", bone);
      jawObj->transform().SetLocalPosition(Vec3(0, 0.05f, 0.06f));
      SceneObject* jawMesh = scene.CreateObject("JawMesh", jawObj);
      jawMesh->transform().SetLocalPosition(Vec3(0, -0.02f, 0.03f));
      jawMesh->transform().SetLocalScale(Vec3(0.16f, 0.05f, 0.12f));
      jawMesh->AddComponent<MeshRenderer>(PrimitiveType::Box, look.skin * 0.8f);
      jaw = &jawObj->transform();
    }
  }
  // Joints: cone-twist at the hips, spine, shoulders and head; hinges at knees and elbows.
  for (std::size_t i = 1; i < kBones.size(); ++i) {
    const BoneSpec& b = kBones[i];
    Rigidbody* parentBody = nullptr;
    for (std::size_t j = 0; j < i; ++j)
      if (std::string(kBones[j].name) == b.parent) parentBody = bodies[j];
    const std::string n = b.name;
    if (n.rfind("Lower", 0) == 0) {
      auto* h = bones[i]->AddComponent<HingeJoint>();
      h->SetConnectedBody(parentBody);
      h->SetAxis(Vec3(1, 0, 0));
      h->SetUseLimits(true);
      h->SetLimits(n.find("Leg") != std::string::npos ? JointLimits{0, 120} : JointLimits{-120, 0});
    } else {
      auto* cj = bones[i]->AddComponent<CharacterJoint>();
      cj->SetConnectedBody(parentBody);
      cj->SetAxis(Vec3(0, 1, 0));
      cj->SetSwingAxis(Vec3(1, 0, 0));
      cj->SetLowTwistLimit({-20});
      cj->SetHighTwistLimit({20});
      cj->SetSwing1Limit({n == "head" || n == "Spine" ? 30.0f : 70.0f});
      cj->SetSwing2Limit({n == "head" || n == "Spine" ? 20.0f : 40.0f});
    }
  }

  // Children 1..3: the body variants; each one's first child carries the mouth blend shape.
  for (int v = 0; v < 3; ++v) {
    SceneObject* var = scene.CreateObject("V" + std::to_string(v + 1), root);
    var->SetActive(v == variant % 3);
    SceneObject* body = scene.CreateObject("Body", var);
    body->AddComponent<SkinnedMeshRenderer>(1);
  }
  // Child 4: the shield, off until a wave's shield roll.
  SceneObject* shield = scene.CreateObject("Shield", root);
  shield->tag = "Metal";
  shield->layer = layers.enemy;
  shield->transform().SetLocalPosition(Vec3(0.1f, 1.1f, 0.45f));
  shield->AddComponent<BoxCollider>()->SetSize(Vec3(0.6f, 0.9f, 0.06f));
  SceneObject* shieldMesh = scene.CreateObject("ShieldMesh", shield);
  shieldMesh->transform().SetLocalScale(Vec3(0.6f, 0.9f, 0.06f));
  shieldMesh->AddComponent<MeshRenderer>(PrimitiveType::Box, Color(0.45f, 0.47f, 0.5f, 1));
  shield->SetActive(false);
  // Child 5: the crouch probe, where a low beam would meet the head.
  SceneObject* probe = scene.CreateObject("CrouchProbe", root);
  probe->transform().SetLocalPosition(Vec3(0, 1.5f, 0.35f));

  auto* anim = root->AddComponent<Animator>();
  anim->SetRuntimeAnimatorController(controller);
  auto* agent = root->AddComponent<NavMeshAgent>();
  agent->height = 1.8f * scale;
  auto* voice = root->AddComponent<AudioSource>();
  voice->SetSpatialBlend(1.0f);
  auto* erc = root->AddComponent<EnemyRagdollController>();
  auto* e = root->AddComponent<Enemy>();
  e->ERC = erc;
  e->Shield = shield;
  e->agent = agent;
  e->Anim = anim;
  e->As = voice;
  e->IsPlayer = layers.player;
  e->crouchOverlapsMask = layers.crouch;
  e->crouchDetectorTransform = &probe->transform();
  e->attackRange = 1.4f;
  e->screamLoud = AudioClips::Get("zombie_scream_loud");
  for (int i = 1; i <= 3; ++i) e->screamQuietClips.push_back(AudioClips::Get("zombie_scream_quiet_" + std::to_string(i)));
  for (int i = 1; i <= 4; ++i) e->angryClips.push_back(AudioClips::Get("zombie_growl_" + std::to_string(i)));
  for (int i = 1; i <= 3; ++i) e->attackingClips.push_back(AudioClips::Get("zombie_grunt_" + std::to_string(i)));
  auto* mouth = root->AddComponent<MouthDriver>();
  mouth->enemy = e;
  mouth->jaw = jaw;
  root->SetActive(false);  // waits for its first wave
  return e;
}

}  // namespace gh
