#pragma once
// A zombie's body for the eye: low-poly parts generated in code (tapered limbs, hands, a skull
// with a jaw, torn clothes), dressed onto the ragdoll skeleton, and the component that shows
// what happens to it: the swipe restarted on each blow, a flinch and blood on a hit, the jaw,
// the corpse sinking. None of it feeds back into what the zombie decides, and it draws nothing
// from the game's random source.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "enemies/ZombieLook.h"
#include "platform/core/Object.h"

namespace gh {

class Animator;
class Enemy;
class EnemyRagdollController;
class Material;
class Mesh;
class ParticleSystem;
class Rigidbody;
class Scene;

// One bone of the skeleton: where it sits under its parent, its direction and length (the
// capsule lies along it), its capsule's radius and its mass. Parents come before children.
struct ZombieBoneSpec {
  const char* name;
  const char* parent;  // "" for the first
  Vec3 local;
  Vec3 along;
  float radius;
  float mass;
};
inline constexpr int kZombieBoneCount = 11;
const std::array<ZombieBoneSpec, kZombieBoneCount>& ZombieBones();

// What one zombie wears and how it stands, chosen from its name (the same name, the same zombie).
struct ZombieChoice {
  int skin = 0, shirt = 0, trousers = 0;
  int build = 1;  // 0 thin .. kBuilds-1 heavy
  int cut = 0;    // 0 whole clothes .. kCuts-1 torn the most
  float height = 1;
  float hunch = 0, headTilt = 0, armDroop = 0;  // degrees
  bool droopLeft = false;
};

// Meshes and materials shared by every zombie of one look: a part per bone, build and cut, and
// a material per tint, so that the renderer draws zombies of the same make as one instanced run.
class ZombieWardrobe {
 public:
  static constexpr int kBuilds = 3;
  static constexpr int kCuts = 3;
  enum class Slot : uint8_t { Skin, Shirt, Trousers, Mouth, Wound, Shoe, Eye };
  static constexpr int kSlotCount = 7;
  struct Part {
    std::shared_ptr<Mesh> mesh;
    std::vector<Slot> slots;  // the material slot of each sub-mesh
  };

  explicit ZombieWardrobe(ZombieLook look = {});
  // Built once, with the default look.
  static std::shared_ptr<const ZombieWardrobe> Default();

  const ZombieLook& look() const { return look_; }
  const Part& BonePart(int bone, int build, int cut) const;
  const Part& JawPart(int build) const;
  ZombieChoice Choose(std::string_view name) const;
  std::vector<std::shared_ptr<Material>> MaterialsFor(const Part& part, const ZombieChoice& c) const;

 private:
  ZombieLook look_;
  std::vector<Part> parts_;  // [bone][build][cut]
  std::vector<Part> jaws_;   // [build]
  std::vector<std::shared_ptr<Material>> skin_, shirt_, trousers_;
  std::shared_ptr<Material> mouth_, wound_, shoe_, eye_;
};

// Shows a zombie's blows, hits and death. On the zombie's root next to Enemy.
class ZombieBody : public Component {
 public:
  Enemy* enemy = nullptr;
  EnemyRagdollController* ragdoll = nullptr;
  Animator* anim = nullptr;
  Transform* model = nullptr;  // sinks with the corpse; the pose restore puts it back at 0
  Transform* hips = nullptr;
  Transform* spine = nullptr;
  Transform* head = nullptr;
  Transform* jaw = nullptr;
  ParticleSystem* blood = nullptr;
  std::shared_ptr<const ZombieWardrobe> wardrobe;
  ZombieChoice choice;

  // Hooks of Enemy.
  // A blow to the player: the swipe clip restarts so that its strike lands on this frame.
  void OnBlow();
  // A hit on bone `rb` (may be none) along `dir`: blood, a splash on the ground, a flinch.
  void OnHit(Rigidbody* rb, Vec3 dir, bool lethal);

  bool sinking() const { return sinking_; }
  float flinchWeight() const;  // 1 at the hit, back to 0 as it settles

  void OnEnable() override;
  void OnUpdate() override;
  void OnLateUpdate() override;

 private:
  float flinchAge_ = 1e9f;
  Vec3 flinchAxis_{1, 0, 0};  // in the zombie's own space
  bool sinking_ = false;
  float sinkSpeed_ = 0;
};

// Dresses a built skeleton: bones[i] is the object of ZombieBones()[i], under `model`. Adds the
// jaw and the ZombieBody (not yet wired to the Enemy). Sets the zombie's height, build and
// posture from its name.
ZombieBody* DressZombie(Scene& scene, SceneObject* root, SceneObject* model,
                        const std::array<SceneObject*, kZombieBoneCount>& bones,
                        std::shared_ptr<const ZombieWardrobe> wardrobe, int layer);

// A pooled blood emitter, a new child of `root`, for the body's hits.
void AddBloodEmitter(Scene& scene, SceneObject* root, ZombieBody* body);

// Triangles drawn for one zombie: every mesh below `root`.
int CountTriangles(SceneObject* root);

}  // namespace gh
