/*
 * Assembles one complete zombie and returns it switched off. A table of bones drives the build: a
 * first pass creates the bone objects with colliders and rigid bodies, DressZombie then puts the
 * visible body on them, and a second pass joins the rigid bodies into a ragdoll. Variants, shield,
 * crouch probe and blood emitter follow as children of the root, and the Enemy component is wired
 * to the parts last. The order of the root's children is part of the layout, so a new child
 * belongs after the existing ones.
 */
#include "scenes/ZombieFactory.h"

#include <array>
#include <cmath>

#include "enemies/Enemy.h"
#include "enemies/EnemyRagdollController.h"
#include "enemies/ZombieBody.h"
#include "enemies/ZombieAssets.h"
#include "platform/anim/Animator.h"
#include "platform/anim/SkinnedMeshRenderer.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

namespace gh {

Enemy* BuildZombie(Scene& scene, const std::string& name, int variant, float scale, const ZombieLayers& layers,
                   const std::shared_ptr<AnimatorController>& controller,
                   std::shared_ptr<const ZombieWardrobe> wardrobe, const ZombieTable& table) {
  SceneObject* root = scene.CreateObject(name);
  root->tag = "Blood";
  root->layer = layers.enemy;
  root->transform().SetLocalScale(Vec3(scale));

  // Child 0: the model with the skeleton and its rest pose store.
  SceneObject* model = scene.CreateObject("Model", root);
  const auto& kBones = ZombieBones();
  // Both arrays use the same index as the bone table, which lets the joint pass find a bone's
  // object and body again.
  std::array<SceneObject*, kZombieBoneCount> bones{};
  std::array<Rigidbody*, kZombieBoneCount> bodies{};
  for (std::size_t i = 0; i < kBones.size(); ++i) {
    const ZombieBoneSpec& b = kBones[i];
    SceneObject* parent = model;
    // Searches the bones built so far, so the table must list a parent before its children. A bone
    // whose parent name matches none of them hangs directly on the model.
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
    // A capsule can't be shorter than its two round ends. A bone of length 0.1 and radius 0.08
    // therefore gets a height of 0.16.
    col->SetHeight(std::max(len, 2 * b.radius));
    col->SetCenter(b.along * 0.5f);
    auto* rb = bone->AddComponent<Rigidbody>();
    rb->SetMass(b.mass);
    // Kinematic bodies ignore forces and gravity, so the ragdoll doesn't collapse while the zombie
    // is animated.
    rb->SetKinematic(true);
    bodies[i] = rb;
  }
  // The drawn body, with this zombie's height, build and posture (before the joints take the pose).
  ZombieBody* body = DressZombie(scene, root, model, bones, std::move(wardrobe), layers.enemy);
  model->AddComponent<RestoreTransforms>();
  // Joints: cone-twist at the hips, spine, shoulders and head; hinges at knees and elbows.
  for (std::size_t i = 1; i < kBones.size(); ++i) {
    const ZombieBoneSpec& b = kBones[i];
    Rigidbody* parentBody = nullptr;
    for (std::size_t j = 0; j < i; ++j)
      if (std::string(kBones[j].name) == b.parent) parentBody = bodies[j];
    const std::string n = b.name;
    // True when the name begins with "Lower", so the choice of joint depends on the spelling in
    // the bone table. Renaming a bone there can change its joint.
    if (n.rfind("Lower", 0) == 0) {
      auto* h = bones[i]->AddComponent<HingeJoint>();
      h->SetConnectedBody(parentBody);
      h->SetAxis(Vec3(1, 0, 0));
      h->SetUseLimits(true);
      // Knees and elbows bend opposite ways about the same x axis: a lower leg from 0 to 120
      // degrees, a lower arm from -120 to 0.
      h->SetLimits(n.find("Leg") != std::string::npos ? JointLimits{0, 120} : JointLimits{-120, 0});
    } else {
      auto* cj = bones[i]->AddComponent<CharacterJoint>();
      cj->SetConnectedBody(parentBody);
      cj->SetAxis(Vec3(0, 1, 0));
      cj->SetSwingAxis(Vec3(1, 0, 0));
      cj->SetLowTwistLimit({-20});
      cj->SetHighTwistLimit({20});
      // The head and spine swing less than the limbs and the other bones, 30 and 20 degrees
      // against 70 and 40. The comparison is case-sensitive.
      cj->SetSwing1Limit({n == "head" || n == "Spine" ? 30.0f : 70.0f});
      cj->SetSwing2Limit({n == "head" || n == "Spine" ? 20.0f : 40.0f});
    }
  }

  // Children 1..3: the body variants; each one's first child carries the mouth blend shape.
  for (int v = 0; v < 3; ++v) {
    SceneObject* var = scene.CreateObject("V" + std::to_string(v + 1), root);
    // Wraps larger numbers: variant 4 shows index 1, the object V2. A negative variant can match
    // no index, as % keeps the sign, so pass 0 or more.
    var->SetActive(v == variant % 3);
    SceneObject* skin = scene.CreateObject("Body", var);
    skin->AddComponent<SkinnedMeshRenderer>(1);
  }
  // Child 4: the shield, off until a wave's shield roll.
  SceneObject* shield = scene.CreateObject("Shield", root);
  shield->tag = "Metal";
  shield->layer = layers.enemy;
  shield->transform().SetLocalPosition(Vec3(0.1f, 1.1f, 0.45f));
  // The size is set on the collider and the mesh is scaled on a child, so the shield object keeps
  // a scale of 1 and the box isn't shrunk twice. Change both sizes together.
  shield->AddComponent<BoxCollider>()->SetSize(Vec3(0.6f, 0.9f, 0.06f));
  SceneObject* shieldMesh = scene.CreateObject("ShieldMesh", shield);
  shieldMesh->transform().SetLocalScale(Vec3(0.6f, 0.9f, 0.06f));
  shieldMesh->AddComponent<MeshRenderer>(PrimitiveType::Box, Color(0.45f, 0.47f, 0.5f, 1));
  shield->SetActive(false);
  // Child 5: the crouch probe, where a low beam would meet the head.
  SceneObject* probe = scene.CreateObject("CrouchProbe", root);
  probe->transform().SetLocalPosition(Vec3(0, 1.5f, 0.35f));
  // Child 6: the blood emitter.
  AddBloodEmitter(scene, root, body);

  auto* anim = root->AddComponent<Animator>();
  anim->SetRuntimeAnimatorController(controller);
  auto* agent = root->AddComponent<NavMeshAgent>();
  // The agent's height is multiplied by hand, whereas the child offsets above grow with the root's
  // scale. A scale of 1.2 gives 2.16.
  agent->SetHeight(1.8f * scale);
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
  e->attackRange = table.fields.attackRange;
  e->pathUpdateFrequency = table.fields.pathUpdateFrequency;
  e->maxDestinationValue = table.fields.maxDestinationValue;
  e->SlowTime = table.fields.SlowTime;
  e->tuning = table.tuning;
  // Runs before the clips are looked up by name below.
  RegisterZombieAssets();
  e->screamLoud = AudioClips::Get("zombie_scream_loud");
  for (int i = 1; i <= 3; ++i) e->screamQuietClips.push_back(AudioClips::Get("zombie_scream_quiet_" + std::to_string(i)));
  for (int i = 1; i <= 4; ++i) e->angryClips.push_back(AudioClips::Get("zombie_growl_" + std::to_string(i)));
  for (int i = 1; i <= 3; ++i) e->attackingClips.push_back(AudioClips::Get("zombie_grunt_" + std::to_string(i)));
  e->agentRadius = layers.agentRadius;
  e->body = body;
  // The body was made before the Enemy existed, so its links back can't be set until here.
  body->enemy = e;
  body->ragdoll = erc;
  body->anim = anim;
  root->SetActive(false);  // waits for its first wave
  return e;
}

}  // namespace gh
