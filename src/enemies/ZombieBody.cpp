/*
 * Builds low-polygon zombie parts for each bone, build and cut, shares them through a wardrobe,
 * and animates a dressed zombie's reactions. DressZombie derives a ZombieChoice from the root's
 * name, hangs the matching parts on the bones, bends the rest pose and adds the ZombieBody. From
 * then on OnHit starts blood and a flinch, OnUpdate ages the flinch and sinks a dead body once the
 * ragdoll reset turns collisions off, and OnLateUpdate adds jaw and flinch on top of the animated
 * pose. Meshes and materials belong to the wardrobe and are shared, so changing one changes it on
 * other zombies too.
 */
#include "enemies/ZombieBody.h"

#include <cmath>

#include "enemies/Enemy.h"
#include "enemies/ZombieAssets.h"
#include "enemies/EnemyRagdollController.h"
#include "enemies/ZombieClips.h"
#include "platform/anim/Animator.h"
#include "platform/anim/SkinnedMeshRenderer.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/SlotMeshBuilder.h"
#include "platform/render/Surfaces.h"

namespace gh {
namespace {

using Slot = ZombieWardrobe::Slot;

// Hips first: every parent comes before its children.
const std::array<ZombieBoneSpec, kZombieBoneCount> kBones = {{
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
// Must keep the order of kBones: the same number indexes the bone table, the bones array given to
// DressZombie and the wardrobe's parts.
enum Bone { kHips, kSpine, kHead, kUpperArmL, kLowerArmL, kUpperArmR, kLowerArmR, kUpperLegL, kLowerLegL, kUpperLegR, kLowerLegR };

// A small, stable hash of a name: the zombie's variation must not touch the game's random source.
uint32_t Hash(std::string_view s, uint32_t salt) {
  // FNV-1a over the name's bytes with the salt mixed into the start value, so one name gives
  // unrelated numbers for different salts. Overflow simply wraps, as the type is unsigned.
  uint32_t h = 2166136261u ^ salt;
  for (char c : s) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  // Mixes high bits into the low ones, which the remainder in Choose and the mask in Unit depend
  // on.
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}
// Uses the low 24 bits, which a float holds exactly; the result runs from 0 to 1 with both ends
// possible.
float Unit(uint32_t h) { return static_cast<float>(h & 0xFFFFFFu) / 16777215.0f; }

// One ring of a tube about the bone's Y axis: height, half widths across (x) and deep (z), how far
// its points zigzag up and down (a torn edge), and a forward shift.
struct Ring {
  // Rings are listed from either end of the bone; Tube takes its bottom and top caps from the
  // first and last.
  float y, rx, rz;
  float jag = 0;
  float z = 0;
};

// Gathers triangles per material slot and lays them out as sub-meshes.
struct PartBuilder : SlotMeshBuilder<ZombieWardrobe::kSlotCount> {
  void Tri(Slot s, uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
    SlotMeshBuilder::Tri(static_cast<int>(s), a, b, c, outward);
  }
  void Box(Slot s, Vec3 center, Vec3 size, Quat rot = kIdentity) {
    SlotMeshBuilder::Box(static_cast<int>(s), center, size, rot);
  }
  // A tube through the rings; band i (between ring i and i+1) takes slots[i]. `frontSlot`, when
  // set, replaces the slot of the two front sectors of band `frontBand` (a torn-open shirt).
  void Tube(const std::vector<Ring>& rings, const std::vector<Slot>& slots, int sides, float seed,
            int frontBand = -1, Slot frontSlot = Slot::Skin, bool capTop = false, bool capBottom = false) {
    // Vertex numbers ring by ring: point s of ring r is at r * sides + s.
    std::vector<uint32_t> idx;
    for (std::size_t r = 0; r < rings.size(); ++r) {
      const Ring& g = rings[r];
      for (int s = 0; s < sides; ++s) {
        // Angle 0 points along +Z, the zombie's front, and grows towards +X.
        const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(sides);
        // Odd points move up and even ones down by 0.6 as much, scaled between 0.2 and 1 by the
        // seed. A jag of 0.05 thus lifts odd points by 0.01 to 0.05 and lowers even ones by 0.006
        // to 0.03.
        const float jag = g.jag * ((s % 2) ? 1.0f : -0.6f) * (0.6f + 0.4f * std::sin(seed + static_cast<float>(s) * 2.3f));
        idx.push_back(Vertex(Vec3(std::sin(a) * g.rx, g.y + jag, std::cos(a) * g.rz + g.z),
                             Vec2(static_cast<float>(s) / static_cast<float>(sides), g.y * 3)));
      }
    }
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
      // With fewer slots than bands the last slot repeats, so the hips need just one entry for two
      // bands. The list must not be empty.
      const Slot band = slots[std::min(r, slots.size() - 1)];
      const float cy = (rings[r].y + rings[r + 1].y) * 0.5f, cz = (rings[r].z + rings[r + 1].z) * 0.5f;
      for (int s = 0; s < sides; ++s) {
        // The last sector joins back to point 0, closing the tube.
        const int t = (s + 1) % sides;
        const uint32_t a = idx[r * static_cast<std::size_t>(sides) + static_cast<std::size_t>(s)];
        const uint32_t b = idx[r * static_cast<std::size_t>(sides) + static_cast<std::size_t>(t)];
        const uint32_t c = idx[(r + 1) * static_cast<std::size_t>(sides) + static_cast<std::size_t>(t)];
        const uint32_t d = idx[(r + 1) * static_cast<std::size_t>(sides) + static_cast<std::size_t>(s)];
        // Sectors 0 and sides - 1 are the two that meet at point 0, the front; with 8 sides they
        // span 45 degrees to either side of it.
        const bool front = static_cast<int>(r) == frontBand && (s == 0 || s == sides - 1);
        const Slot slot = front ? frontSlot : band;
        const Vec3 mid = (mesh.vertices[a] + mesh.vertices[b] + mesh.vertices[c] + mesh.vertices[d]) * 0.25f;
        // From the tube's axis at mid-band to the middle of the quad, which gives Tri the side
        // that faces out.
        const Vec3 out = mid - Vec3(0, cy, cz);
        Tri(slot, a, b, c, out);
        Tri(slot, a, c, d, out);
      }
    }
    auto cap = [&](std::size_t r, float dirY) {
      const Ring& g = rings[r];
      const uint32_t c = Vertex(Vec3(0, g.y, g.z), Vec2(0.5f));
      // A cap wears the slot of the band it closes: the first band at the bottom, the last one at
      // the top.
      const Slot slot = slots[std::min(r == 0 ? 0 : r - 1, slots.size() - 1)];
      for (int s = 0; s < sides; ++s)
        Tri(slot, c, idx[r * static_cast<std::size_t>(sides) + static_cast<std::size_t>(s)],
            idx[r * static_cast<std::size_t>(sides) + static_cast<std::size_t>((s + 1) % sides)], Vec3(0, dirY, 0));
    };
    if (capTop) cap(rings.size() - 1, 1);
    if (capBottom) cap(0, -1);
  }
  ZombieWardrobe::Part Finish() {
    ZombieWardrobe::Part part;
    std::vector<int> used;
    part.mesh = SlotMeshBuilder::Finish(false, &used);
    // Keeps the slots in the order the builder reports them, since MaterialsFor lists one material
    // per entry in that same order.
    for (int u : used) part.slots.push_back(static_cast<Slot>(u));
    return part;
  }
};

// The hand at the end of a forearm: a palm and three hooked fingers and a thumb.
void Hand(PartBuilder& b, float w, float y0) {
  // The palm's top is at y0; MakePart passes -0.26 while the forearm ends at -0.27, so the two
  // overlap and show no gap.
  b.Box(Slot::Skin, Vec3(0, y0 - 0.05f, 0), Vec3(0.075f * w, 0.10f, 0.03f));
  for (int f = -1; f <= 1; ++f) {
    const float x = static_cast<float>(f) * 0.023f * w;
    // The outer fingers curl 45 degrees, the middle one 35.
    const float curl = 35.0f + 10.0f * static_cast<float>(f * f);
    b.Box(Slot::Skin, Vec3(x, y0 - 0.13f, -0.012f), Vec3(0.018f, 0.075f, 0.018f), Q::Euler(curl, 0, 0));
  }
  // The thumb sits on the other side of the palm and tilts the opposite way to the fingers.
  b.Box(Slot::Skin, Vec3(0, y0 - 0.045f, 0.025f), Vec3(0.02f, 0.06f, 0.02f), Q::Euler(-30, 0, 0));
}

ZombieWardrobe::Part MakePart(int bone, int build, int cut) {
  const float w = 0.85f + 0.185f * static_cast<float>(build);  // thin 0.85, 1.035, heavy 1.22
  PartBuilder b;
  // Fixed per part, so torn edges come out the same each time the wardrobe is built.
  const float seed = static_cast<float>(bone * 7 + build * 3 + cut);
  // Which limbs are torn: cut 1 tears the right sleeve and the left trouser leg, cut 2 all.
  const bool torn = cut == 2 || (cut == 1 && (bone == kUpperArmR || bone == kLowerArmR || bone == kLowerLegL));
  switch (bone) {
    case kHips:
      // Closed below, where the body could otherwise be looked into between the legs.
      b.Tube({{-0.10f, 0.12f * w, 0.09f * w}, {0.0f, 0.16f * w, 0.11f * w}, {0.2f, 0.15f * w, 0.10f * w}},
             {Slot::Trousers}, 8, seed, -1, Slot::Skin, false, true);
      break;
    case kSpine: {
      const float hem = cut == 2 ? 0.05f : 0.025f;
      // The ragged hem is the lowest ring. From cut 1 on, the front of the lowest band is open:
      // skin shows for cut 1, a wound for cut 2.
      b.Tube({{-0.04f, 0.15f * w, 0.10f * w, hem}, {0.12f, 0.165f * w, 0.115f * w, 0, 0.005f},
              {0.26f, 0.19f * w, 0.125f * w, 0, 0.01f}, {0.36f, 0.21f * w, 0.10f * w}, {0.42f, 0.08f, 0.07f},
              {0.50f, 0.055f, 0.055f, 0, 0.01f}},
             {Slot::Shirt, Slot::Shirt, Slot::Shirt, Slot::Skin, Slot::Skin}, 8, seed, cut >= 1 ? 0 : -1,
             cut == 2 ? Slot::Wound : Slot::Skin);
      break;
    }
    case kHead: {
      // For cut 2, band 3 (height 0.17 to 0.23) is a wound at the front, just above the eyes at
      // 0.15.
      b.Tube({{-0.02f, 0.05f, 0.05f}, {0.04f, 0.085f, 0.095f, 0, 0.015f}, {0.10f, 0.105f, 0.115f, 0, 0.02f},
              {0.17f, 0.11f, 0.12f, 0, 0.01f}, {0.23f, 0.09f, 0.10f}, {0.27f, 0.05f, 0.055f}},
             {Slot::Skin}, 7, seed, cut == 2 ? 3 : -1, Slot::Wound, true, false);
      for (float side : {-1.0f, 1.0f})
        b.Box(Slot::Eye, Vec3(side * 0.042f, 0.15f, 0.128f), Vec3(0.03f, 0.018f, 0.012f), Q::Euler(0, side * 18, 0));
      b.Box(Slot::Mouth, Vec3(0, 0.065f, 0.118f), Vec3(0.075f, 0.035f, 0.014f));
      b.Box(Slot::Skin, Vec3(0, 0.12f, 0.135f), Vec3(0.022f, 0.04f, 0.025f), Q::Euler(-20, 0, 0));  // the nose
      break;
    }
    case kUpperArmL:
    case kUpperArmR:
      // A torn sleeve ends raggedly at -0.12 and leaves skin below it.
      b.Tube({{0.03f, 0.07f * w, 0.07f * w}, {-0.12f, 0.064f * w, 0.064f * w, torn ? 0.02f : 0},
              {-0.30f, 0.05f * w, 0.05f * w}},
             {Slot::Shirt, torn ? Slot::Skin : Slot::Shirt}, 6, seed);
      break;
    case kLowerArmL:
    case kLowerArmR:
      // The reverse of the upper arm: an intact sleeve has its ragged cuff here at -0.12, while a
      // torn one is already gone, so the whole forearm is skin.
      b.Tube({{0.02f, 0.052f * w, 0.052f * w}, {-0.12f, 0.046f * w, 0.046f * w, torn ? 0 : 0.018f},
              {-0.27f, 0.034f * w, 0.03f * w}},
             {torn ? Slot::Skin : Slot::Shirt, Slot::Skin}, 6, seed, -1, Slot::Skin, false, true);
      Hand(b, w, -0.26f);
      break;
    case kUpperLegL:
    case kUpperLegR:
      // Limb tubes overlap at the joints to hide gaps when they bend: this one reaches -0.47, and
      // the lower leg, hung at -0.46, starts 0.02 above its pivot, at -0.44.
      b.Tube({{0.04f, 0.095f * w, 0.095f * w}, {-0.22f, 0.08f * w, 0.082f * w}, {-0.47f, 0.062f * w, 0.064f * w}},
             {Slot::Trousers}, 6, seed);
      break;
    case kLowerLegL:
    case kLowerLegR:
      b.Tube({{0.02f, 0.066f * w, 0.066f * w}, {-0.22f, 0.058f * w, 0.058f * w, torn ? 0.025f : 0},
              {-0.41f, 0.045f * w, 0.045f * w}},
             {Slot::Trousers, torn ? Slot::Skin : Slot::Trousers}, 6, seed);
      // Shifted forward, so the shoe reaches from 0.07 behind the ankle to 0.17 in front.
      b.Box(Slot::Shoe, Vec3(0, -0.44f, 0.05f), Vec3(0.095f * w, 0.075f, 0.24f));
      break;
    default: break;
  }
  return b.Finish();
}

ZombieWardrobe::Part MakeJaw(int build) {
  const float w = 0.9f + 0.1f * static_cast<float>(build);
  PartBuilder b;
  // Lies almost wholly in front of its origin, so that turning the Jaw object swings it like a
  // hinge.
  b.Box(Slot::Skin, Vec3(0, -0.02f, 0.045f), Vec3(0.12f * w, 0.04f, 0.1f));
  // Its top is at 0.006, just over the skin's top at 0, so the mouth colour shows when the jaw
  // opens.
  b.Box(Slot::Mouth, Vec3(0, 0.002f, 0.065f), Vec3(0.08f * w, 0.008f, 0.05f));
  return b.Finish();
}

std::shared_ptr<Material> Flat(Color c) { return Material::Create(c); }
// Woven cloth whose average is the tint (a named surface multiplies its own colours by the tint).
std::shared_ptr<Material> Cloth(Color c, Vec3 clothMean) {
  // Dividing by the mean cancels the surface's own colour: a tint of 0.4 over a mean of 0.5
  // becomes 0.8, and 0.8 x 0.5 is 0.4 again. The floor of 0.05 keeps a black channel from dividing
  // by zero.
  const Vec3 k = glm::max(clothMean, Vec3(0.05f));
  auto m = Material::Create(Color(Vec3(c) / k, c.a));
  m->surface = Surface::Cloth;
  m->surfaceMapping = SurfaceMapping::Uv;
  m->surfaceTile = 3;
  return m;
}

// Bends a bone's rest pose: the animator takes the pose it finds as the rest.
void Turn(SceneObject* bone, Vec3 degrees) {
  Transform& t = bone->transform();
  // Multiplied on the right, so the turn is about the bone's own axes, on top of the rotation it
  // already has.
  t.SetLocalRotation(t.localRotation() * Q::Euler(degrees));
}

}  // namespace

const std::array<ZombieBoneSpec, kZombieBoneCount>& ZombieBones() { return kBones; }

ZombieWardrobe::ZombieWardrobe(ZombieLook look) : look_(std::move(look)) {
  // Palettes must not be empty: Choose and MaterialsFor take remainders by their sizes.
  auto fill = [](std::vector<Color>& v, Color c) {
    if (v.empty()) v.push_back(c);
  };
  fill(look_.skinTints, Color(0.5f, 0.58f, 0.45f, 1));
  fill(look_.shirtTints, Color(0.4f, 0.4f, 0.4f, 1));
  fill(look_.trouserTints, Color(0.2f, 0.2f, 0.25f, 1));
  // BonePart computes its index from this nesting: bone outermost, then build, then cut.
  for (int bone = 0; bone < kZombieBoneCount; ++bone)
    for (int build = 0; build < kBuilds; ++build)
      for (int cut = 0; cut < kCuts; ++cut) parts_.push_back(MakePart(bone, build, cut));
  for (int build = 0; build < kBuilds; ++build) jaws_.push_back(MakeJaw(build));
  for (Color c : look_.skinTints) skin_.push_back(Flat(c));
  const Vec3 clothMean = Surfaces::Get(Surface::Cloth).mean;
  for (Color c : look_.shirtTints) shirt_.push_back(Cloth(c, clothMean));
  for (Color c : look_.trouserTints) trousers_.push_back(Cloth(c, clothMean));
  mouth_ = Flat(look_.mouthColor);
  wound_ = Flat(look_.woundColor);
  shoe_ = Flat(look_.shoeColor);
  eye_ = Flat(look_.eyeColor);
  eye_->emission = true;
  eye_->emissionColor = look_.eyeGlow;
}

std::shared_ptr<const ZombieWardrobe> ZombieWardrobe::Default() {
  // Built on the first call and kept for the rest of the run; that call pays for making the whole
  // set of meshes.
  static const auto w = std::make_shared<const ZombieWardrobe>();
  return w;
}

const ZombieWardrobe::Part& ZombieWardrobe::BonePart(int bone, int build, int cut) const {
  bone = std::clamp(bone, 0, kZombieBoneCount - 1);
  build = std::clamp(build, 0, kBuilds - 1);
  cut = std::clamp(cut, 0, kCuts - 1);
  // Bone 2, build 1, cut 0 is at (2 * kBuilds + 1) * kCuts. The clamps above turn an out-of-range
  // request into the nearest part.
  return parts_[static_cast<std::size_t>((bone * kBuilds + build) * kCuts + cut)];
}

const ZombieWardrobe::Part& ZombieWardrobe::JawPart(int build) const {
  return jaws_[static_cast<std::size_t>(std::clamp(build, 0, kBuilds - 1))];
}

ZombieChoice ZombieWardrobe::Choose(std::string_view name) const {
  ZombieChoice c;
  // Each trait has its own salt, so skin and shirt vary independently, and the same name gives the
  // same zombie again with the same look. Reusing a salt would tie two traits together.
  auto pick = [&](uint32_t salt, std::size_t n) { return static_cast<int>(Hash(name, salt) % static_cast<uint32_t>(n)); };
  auto range = [&](uint32_t salt, float lo, float hi) { return lo + (hi - lo) * Unit(Hash(name, salt)); };
  c.skin = pick(1, look_.skinTints.size());
  c.shirt = pick(2, look_.shirtTints.size());
  c.trousers = pick(3, look_.trouserTints.size());
  c.cut = pick(4, kCuts);
  const float build = range(5, 0, 1);
  // Unit can return exactly 1, which would give kBuilds, one past the last build; the clamp
  // catches it.
  c.build = std::clamp(static_cast<int>(build * kBuilds), 0, kBuilds - 1);
  c.height = std::clamp(range(6, look_.heightMin, look_.heightMax), 0.5f, 1.5f);
  c.hunch = range(7, look_.hunchMin, look_.hunchMax);
  c.headTilt = range(8, -look_.headTiltMax, look_.headTiltMax);
  c.armDroop = range(9, 0, look_.armDroopMax);
  c.droopLeft = (Hash(name, 10) & 1u) != 0;
  return c;
}

std::vector<std::shared_ptr<Material>> ZombieWardrobe::MaterialsFor(const Part& part, const ZombieChoice& c) const {
  std::vector<std::shared_ptr<Material>> out;
  for (Slot s : part.slots) {
    switch (s) {
      // The remainder keeps the index valid even for a choice made from a wardrobe with a longer
      // palette.
      case Slot::Skin: out.push_back(skin_[static_cast<std::size_t>(c.skin) % skin_.size()]); break;
      case Slot::Shirt: out.push_back(shirt_[static_cast<std::size_t>(c.shirt) % shirt_.size()]); break;
      case Slot::Trousers: out.push_back(trousers_[static_cast<std::size_t>(c.trousers) % trousers_.size()]); break;
      case Slot::Mouth: out.push_back(mouth_); break;
      case Slot::Wound: out.push_back(wound_); break;
      case Slot::Shoe: out.push_back(shoe_); break;
      case Slot::Eye: out.push_back(eye_); break;
    }
  }
  return out;
}

ZombieBody* DressZombie(Scene& scene, SceneObject* root, SceneObject* model,
                        const std::array<SceneObject*, kZombieBoneCount>& bones,
                        std::shared_ptr<const ZombieWardrobe> wardrobe, int layer) {
  if (!wardrobe) wardrobe = ZombieWardrobe::Default();
  // The name must be set before dressing, as it alone decides the look within a given wardrobe.
  const ZombieChoice c = wardrobe->Choose(root->name);
  auto dress = [&](SceneObject* parent, const ZombieWardrobe::Part& part, const char* name) {
    SceneObject* mesh = scene.CreateObject(name, parent);
    mesh->layer = layer;
    auto* mr = mesh->AddComponent<MeshRenderer>();
    mr->mesh = part.mesh;
    mr->materials = wardrobe->MaterialsFor(part, c);
    return mesh;
  };
  for (int i = 0; i < kZombieBoneCount; ++i) dress(bones[static_cast<std::size_t>(i)], wardrobe->BonePart(i, c.build, c.cut), "Mesh");
  // The jaw hangs under the skull; the mouth blend opens it.
  SceneObject* jawObj = scene.CreateObject("Jaw", bones[kHead]);
  jawObj->transform().SetLocalPosition(Vec3(0, 0.05f, 0.06f));
  dress(jawObj, wardrobe->JawPart(c.build), "JawMesh");

  // Height scales the whole body; posture bends the rest pose.
  model->transform().SetLocalScale(Vec3(c.height));
  // The spine leans forward by the hunch and the head takes back 55% of it: at 20 degrees the head
  // turns -11 and stays 9 forward. These turns must come before the animator reads its rest pose.
  Turn(bones[kSpine], Vec3(c.hunch, 0, c.headTilt * 0.3f));
  Turn(bones[kHead], Vec3(-c.hunch * 0.55f, 0, c.headTilt));
  Turn(bones[c.droopLeft ? kUpperArmL : kUpperArmR], Vec3(c.armDroop, 0, 0));
  Turn(bones[kHips], Vec3(0, c.headTilt * 0.4f, 0));

  // The enemy, ragdoll, anim and blood links are not set here; until they are, the body's methods
  // skip what depends on them.
  auto* body = root->AddComponent<ZombieBody>();
  body->model = &model->transform();
  body->hips = &bones[kHips]->transform();
  body->spine = &bones[kSpine]->transform();
  body->head = &bones[kHead]->transform();
  body->jaw = &jawObj->transform();
  // Empties the local pointer, which dress uses by reference, so no part may be dressed after
  // this.
  body->wardrobe = std::move(wardrobe);
  body->choice = c;
  return body;
}

void AddBloodEmitter(Scene& scene, SceneObject* root, ZombieBody* body) {
  SceneObject* fx = scene.CreateObject("BloodFx", root);
  // Must precede the lookup below, which finds the preset by name.
  RegisterZombieAssets();
  const ParticleSettings* blood = ParticlePresets::Get("blood");
  ParticleSettings s = blood ? *blood : ParticleSettings{};
  // Drops come out through Emit in OnHit, not whenever a pooled zombie is switched on.
  s.playOnEnable = false;
  s.maxParticles = 64;  // a death burst and a few hits before it
  fx->AddComponent<ParticleSystem>()->Apply(s);
  if (body) body->blood = fx->GetComponent<ParticleSystem>();
}

int CountTriangles(SceneObject* root) {
  std::vector<MeshRenderer*> list;
  // Includes inactive objects; a mesh shared by several renderers counts once for each.
  root->GetComponentsInChildren(list, true);
  int n = 0;
  for (MeshRenderer* mr : list)
    if (mr->mesh) n += static_cast<int>(mr->mesh->triangles.size() / 3);
  return n;
}

// ---------------------------------------------------------------- ZombieBody

void ZombieBody::OnEnable() {
  // Far beyond any flinch time, so a re-used zombie starts without the flinch of its last life.
  flinchAge_ = 1e9f;
  sinking_ = false;
  sinkSpeed_ = 0;
}

float ZombieBody::flinchWeight() const {
  const float t = wardrobe ? wardrobe->look().flinchTime : 0.35f;
  if (flinchAge_ >= t) return 0;
  // With the default 0.35 s the peak comes at 0.07 s. By u, the weight is 0.5 at 0.1, 1 at 0.2 and
  // (0.4 / 0.8) squared = 0.25 at 0.6.
  const float u = flinchAge_ / std::max(t, 1e-3f);
  // Snaps back in the first fifth, then settles.
  if (u < 0.2f) return u / 0.2f;
  const float back = (1 - u) / 0.8f;
  return back * back;
}

void ZombieBody::OnBlow() {
  // Starts the strike from its beginning on layer 1; with the animator off, as in the ragdoll,
  // nothing happens.
  if (anim && anim->isActiveAndEnabled()) anim->Play(ZombieClips::kAttackState, 1, 0);
}

void ZombieBody::OnHit(Rigidbody* rb, Vec3 dir, bool lethal) {
  const ZombieLook& look = wardrobe ? wardrobe->look() : ZombieWardrobe::Default()->look();
  // The struck bone if known, else a point on the upper torso, else the root.
  const Vec3 at = rb ? rb->transform().position() : (spine ? spine->position() + Vec3(0, 0.15f, 0) : transform().position());
  Vec3 flat(dir.x, 0, dir.z);
  const float len = glm::length(flat);
  // A nearly vertical shot has no usable horizontal direction, and normalising it would divide by
  // almost zero; it counts as a push backwards.
  flat = len > 1e-4f ? flat / len : -transform().forward();
  if (blood && blood->object()->activeInHierarchy()) {
    // Adding 0.4 up to a horizontal unit vector raises the spray by about 22 degrees.
    blood->transform().SetPositionAndRotation(at, Q::LookRotation(glm::normalize(flat + Vec3(0, 0.4f, 0))));
    blood->Emit(lethal ? look.bloodBurstDeath : look.bloodBurst);
  }
  // A splash on the ground beyond the zombie, away from the shot.
  const Vec3 ground = transform().position();
  // Lifted 0.01 above the ground, so the decal doesn't flicker against the floor.
  scene().renderWorld().decals.Place(DecalKind::Blood, Vec3(at.x, ground.y + 0.01f, at.z) + flat * 0.45f, kUp,
                                        look.bloodDecalSize);
  if (!lethal) {
    flinchAge_ = 0;
    // The torso bends away from the shot, about the axis across it, in the zombie's own space.
    const Vec3 local = glm::inverse(transform().rotation()) * flat;
    // A shot from the front is -Z in local space; up x -Z is -X, and turning about that tips the
    // torso backwards.
    flinchAxis_ = glm::normalize(glm::cross(kUp, local));
  }
}

void ZombieBody::OnUpdate() {
  const float dt = Time::deltaTime();
  flinchAge_ += dt;
  // Past this point the zombie is dead; the flinch above ages in either state.
  if (!enemy || !enemy->dead || !ragdoll || ragdoll->rbs.empty() || !model) return;
  // The reset turns collisions off when the body should go under: from then on it sinks at a
  // steady pace instead of dropping out of sight in a few frames.
  if (!sinking_ && !ragdoll->rbs.front()->detectCollisions()) {
    sinking_ = true;
    for (Rigidbody* rb : ragdoll->rbs) {
      // Stops gravity and leftover speed from moving the bones, so the steady motion below is what
      // lowers them.
      rb->SetKinematic(true);
      rb->SetVelocity(Vec3(0));
      rb->SetAngularVelocity(Vec3(0));
    }
    const Vec3 p = hips ? hips->position() : transform().position();
    const ZombieLook& look = wardrobe ? wardrobe->look() : ZombieWardrobe::Default()->look();
    // Placed once per death, as sinking_ is already set, and slightly higher than the splash from
    // OnHit so the two don't flicker.
    scene().renderWorld().decals.Place(DecalKind::Blood, Vec3(p.x, transform().position().y + 0.012f, p.z), kUp,
                                          look.bloodPoolSize);
  }
  if (sinking_) {
    const float top = wardrobe ? wardrobe->look().sinkSpeed : 0.55f;
    // At the default 0.55 and a height scale of 1, the 2 s before the reset sink the body 0.11
    // while easing in plus 0.88 at full speed, about 1 unit.
    sinkSpeed_ = std::min(top, sinkSpeed_ + top * 2.5f * dt);  // eases in over 0.4 s
    Vec3 p = model->localPosition();
    p.y -= sinkSpeed_ * dt / std::max(model->localScale().y, 1e-3f);
    model->SetLocalPosition(p);
  }
}

void ZombieBody::OnLateUpdate() {
  // A blend weight of 50 opens the jaw 15 degrees. This comes before the death check, so the mouth
  // still follows its blend on a dead zombie.
  if (jaw && enemy && enemy->SMR) jaw->SetLocalRotation(Q::Euler(enemy->SMR->GetBlendShapeWeight(0) * 0.3f, 0, 0));
  // The flinch is multiplied onto the current pose, so it needs an animator that rewrites that
  // pose each frame; without one the turns would pile up.
  if (!anim || !anim->isActiveAndEnabled() || (enemy && enemy->dead)) return;
  const float w = flinchWeight();
  if (w <= 0) return;
  const float deg = (wardrobe ? wardrobe->look().flinchDegrees : 22.0f) * w;
  // After the animator's pass: the snap back goes on top of whatever pose the clips gave.
  if (spine) spine->SetLocalRotation(Q::AngleAxis(deg, flinchAxis_) * spine->localRotation());
  // The head adds 60% of the torso's angle on top: at full weight and the default 22 degrees,
  // another 13.2.
  if (head) head->SetLocalRotation(Q::AngleAxis(deg * 0.6f, flinchAxis_) * head->localRotation());
}

}  // namespace gh
