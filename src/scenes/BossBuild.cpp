/*
 * Builds the boss fight's scene objects from a BossTable and wires them into one BossAnimation.
 * BuildBoss is the way in; the helpers above it make a drawn part, a glow, an empty joint, an
 * effect, a sound source, a beam or a crystal, and BuildBoss stores the pointers on the boss as it
 * goes. The creature sits under its own scaled root, while beams, meteors and crystals hang beside
 * it under an arena root that stays active. The creature, crystals, meteors, burns and HUD panels
 * are built first and then switched off, to be woken later through those pointers.
 */
#include "scenes/BossBuild.h"

#include <string>

#include "boss/BossAnimation.h"
#include "boss/BossHazards.h"
#include "boss/Crystals.h"
#include "game/GameLayers.h"
#include "game/LevelHooks.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/physics/Collider.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Texture.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "scenes/BossTable.h"
#include "scenes/SceneKit.h"

namespace gh {
namespace {

using kit::Centred;
using kit::Fill;
using kit::Pinned;

// A part of the body: a primitive under `parent`, drawn with the body's material.
MeshRenderer* Part(Scene& s, const char* name, SceneObject* parent, PrimitiveType type, Vec3 at, Vec3 size,
                   Vec3 euler = Vec3(0)) {
  // The size goes in as local scale, so anything hung under a part would be stretched with it.
  // Parts are therefore leaves here, and whatever has to turn as a group hangs under a Bone, which
  // leaves the scale alone.
  SceneObject* o = s.CreateObject(name, parent);
  o->transform().SetLocalPosition(at);
  o->transform().SetLocalScale(size);
  o->transform().SetLocalRotation(Q::Euler(euler));
  auto* r = o->AddComponent<MeshRenderer>(type);
  r->castShadows = true;
  return r;
}

// A glowing bit that is not part of the fading body (eyes, crystals' cores, marks).
MeshRenderer* Glow(Scene& s, const char* name, SceneObject* parent, PrimitiveType type, Vec3 at, Vec3 size, Color c,
                   Vec3 euler = Vec3(0)) {
  // Goes through Part and then turns its shadow off again. A glow is not passed to the add lambda
  // in BuildBoss, so it keeps its own colour and stays out of myMesh when the body's material is
  // handed out.
  MeshRenderer* r = Part(s, name, parent, type, at, size, euler);
  Material& m = r->material();
  m.color = c;
  m.emission = true;
  m.emissionColor = c;
  r->castShadows = false;
  return r;
}

// A joint: an empty object with a place and a turn but no scale, so its children follow it without
// being stretched. It returns the transform because that is what BossAnimation keeps for the
// spine, head, jaw and mouth.
Transform* Bone(Scene& s, const char* name, SceneObject* parent, Vec3 at, Vec3 euler = Vec3(0)) {
  SceneObject* o = s.CreateObject(name, parent);
  o->transform().SetLocalPosition(at);
  o->transform().SetLocalRotation(Q::Euler(euler));
  return &o->transform();
}

// Puts the effect on a child object, so it can sit apart from its parent's origin. The preset's
// settings are taken as they are; a caller that wants others changes them on the returned system,
// as the spawn dust does.
ParticleSystem* Effect(Scene& s, const char* name, SceneObject* parent, ParticlePreset preset, Vec3 at = Vec3(0)) {
  SceneObject* o = s.CreateObject(name, parent);
  o->transform().SetLocalPosition(at);
  return o->AddComponent<ParticleSystem>(preset);
}

// Adds a fully positional source to the object itself. A null clip leaves the source without one,
// as for the boss's own voice, whose clips are stored on BossAnimation separately. Priority 20 is
// a starting value that the caller may replace on the returned source.
AudioSource* Voice(SceneObject* o, const char* clip, float volume, float minDistance, float maxDistance) {
  auto* a = o->AddComponent<AudioSource>();
  if (clip) a->SetClip(AudioClips::Get(clip));
  a->SetVolume(volume);
  a->SetSpatialBlend(1);
  a->SetDistances(minDistance, maxDistance);
  a->SetPriority(20);
  return a;
}

// One beam: the drawn line, its burn effect at the far end and its hit volume.
struct Beam {
  LineRenderer* line;
  Transform* fire;
  LineCollider* hit;
};
// Makes three sibling objects under root rather than a chain, so the line, the burn and the hit
// volume can be moved and switched apart from each other. Nothing shows at first: the line is
// disabled with zero width and the burn object is inactive. The flag only picks the starting
// damage.
Beam BuildBeam(Scene& s, const std::string& name, SceneObject* root, bool first) {
  SceneObject* o = s.CreateObject(name, root);
  auto* line = o->AddComponent<LineRenderer>();
  line->SetPositionCount(2);
  // Both ends start at zero width, so enabling the line is not enough to see it; something must
  // widen it too.
  line->startWidth = line->endWidth = 0;
  line->startColor = Color(1.0f, 0.55f, 0.25f, 1);
  line->endColor = Color(1.0f, 0.2f, 0.05f, 1);
  line->material.unlit = true;
  line->material.emission = true;
  line->material.emissionColor = Color(1.0f, 0.35f, 0.1f, 1);
  line->material.mainTexture = Texture::Builtin(TexturePattern::Stripes);
  line->material.textureScale = Vec2(6, 1);
  line->SetEnabled(false);
  SceneObject* fire = s.CreateObject(name + "Burn", root);
  fire->AddComponent<ParticleSystem>(ParticlePreset::Fire);
  Glow(s, "Scorch", fire, PrimitiveType::Cylinder, Vec3(0, 0.01f, 0), Vec3(1.6f, 0.01f, 1.6f), Color(1, 0.35f, 0.05f, 1));
  // The looping sound lives on the burn object, so it goes on and off with the burn. The object is
  // switched off only after its effect, scorch mark and source are all in place.
  Voice(fire, "laser_beam", 0.8f, 4, 40)->SetLoop(true);
  fire->GetComponent<AudioSource>()->playOnAwake = true;
  fire->SetActive(false);
  SceneObject* h = s.CreateObject(name + "Hit", root);
  h->layer = GameLayer::IgnoreRaycast;
  h->AddComponent<CapsuleCollider>();
  auto* lc = h->AddComponent<LineCollider>();
  lc->lineRenderer = line;
  lc->colliderRadius = 0.6f;  // the drawn beam is 0.6 wide; its burn reaches a little past
  // The first beam starts at 1 damage and the second at 25. These are only starting values, in a
  // field that can be changed later.
  lc->currentDamage = first ? 1 : 25;
  return {line, &fire->transform(), lc};
}

// Builds one crystal standing at its risen place and returns it inactive. Its three shards share
// one material, which is also the controller's CurrentMaterial, so a single colour change reaches
// the whole crystal at once; the rock below keeps a material of its own.
CrystalController* BuildCrystal(Scene& s, const BossCrystalEntry& e, const BossTable& t, SceneObject* root) {
  SceneObject* o = s.CreateObject(e.name, root);
  o->tag = std::string(Tags::Crystal);
  o->transform().SetPosition(e.at);
  auto mat = Material::Create(Color(0.25f, 0.7f, 0.9f, 1));
  mat->emission = true;
  mat->emissionColor = t.crystalDark;
  // A tall faceted shard with two leaning smaller ones, on a dark rock.
  const struct {
    Vec3 at, size, euler;
  } shards[] = {{Vec3(0, 1.6f, 0), Vec3(0.9f, 3.2f, 0.9f), Vec3(0, 45, 0)},
                {Vec3(0.55f, 0.8f, 0.2f), Vec3(0.5f, 1.7f, 0.5f), Vec3(0, 20, -22)},
                {Vec3(-0.5f, 0.7f, -0.25f), Vec3(0.45f, 1.5f, 0.45f), Vec3(10, 70, 25)}};
  for (const auto& sh : shards) {
    MeshRenderer* r = Part(s, "Shard", o, PrimitiveType::Box, sh.at, sh.size, sh.euler);
    // The same material pointer goes to every shard. Giving each its own would leave the
    // controller changing a colour that is not drawn on all of them.
    r->materials = {mat};
  }
  Part(s, "Rock", o, PrimitiveType::Cylinder, Vec3(0, 0.15f, 0), Vec3(2.2f, 0.15f, 2.2f))->material().color =
      Color(0.2f, 0.19f, 0.2f, 1);
  auto* box = o->AddComponent<BoxCollider>();
  // The box runs from 0 to 3.2 in height, like the tall shard, and is 1.5 wide against that
  // shard's 0.9, so it takes in part of the leaning ones too. The rock, 2.2 across, sticks out
  // past it.
  box->SetCenter(Vec3(0, 1.6f, 0));
  box->SetSize(Vec3(1.5f, 3.2f, 1.5f));
  auto* c = o->AddComponent<CrystalController>();
  c->CurrentMaterial = mat;
  c->CrystalDarkColor = t.crystalDark;
  c->CrystalShineColor = t.crystalShine;
  // Only the height differs from the risen place: with e.at at y 0 and a depth of 4, the crystal
  // hides at y -4. The object itself is left at e.at, so hiding it is up to the code that moves
  // it.
  c->hidePosition = e.at - Vec3(0, t.crystalDepth, 0);
  c->As = Voice(o, "crystal_rise", 0.9f, 4, 60);
  c->col = box;
  SceneObject* debris = s.CreateObject("Shatter", o);
  debris->transform().SetLocalPosition(Vec3(0, 1.5f, 0));
  auto* sh = debris->AddComponent<Shatter>();
  ParticleSettings chips = PresetSettings(ParticlePreset::Debris);
  chips.colorA = Color(0.4f, 0.9f, 1.0f, 1);
  chips.colorB = Color(0.15f, 0.5f, 0.8f, 1);
  // Without this the debris would burst as soon as the crystal is switched on. Both systems below
  // get these same settings and are reached through the Shatter component.
  chips.playOnEnable = false;
  for (int i = 0; i < 2; ++i) {
    SceneObject* p = s.CreateObject(i == 0 ? "Chips" : "Dust", debris);
    auto* ps = p->AddComponent<ParticleSystem>();
    // The conditional in brackets picks which field is assigned: p1 on the first pass, p2 on the
    // second.
    ps->Apply(chips);
    (i == 0 ? sh->p1 : sh->p2) = ps;
  }
  SceneObject* boom = s.CreateObject("Explosion", o);
  boom->transform().SetLocalPosition(Vec3(0, 1.5f, 0));
  boom->AddComponent<ParticleSystem>(ParticlePreset::Explosion);
  Voice(boom, "crystal_shatter", 1.0f, 5, 80)->playOnAwake = true;
  c->ShatterEffect = sh;
  c->explosionEffect = boom;
  o->SetActive(false);
  return c;
}

}  // namespace

// Builds the creature first, then its hit body, voice, beams, meteors, crystals, HUD and briefing,
// storing each on the boss as it is made. A null player is accepted and leaves playerTransform
// null; level is stored as given. The result carries the two pieces that the caller needs
// directly.
BossParts BuildBoss(Scene& s, const BossTable& t, SceneObject* canvas, SceneObject* hud, SceneObject* player,
                    LevelFlow* level) {
  BossParts out;
  // Everything in the world hangs under one root that stays active; the creature itself is
  // inactive until the wave director wakes it.
  SceneObject* arena = s.CreateObject("Boss");
  SceneObject* root = s.CreateObject("BioMutant", arena);
  root->transform().SetPosition(t.position);
  // The scale applies to everything under this root, so the body's measurements below hold for a
  // scale of 1. Beams, meteors and crystals hang under the arena root and keep their size whatever
  // the table says here.
  root->transform().SetLocalScale(Vec3(t.scale));
  auto* boss = root->AddComponent<BossAnimation>();
  out.boss = boss;

  // The body: hips with legs, the spine bending the chest, arms, the neck and the head bone.
  auto body = Material::Create(t.bodyColor);
  body->emission = true;
  body->emissionColor = t.colorOff;
  // A transparent twin of the body material with the same colour and glow, so that swapping one
  // for the other does not change the look. Keep the two in step when editing either.
  auto fade = Material::Create(t.bodyColor);
  fade->transparent = true;
  fade->emission = true;
  fade->emissionColor = t.colorOff;
  boss->bossMaterial = body;
  boss->bossMaterialTransparent = fade;
  boss->ColorOn = t.colorOn;
  boss->ColorOff = t.colorOff;
  std::vector<MeshRenderer*> parts;
  // Gives a part the one shared body material and records its renderer, so one change to the glow
  // reaches the whole body and myMesh lists every part to swap. A body part made without this
  // would be missed by both.
  auto add = [&](MeshRenderer* r) {
    r->materials = {body};
    parts.push_back(r);
    return r;
  };
  SceneObject* hips = s.CreateObject("Hips", root);
  // The hips' height sets the creature on its feet: the feet are centred 4.1 below and are 0.4
  // thick, so their soles end 0.1 under the root's origin.
  hips->transform().SetLocalPosition(Vec3(0, 4.2f, 0));
  add(Part(s, "Pelvis", hips, PrimitiveType::Box, Vec3(0), Vec3(3.4f, 1.4f, 2.2f)));
  // Side is -1 and then 1, which mirrors the sideways offset and the roll but not the forward
  // tilt: the thighs sit at x -1.3 and 1.3 with rolls of -8 and 8, and both tilt by -15.
  for (float side : {-1.0f, 1.0f}) {
    add(Part(s, side < 0 ? "ThighL" : "ThighR", hips, PrimitiveType::Box, Vec3(side * 1.3f, -1.5f, 0.3f),
             Vec3(1.1f, 2.4f, 1.2f), Vec3(-15, 0, side * 8)));
    add(Part(s, side < 0 ? "ShinL" : "ShinR", hips, PrimitiveType::Box, Vec3(side * 1.6f, -3.4f, 0.1f),
             Vec3(0.9f, 2.0f, 0.9f), Vec3(10, 0, side * 4)));
    add(Part(s, side < 0 ? "FootL" : "FootR", hips, PrimitiveType::Box, Vec3(side * 1.7f, -4.1f, 0.6f),
             Vec3(1.2f, 0.4f, 1.8f)));
  }
  // The chest, arms, spikes, neck and head all hang under this joint, so turning it bends the
  // whole upper body while the legs stay planted.
  Transform* spine = Bone(s, "Spine", hips, Vec3(0, 0.6f, 0), Vec3(0, 0, -2.779f));
  boss->SpineRotateTranform = spine;
  add(Part(s, "Belly", spine->object(), PrimitiveType::Box, Vec3(0, 1.2f, 0.1f), Vec3(3.0f, 2.2f, 2.0f), Vec3(8, 0, 0)));
  add(Part(s, "Chest", spine->object(), PrimitiveType::Box, Vec3(0, 3.0f, 0.4f), Vec3(4.6f, 2.4f, 2.6f), Vec3(-6, 0, 0)));
  for (float side : {-1.0f, 1.0f}) {
    add(Part(s, "Shoulder", spine->object(), PrimitiveType::Sphere, Vec3(side * 2.7f, 3.6f, 0.4f), Vec3(1.7f)));
    add(Part(s, "UpperArm", spine->object(), PrimitiveType::Box, Vec3(side * 3.2f, 2.2f, 0.9f), Vec3(0.9f, 2.6f, 0.9f),
             Vec3(-20, 0, side * 14)));
    add(Part(s, "Forearm", spine->object(), PrimitiveType::Box, Vec3(side * 3.6f, 0.4f, 1.9f), Vec3(0.8f, 2.4f, 0.8f),
             Vec3(-45, 0, side * 6)));
    add(Part(s, "Claw", spine->object(), PrimitiveType::Box, Vec3(side * 3.7f, -0.7f, 3.0f), Vec3(1.0f, 0.5f, 1.2f),
             Vec3(-30, 0, 0)));
  }
  // Spikes along the back.
  for (int i = 0; i < 4; ++i)
    add(Part(s, "BackSpike", spine->object(), PrimitiveType::Box, Vec3(0, 1.0f + 0.9f * static_cast<float>(i), -1.1f),
             Vec3(0.3f, 0.9f, 0.3f), Vec3(-40, 45, 0)));
  // The head bone: it aims with the look rotation times lookAtOffset, whose resting value is
  // (0, 90, -105); the model under it turns that back so the face looks where the bone aims.
  Transform* neck = Bone(s, "Neck", spine->object(), Vec3(0, 4.5f, 0.8f));
  add(Part(s, "NeckMass", neck->object(), PrimitiveType::Box, Vec3(0, -0.2f, 0), Vec3(1.6f, 1.2f, 1.6f)));
  Transform* head = Bone(s, "Head", neck->object(), Vec3(0, 0.5f, 0.3f));
  // This sets the world rotation, not the local one, so the spine's resting tilt does not add to
  // it. The head must already hang under the neck at this point, since a later change of parent
  // could disturb the result.
  head->SetRotation(Q::Euler(0, 90, -105));
  boss->headTransform = head;
  SceneObject* face = s.CreateObject("HeadModel", head->object());
  // The bone's turn times its inverse is no turn at all, so at rest the face stands upright and
  // looks along +z. The angles must match the bone's above, or the face will point off to one
  // side.
  face->transform().SetLocalRotation(glm::inverse(Q::Euler(0, 90, -105)));
  add(Part(s, "Skull", face, PrimitiveType::Box, Vec3(0, 0.3f, 0.3f), Vec3(1.9f, 1.3f, 2.2f)));
  add(Part(s, "Brow", face, PrimitiveType::Box, Vec3(0, 0.8f, 1.1f), Vec3(2.0f, 0.35f, 0.6f), Vec3(15, 0, 0)));
  for (float side : {-1.0f, 1.0f}) {
    add(Part(s, "Horn", face, PrimitiveType::Box, Vec3(side * 0.8f, 1.2f, -0.2f), Vec3(0.25f, 1.3f, 0.25f),
             Vec3(-35, 0, side * -25)));
    // The skull's front lies at 0.3 + 1.1 = 1.4, and the eye's centre at 1.38, so only the front
    // of the eye shows.
    Glow(s, "Eye", face, PrimitiveType::Sphere, Vec3(side * 0.5f, 0.55f, 1.38f), Vec3(0.3f, 0.22f, 0.1f),
         Color(1.0f, 0.45f, 0.1f, 1));
  }
  // The pivot is at the back of the jaw: the jaw bone starts 0.05 in front of it and ends at 1.95,
  // so the open pose of 35 degrees about x swings the front end down while the hinge stays put.
  Transform* jaw = Bone(s, "Jaw", face, Vec3(0, -0.25f, -0.3f));
  boss->JawTransform = jaw;
  boss->closedMouth = Vec3(0);
  boss->OpenMouth = Vec3(35, 0, 0);
  add(Part(s, "JawBone", jaw->object(), PrimitiveType::Box, Vec3(0, -0.25f, 1.0f), Vec3(1.6f, 0.45f, 1.9f)));
  for (float side : {-1.0f, 1.0f})
    add(Part(s, "Fang", jaw->object(), PrimitiveType::Box, Vec3(side * 0.5f, 0.1f, 1.8f), Vec3(0.14f, 0.4f, 0.14f)));
  // Hangs under the face, not the jaw, so the point where the beam starts does not move as the
  // mouth opens.
  Transform* mouth = Bone(s, "Mouth", face, Vec3(0, -0.15f, 1.5f));
  Glow(s, "Maw", mouth->object(), PrimitiveType::Sphere, Vec3(0), Vec3(0.5f), Color(1.0f, 0.5f, 0.15f, 1));
  boss->laserStartPosition = mouth;
  // Taken after the last call to add; a body part added below this line would not be in the list.
  boss->myMesh = parts;
  // Rises past its goal to 1.2 at time 0.3 and settles back to 1 at the end. The end-of-breath
  // curve below does the same more gently, reaching 1.1 at 0.7.
  boss->EaseHeadAnim = AnimationCurve{{0, 0, 0, 0}, {0.3f, 1.2f, 0, 0}, {1, 1, 0, 0}};
  boss->EaseStartBreath = AnimationCurve::EaseInOut(0, 0, 1, 1);
  boss->EaseEndBreath = AnimationCurve{{0, 0, 0, 0}, {0.7f, 1.1f, 0, 0}, {1, 1, 0, 0}};

  // The hit collider on the body: the chest and belly, where the shots land.
  SceneObject* hitBody = s.CreateObject("HitBody", root);
  hitBody->tag = std::string(Tags::Mutant);
  hitBody->transform().SetLocalPosition(Vec3(0, 7.5f, 0.3f));
  auto* capsule = hitBody->AddComponent<CapsuleCollider>();
  // Centred at 7.5 with a height of 10, the capsule spans 2.5 to 12.5 at scale 1, which leaves the
  // shins and feet below it.
  capsule->SetRadius(2.4f);
  capsule->SetHeight(10);
  auto* bdc = hitBody->AddComponent<BossDamageController>();
  bdc->maxHealth = bdc->currentHealth = t.maxHealth;
  // The link runs both ways: the damage controller knows the boss, and the boss gets the
  // controller back as BDC just below.
  bdc->BA = boss;
  bdc->col = capsule;
  boss->BDC = bdc;
  boss->baseTime = t.baseTime;
  boss->timePerCrystal = t.timePerCrystal;
  boss->lerpSpeed = t.lerpSpeed;

  // Voice and the rise's dust.
  boss->As = Voice(root, nullptr, 1.0f, 15, 200);
  // Replaces the 20 that Voice gives each source; the crystals, burns and meteors keep that value.
  boss->As->SetPriority(5);
  boss->ScreamClip = AudioClips::Get("boss_scream");
  boss->SpawningCrystalsClip = AudioClips::Get("boss_crystals_rise");
  boss->HorrorSpawn = AudioClips::Get("boss_horror_spawn");
  boss->DarkImpact = AudioClips::Get("boss_dark_impact");
  ParticleSystem* dust = Effect(s, "SpawnParticles", root, ParticlePreset::Smoke, Vec3(0, 0.5f, 0));
  // Waking the creature must not set the dust off by itself; it waits to be played through
  // spawnParticles.
  dust->playOnEnable = false;
  dust->burstCount = 60;
  dust->shapeRadius = 4;
  dust->sizeMin = 1.5f;
  dust->sizeMax = 3.0f;
  boss->spawnParticles = dust;

  // The beams and their ends: in the world, under the always-active root.
  const Beam b1 = BuildBeam(s, "Beam", arena, true), b2 = BuildBeam(s, "Beam2", arena, false);
  boss->lr = b1.line;
  boss->lr2 = b2.line;
  boss->fireTransform = b1.fire;
  boss->fireTransform2 = b2.fire;
  boss->LC = b1.hit;
  boss->LC2 = b2.hit;
  // This points at the material held inside the first line, not at a copy, so changes show on that
  // beam directly and the pointer lasts only as long as that LineRenderer. The second beam's
  // material is separate and is not handed over.
  boss->fireBeamMaterial = &b1.line->material;
  boss->laserTranformFollow = &s.CreateObject("BeamFollow", arena)->transform();
  // Empty markers under the arena root, placed by world position, so the creature's place and
  // scale do not shift where the crossing beams start.
  Transform* left = &s.CreateObject("LeftBeamStart", arena)->transform();
  Transform* right = &s.CreateObject("RightBeamStart", arena)->transform();
  left->SetPosition(t.leftBeamStart);
  right->SetPosition(t.rightBeamStart);
  boss->leftBeamStartPos = left;
  boss->rightBeamStartPos = right;
  boss->sweepFromX = t.sweepFromX;
  boss->sweepToX = t.sweepToX;
  boss->forwardLineRest = t.forwardLineRest;
  boss->layerToConsider = Layers::Bit(GameLayer::Ground);
  // Despite the name, the Ground layer is not in this mask; it is the only one in layerToConsider
  // above. The beams' hit volumes and the meteors are on IgnoreRaycast, so they fall within this
  // mask.
  boss->groundLayerMask = Layers::Bit(GameLayer::Player) | Layers::Bit(GameLayer::Enemy) |
                          Layers::Bit(GameLayer::IgnoreRaycast) | Layers::Bit(GameLayer::Weapon);
  boss->playerTransform = player ? &player->transform() : nullptr;

  // The meteors and their warning marks.
  for (int i = 0; i < t.meteors; ++i) {
    // Each pass adds one mark and one meteor, so the same index in beforeMeteorites and meteorites
    // gives a matching pair. Keep both pushes in the same pass.
    SceneObject* mark = s.CreateObject("MeteorMark" + std::to_string(i), arena);
    // The ring is as wide as the strike: a radius of 2.5 gives 5 across. The core is half as wide
    // and 0.01 higher, so the two discs do not share a surface.
    Glow(s, "Ring", mark, PrimitiveType::Cylinder, Vec3(0), Vec3(2 * t.meteorRadius, 0.01f, 2 * t.meteorRadius),
         Color(0.9f, 0.1f, 0.05f, 1));
    Glow(s, "Core", mark, PrimitiveType::Cylinder, Vec3(0, 0.01f, 0), Vec3(t.meteorRadius, 0.01f, t.meteorRadius),
         Color(1.0f, 0.6f, 0.1f, 1));
    mark->SetActive(false);
    boss->beforeMeteorites.push_back(mark);
    SceneObject* m = s.CreateObject("Meteor" + std::to_string(i), arena);
    m->layer = GameLayer::IgnoreRaycast;
    auto* sphere = m->AddComponent<SphereCollider>();
    sphere->SetRadius(t.meteorRadius);
    // Raised by 0.5, so at the height of the meteor's origin the hit circle is slightly smaller
    // than the ring: for a radius of 2.5 it is about 2.45.
    sphere->SetCenter(Vec3(0, 0.5f, 0));
    Voice(m, "meteor", 1.0f, 6, 90);
    auto* es = m->AddComponent<EffectSound>();
    es->col = sphere;
    es->soundComponent = m->GetComponent<AudioSource>();
    es->clip = AudioClips::Get("meteor");
    Effect(s, "Blast", m, ParticlePreset::Explosion, Vec3(0, 0.3f, 0));
    m->SetActive(false);
    boss->meteorites.push_back(es);
  }

  // The crystals.
  for (const BossCrystalEntry& e : t.crystals) boss->Crystals.push_back(BuildCrystal(s, e, t, arena));

  // The HUD: the health bar at the top, the head marker over the head, the crystal counter.
  SceneObject* bar = kit::ImageRect(s, "BossHealth", hud, Pinned(Vec2(0.5f, 1), Vec2(0, -140), Vec2(900, 46)),
                                    "rounded_rect", Color(0.08f, 0.05f, 0.05f, 0.85f), false)
                         ->object();
  Image* fill = kit::ImageRect(s, "Fill", bar, Centred(Vec2(0.5f), Vec2(0), Vec2(884, 32)), "", Color(0.85f, 0.15f, 0.1f, 1),
                               false);
  // Filling sideways lets the damage controller shorten the bar by an amount, without resizing its
  // rectangle.
  fill->fillMethod = FillMethod::Horizontal;
  kit::Label(s, "Name", bar, Centred(Vec2(0.5f), Vec2(0, 50), Vec2(900, 50)), "THE MUTANT",
             {40, TextAlignment::MiddleCenter, Color(1.0f, 0.8f, 0.7f, 1)});
  bar->SetActive(false);
  bdc->healthBarFill = fill;
  boss->bossHealthBar = bar;
  // The marker floats over the head, upright whatever the bone's turn.
  SceneObject* over = s.CreateObject("HeadMarker", root);
  over->transform().SetLocalPosition(Vec3(0, 15.2f, 1.4f));
  Glow(s, "Diamond", over, PrimitiveType::Box, Vec3(0), Vec3(0.6f), Color(1.0f, 0.2f, 0.1f, 1), Vec3(45, 0, 45));
  over->SetActive(false);
  boss->bossHeadIndicator = over;
  SceneObject* counter = kit::ImageRect(s, "CrystalCounter", hud, Pinned(Vec2(0, 1), Vec2(40, -120), Vec2(250, 80)),
                                        "rounded_rect", Color(0.05f, 0.1f, 0.14f, 0.8f), false)
                             ->object();
  kit::ImageRect(s, "Icon", counter, Centred(Vec2(0, 0.5f), Vec2(45, 0), Vec2(40, 60)), "", Color(0.35f, 0.9f, 1.0f, 1),
                 false)
      ->object()
      ->transform()
      .SetLocalRotation(Q::Euler(0, 0, 45));
  // The text is fixed rather than counted from t.crystals; it fits because the table's Fields
  // accepts exactly five crystals.
  boss->crystalsCountText = kit::Label(s, "Count", counter, Centred(Vec2(0.5f), Vec2(30, 0), Vec2(170, 80)), "5/5",
                                       {52, TextAlignment::MiddleCenter, Color(0.6f, 0.95f, 1.0f, 1)});
  counter->SetActive(false);
  boss->Crystals_UI_Panel = counter;

  // The briefing: a dark backdrop and the panel with its continue button, over everything.
  SceneObject* bg = kit::ImageRect(s, "BossBriefingBG", canvas, Fill(), "", Color(0, 0, 0, 0.6f))->object();
  bg->SetActive(false);
  // The panel and its backdrop are siblings with separate active flags, so showing or hiding the
  // briefing means switching both.
  SceneObject* panel = kit::ImageRect(s, "BossBriefing", canvas, Centred(Vec2(0.5f), Vec2(0), Vec2(1100, 700)),
                                      "rounded_rect", Color(0.07f, 0.09f, 0.12f, 0.97f))
                           ->object();
  kit::Label(s, "Title", panel, Pinned(Vec2(0.5f, 1), Vec2(0, -60), Vec2(1000, 110)), "DESTROY THE CRYSTALS",
             {80, TextAlignment::MiddleCenter, Color(0.45f, 0.95f, 1.0f, 1)});
  // The loop below counts to a fixed 5, so a new line needs that bound raised as well. Lines step
  // down by 62 from -180, which puts the last at -428, clear of the button near the panel's bottom
  // edge.
  const char* lines[] = {"The mutant cannot die while its five crystals stand.",
                         "Shoot the crystals to end the fight.",
                         "Shooting the mutant only stuns it for a while.",
                         "Crystals left standing make later waves stronger.",
                         "Keep out of the beams and the red marks."};
  for (int i = 0; i < 5; ++i)
    kit::Label(s, "Line" + std::to_string(i), panel, Pinned(Vec2(0.5f, 1), Vec2(0, -180 - 62.0f * static_cast<float>(i)), Vec2(1000, 60)),
               lines[i], {38, TextAlignment::MiddleCenter, Color(0.88f, 0.88f, 0.85f, 1)});
  Button* go = kit::TextButton(s, "Continue", panel, Centred(Vec2(0.5f, 0), Vec2(0, 90), Vec2(460, 110)),
                               Color(0.15f, 0.5f, 0.6f, 1), "Continue", {48, TextAlignment::MiddleCenter},
                               Centred(Vec2(0.5f), Vec2(0), Vec2(440, 110)));
  // The handler keeps the bare boss pointer, so the button must not be pressed after the boss is
  // destroyed.
  go->onClick.AddListener([boss] { boss->DisableCrystals_UI_Panel(); });
  panel->SetActive(false);
  boss->UI_BgPanel = bg;
  boss->UI_CrystalInfoPanel = panel;
  boss->continueButton = go;
  out.continueButton = go;
  boss->LM = level;
  // Switched off last, once every field is filled, so the boss has all its pieces when it is
  // woken.
  root->SetActive(false);
  return out;
}

}  // namespace gh
