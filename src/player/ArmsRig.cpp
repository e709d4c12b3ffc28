/*
 * Models the first-person arms and gun from boxes and tapered tubes and hangs them under a camera
 * of their own. Each mesh goes through a Builder, which sorts triangles into three material slots
 * and stores vertices relative to its origin. BuildArmsRig creates the chain of camera, holder,
 * root, sway, holster, kick and action, attaches the meshes to it and then gives the root its
 * event receiver and animator. Slot numbers, material lists and object names have to agree across
 * these steps.
 */
#include "player/ArmsRig.h"

#include <array>
#include <cmath>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Layers.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SlotMeshBuilder.h"
#include "player/ArmsController.h"
#include "player/CharacterAnimationEvents.h"

namespace gh {
namespace {

// Gathers triangles per material slot, front faces pointing out, and lays them out as sub-meshes.
struct Builder : SlotMeshBuilder<3> {
  Builder() { minArea2 = 1e-16f; }
  // A tapered prism from a to b with capped ends.
  void Tube(int slot, Vec3 a, Vec3 b, float ra, float rb, int sides = 6) {
    const Vec3 d = glm::normalize(b - a);
    // Near vertical the cross product with up would shrink to nothing, so beyond about 64 degrees
    // of slope the forward axis stands in.
    const Vec3 ref = std::fabs(d.y) < 0.9f ? kUp : kForward;
    const Vec3 u = glm::normalize(glm::cross(d, ref)), w = glm::cross(d, u);
    std::vector<uint32_t> ia, ib;
    for (int s = 0; s < sides; ++s) {
      // The half step turns a flat, not a corner, toward u: with 6 sides the corners lie at 30,
      // 90, 150 degrees and so on.
      const float t = 2 * kPi * (static_cast<float>(s) + 0.5f) / static_cast<float>(sides);
      const Vec3 r = u * std::cos(t) + w * std::sin(t);
      const float su = static_cast<float>(s) / static_cast<float>(sides);
      ia.push_back(Vertex(a + r * ra, Vec2(su, 0)));
      ib.push_back(Vertex(b + r * rb, Vec2(su, glm::length(b - a) * 4)));
    }
    const Vec3 mid = (a + b) * 0.5f;
    for (int s = 0; s < sides; ++s) {
      const int n = (s + 1) % sides;
      // Stored vertices have origin taken off, while mid is in gun space, so origin is added back
      // before the two are compared.
      const Vec3 faceMid = (mesh.vertices[ia[s]] + mesh.vertices[ib[n]]) * 0.5f + origin;
      // Taking away the part along the axis leaves the radial direction, which tells Tri which way
      // is outward even on a tapered tube.
      const Vec3 out = faceMid - mid - d * glm::dot(faceMid - mid, d);
      Tri(slot, ia[s], ia[n], ib[n], out);
      Tri(slot, ia[s], ib[n], ib[s], out);
    }
    const uint32_t ca = Vertex(a, Vec2(0.5f)), cb = Vertex(b, Vec2(0.5f));
    for (int s = 0; s < sides; ++s) {
      const int n = (s + 1) % sides;
      Tri(slot, ca, ia[s], ia[n], -d);
      Tri(slot, cb, ib[s], ib[n], d);
    }
  }
  std::shared_ptr<Mesh> Finish() { return SlotMeshBuilder::Finish(true); }
};

// Where the parts sit in the gun's space (+Z along the barrel, +Y up, +X right).
constexpr Vec3 kElbowRight{0.15f, -0.21f, -0.24f};
constexpr Vec3 kElbowLeft{-0.21f, -0.25f, 0.02f};
constexpr Vec3 kMagazineAt{0, -0.035f, 0.07f};
// The eye of the weapon camera relative to the gun at rest: the gun sits low and to the right.
constexpr Vec3 kGunAtRest{0.11f, -0.12f, 0.45f};

// The values index both the sub-meshes and the material lists in BuildArmsRig, so {sleeve, skin,
// glove} must keep this order.
enum ArmSlot { kSleeve = 0, kSkin = 1, kGlove = 2 };
// Likewise matched by {body, wood, metal}, which the weapon, magazine, bolt and knife share.
enum GunSlot { kBody = 0, kFurniture = 1, kMetal = 2 };

// Four fingers curled round a bar along `along` at `at`, from the side `side` (+1 right).
void Fingers(Builder& b, Vec3 at, float side, float spacing, bool vertical) {
  for (int f = 0; f < 4; ++f) {
    // Centres the row on `at`: with a spacing of 0.019 the offsets are -0.0285, -0.0095, 0.0095
    // and 0.0285.
    const float k = (static_cast<float>(f) - 1.5f) * spacing;
    const Vec3 base = vertical ? at + Vec3(0, -k, 0) : at + Vec3(0, 0, k);
    // Two knuckles: over the front of the bar, then back down its far side.
    b.Box(kGlove, base + Vec3(side * 0.012f, vertical ? 0 : -0.01f, vertical ? 0.028f : 0),
          Vec3(0.016f, 0.016f, 0.03f), Q::Euler(0, side * 35.0f, 0));
    b.Box(kGlove, base + Vec3(-side * 0.01f, vertical ? 0 : -0.018f, vertical ? 0.04f : 0),
          Vec3(0.015f, 0.015f, 0.024f), Q::Euler(0, -side * 40.0f, 0));
  }
}

}  // namespace

// All coordinates are in gun space, but the origin is set to the elbow, so the mesh turns about
// that joint. BuildArmsRig places the object at the same constant, which puts the hand back on the
// gun; use one constant for both or the hand drifts off it.
std::shared_ptr<Mesh> MakeArmMesh(bool left) {
  Builder b;
  if (!left) {
    b.origin = kElbowRight;
    const Vec3 wrist{0.018f, -0.095f, -0.115f}, shoulder{0.24f, -0.30f, -0.62f};
    b.Tube(kSleeve, shoulder, kElbowRight, 0.055f, 0.05f, 7);
    b.Tube(kSleeve, kElbowRight, wrist + Vec3(0.01f, -0.01f, -0.04f), 0.047f, 0.036f, 7);
    // The wrist starts 0.005 inside the cuff, so no gap shows between sleeve and skin.
    b.Tube(kSkin, wrist + Vec3(0.01f, -0.01f, -0.045f), wrist, 0.027f, 0.025f, 6);
    // The palm wraps the grip; the thumb lies along its left side, the index by the trigger.
    b.Box(kGlove, Vec3(0.018f, -0.085f, -0.085f), Vec3(0.03f, 0.075f, 0.06f), Q::Euler(-15, 0, 0));
    Fingers(b, Vec3(0.0f, -0.08f, -0.06f), -1, 0.019f, true);
    b.Box(kGlove, Vec3(-0.025f, -0.04f, -0.055f), Vec3(0.016f, 0.016f, 0.05f), Q::Euler(0, 10, 0));
    b.Box(kGlove, Vec3(0.006f, -0.045f, -0.005f), Vec3(0.014f, 0.014f, 0.035f), Q::Euler(-20, 0, 0));
  } else {
    b.origin = kElbowLeft;
    const Vec3 wrist{-0.035f, -0.075f, 0.20f}, shoulder{-0.30f, -0.34f, -0.30f};
    b.Tube(kSleeve, shoulder, kElbowLeft, 0.055f, 0.05f, 7);
    b.Tube(kSleeve, kElbowLeft, wrist + Vec3(-0.015f, -0.01f, -0.05f), 0.047f, 0.036f, 7);
    b.Tube(kSkin, wrist + Vec3(-0.015f, -0.01f, -0.05f), wrist, 0.027f, 0.025f, 6);
    // The palm against the handguard's left side, fingers curled under it, thumb over the top.
    b.Box(kGlove, Vec3(-0.04f, -0.022f, 0.25f), Vec3(0.022f, 0.06f, 0.085f), Q::Euler(0, 0, 12));
    Fingers(b, Vec3(0.0f, -0.05f, 0.255f), 1, 0.019f, false);
    b.Box(kGlove, Vec3(-0.026f, 0.03f, 0.265f), Vec3(0.018f, 0.016f, 0.06f), Q::Euler(0, 8, 0));
  }
  return b.Finish();
}

std::shared_ptr<Mesh> MakeWeaponMesh(const WeaponLook& look) {
  Builder b;
  const float front = 0.17f;  // where the receiver ends and the handguard begins
  // Centre 0.02 and length 0.30 put the receiver between -0.13 and 0.17; the second figure is
  // `front`, and the stock starts from the first.
  b.Box(kBody, Vec3(0, 0, 0.02f), Vec3(0.055f, 0.075f, 0.30f));
  b.Box(kMetal, Vec3(0, 0.044f, 0.02f), Vec3(0.03f, 0.014f, 0.29f));
  b.Box(kFurniture, Vec3(0, -0.004f, front + 0.10f), Vec3(0.062f, 0.066f, 0.20f));
  b.Tube(kMetal, Vec3(0, 0.005f, front), Vec3(0, 0.005f, front + look.barrelLength), 0.012f, 0.011f, 6);
  b.Tube(kBody, Vec3(0, 0.005f, front + look.barrelLength - 0.01f), Vec3(0, 0.005f, front + look.barrelLength + 0.05f),
         0.018f, 0.018f, 6);
  b.Box(kMetal, Vec3(0, 0.045f, front + 0.2f), Vec3(0.01f, 0.045f, 0.012f));
  // Stock and butt.
  const float s = look.stockLength;
  // Half of s in the centre keeps the front end near -0.13 for any stock length, so the stock
  // grows only backward.
  b.Box(kFurniture, Vec3(0, -0.02f, -0.13f - s * 0.5f), Vec3(0.045f, 0.075f, s), Q::Euler(-6, 0, 0));
  b.Box(kBody, Vec3(0, -0.032f, -0.135f - s), Vec3(0.05f, 0.11f, 0.02f), Q::Euler(-6, 0, 0));
  // Pistol grip and trigger guard.
  b.Box(kBody, Vec3(0, -0.075f, -0.065f), Vec3(0.034f, 0.09f, 0.042f), Q::Euler(-18, 0, 0));
  b.Box(kMetal, Vec3(0, -0.05f, -0.012f), Vec3(0.008f, 0.008f, 0.05f));
  b.Box(kMetal, Vec3(0, -0.045f, -0.004f), Vec3(0.004f, 0.02f, 0.004f), Q::Euler(15, 0, 0));
  if (look.scope) {
    const float y = 0.085f;
    b.Tube(kBody, Vec3(0, y, -0.07f), Vec3(0, y, 0.13f), 0.018f, 0.018f, 8);
    b.Tube(kBody, Vec3(0, y, -0.10f), Vec3(0, y, -0.07f), 0.024f, 0.019f, 8);
    b.Tube(kBody, Vec3(0, y, 0.13f), Vec3(0, y, 0.17f), 0.019f, 0.026f, 8);
    // The mounts reach from 0.047 to 0.077, sinking into the rail, whose top is at 0.051, and into
    // the tube, whose underside is at 0.067.
    b.Box(kMetal, Vec3(0, 0.062f, -0.03f), Vec3(0.02f, 0.03f, 0.016f));
    b.Box(kMetal, Vec3(0, 0.062f, 0.09f), Vec3(0.02f, 0.03f, 0.016f));
    b.Box(kMetal, Vec3(0, y + 0.026f, 0.03f), Vec3(0.012f, 0.012f, 0.016f));
  }
  return b.Finish();
}

std::shared_ptr<Mesh> MakeMagazineMesh(const WeaponLook& look) {
  Builder b;
  b.Box(kBody, Vec3(0, -look.magazineDepth * 0.5f, 0.01f), Vec3(0.028f, look.magazineDepth, 0.07f), Q::Euler(14, 0, 0));
  b.Box(kMetal, Vec3(0, -look.magazineDepth + 0.004f, 0.028f), Vec3(0.032f, 0.012f, 0.076f), Q::Euler(14, 0, 0));
  return b.Finish();
}

namespace {

std::shared_ptr<Material> Flat(Color c, Surface s = Surface::None) {
  auto m = Material::Create(c);
  m->surface = s;
  m->surfaceMapping = SurfaceMapping::Uv;
  m->surfaceTile = 1.5f;
  return m;
}

SceneObject* Part(Scene& s, const char* name, SceneObject* parent, Vec3 local, int layer) {
  SceneObject* o = s.CreateObject(name, parent);
  // Set on each object in turn, because the weapon camera's mask admits this one layer and nothing
  // else.
  o->layer = layer;
  o->transform().SetLocalPosition(local);
  return o;
}

void Draw(SceneObject* o, std::shared_ptr<Mesh> mesh, std::vector<std::shared_ptr<Material>> mats) {
  auto* mr = o->AddComponent<MeshRenderer>();
  mr->mesh = std::move(mesh);
  mr->materials = std::move(mats);
  // The weapon camera draws over the world; its own shadows would fall on nothing.
  mr->castShadows = false;
}

}  // namespace

// Arms and weapon are siblings under Action, so a turn of the gun takes the hands along, while
// each arm can still leave the gun by itself. Magazine and bolt hang on the weapon, so they follow
// it and can also move alone.
ArmsRig BuildArmsRig(Scene& s, SceneObject* head, const WeaponAnimationData& data, int layer, Camera* worldCamera,
                     float fieldOfViewWeapon) {
  ArmsRig rig;
  // Clears just this layer's bit; otherwise the arms would be drawn a second time through the
  // world camera.
  if (worldCamera) worldCamera->cullingMask &= ~Layers::Bit(layer);
  SceneObject* camObj = Part(s, "WeaponCamera", head, Vec3(0), layer);
  rig.weaponCamera = camObj->AddComponent<Camera>();
  rig.weaponCamera->fieldOfView = fieldOfViewWeapon;
  rig.weaponCamera->nearClipPlane = 0.01f;
  rig.weaponCamera->farClipPlane = 10.0f;
  rig.weaponCamera->depth = 1;
  rig.weaponCamera->clearFlags = CameraClearFlags::Depth;
  rig.weaponCamera->cullingMask = Layers::Bit(layer);

  // The item motions move the holder; the animator's bones below it stay the animator's.
  rig.holder = Part(s, "WeaponHolder", camObj, Vec3(0), layer);
  rig.root = Part(s, "Arms", rig.holder, Vec3(0), layer);
  // Only Sway carries the resting offset; the bones below it start at zero. The names must equal
  // those in ArmsBones, which the clips are written for.
  SceneObject* sway = Part(s, "Sway", rig.root, kGunAtRest, layer);
  SceneObject* holster = Part(s, "Holster", sway, Vec3(0), layer);
  SceneObject* kick = Part(s, "Kick", holster, Vec3(0), layer);
  SceneObject* action = Part(s, "Action", kick, Vec3(0), layer);

  const WeaponLook& look = data.look;
  // One set of materials serves weapon, magazine, bolt and knife, so altering one at run time
  // shows on all of them.
  auto body = Flat(look.body), wood = Flat(look.furniture, Surface::Wood), metal = Flat(look.metal);
  rig.weapon = Part(s, "Weapon", action, Vec3(0), layer);
  Draw(rig.weapon, MakeWeaponMesh(look), {body, wood, metal});
  rig.magazine = Part(s, "Magazine", rig.weapon, kMagazineAt, layer);
  Draw(rig.magazine, MakeMagazineMesh(look), {body, wood, metal});
  SceneObject* bolt = Part(s, "Bolt", rig.weapon, Vec3(0), layer);
  {
    Builder b;
    b.Box(kMetal, Vec3(0.036f, 0.018f, -0.02f), Vec3(0.018f, 0.014f, 0.05f));
    b.Box(kMetal, Vec3(0.05f, 0.018f, -0.03f), Vec3(0.014f, 0.012f, 0.012f));
    Draw(bolt, b.Finish(), {body, wood, metal});
  }

  auto sleeve = Flat(Color(0.25f, 0.29f, 0.20f, 1), Surface::Cloth), skin = Flat(Color(0.78f, 0.60f, 0.48f, 1)),
       glove = Flat(Color(0.42f, 0.33f, 0.22f, 1));
  SceneObject* right = Part(s, "ArmRight", action, kElbowRight, layer);
  Draw(right, MakeArmMesh(false), {sleeve, skin, glove});
  SceneObject* left = Part(s, "ArmLeft", action, kElbowLeft, layer);
  Draw(left, MakeArmMesh(true), {sleeve, skin, glove});
  // The offset counts from the left elbow: (-0.21, -0.25, 0.02) plus (0.2, 0.18, 0.2) gives
  // (-0.01, -0.07, 0.22) in gun space, close to the left wrist.
  rig.knife = Part(s, "Knife", left, Vec3(0.2f, 0.18f, 0.2f), layer);
  {
    Builder b;
    b.Box(kBody, Vec3(0, 0, 0), Vec3(0.025f, 0.025f, 0.1f));
    b.Box(kMetal, Vec3(0, 0, 0.11f), Vec3(0.006f, 0.03f, 0.14f));
    Draw(rig.knife, b.Finish(), {body, wood, metal});
  }
  rig.knife->SetActive(false);

  rig.events = rig.root->AddComponent<AnimationEventReceiver>();
  rig.animator = rig.root->AddComponent<Animator>();
  rig.animator->SetRuntimeAnimatorController(MakeArmsController(data));
  return rig;
}

}  // namespace gh
