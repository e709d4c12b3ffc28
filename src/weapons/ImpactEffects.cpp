/*
 * Builds the objects behind the impact pools, runs an effect from activation to its end, and
 * assembles the target and barrel props. SetImpactTemplates stores one factory per pool kind in
 * the pooler, and the lambdas build objects when they are later called. Switching such an object
 * on triggers ImpactEffect::OnEnable, which reads its position and forward direction, so both must
 * be set before activation. OnUpdate then ends effects that have a life time. The props carry the
 * tags and components that a bullet's hit code looks up.
 */
#include "weapons/ImpactEffects.h"

#include <algorithm>

#include "enemies/MyPooler.h"
#include "game/GameLayers.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/TrailRenderer.h"
#include "weapons/Projectile.h"

namespace gh {

// ---------------------------------------------------------------- ImpactEffect

void ImpactEffect::OnEnable() {
  // The object is reused, so an age left from its last showing would end this one early.
  age_ = 0;
  if (kind == Kind::BulletHole) {
    // The hole sits 2 cm off the surface; the mark goes onto the surface itself.
    const Vec3 n = transform().forward();
    // The bullet code places a hole at hit point + normal / 50 and turns it along the normal, so
    // subtracting n / 50 (0.02) gives back the exact hit point.
    scene().renderWorld().decals.Place(DecalKind::BulletHole, transform().position() - n / 50.0f, n);
  }
  if (!sounds.empty() && MyPooler::Instance) {
    const int i = sounds.size() == 1 ? 0 : Random::Range(0, static_cast<int>(sounds.size()));
    MyPooler::Instance->PlayAt(sounds[static_cast<std::size_t>(i)], transform().position(), volume);
  }
}

void ImpactEffect::OnUpdate() {
  // Blood decals and bullet holes are built with life time 0 and never expire here.
  if (lifeTime <= 0) return;
  age_ += Time::deltaTime();
  if (age_ < lifeTime) return;
  if (pool) {
    pool->Release(object());
  } else {
    // Metal sparks are built without a pool: the bullet takes them with GetLooped, so hiding them
    // is enough.
    object()->SetActive(false);
  }
}

// ---------------------------------------------------------------- props

void PracticeTarget::OnUpdate() {
  // Another shot while the board is down changes nothing: isHit is already true and down_ keeps
  // counting, so the target stands up on the first hit's schedule.
  if (!isHit) return;
  down_ += Time::deltaTime();
  const float tip = std::min(down_ / 0.15f, 1.0f);  // falls back in 0.15 s
  // The angle follows the time since the hit: at 0.075 s tip is 0.5 and the board leans 40
  // degrees; from 0.15 s on it stays at 80.
  if (board) board->SetLocalRotation(Q::Euler(-80.0f * tip, 0, 0));
  if (down_ < resetAfter) return;
  // Flag and timer are cleared together, so the next hit starts its fall from upright.
  isHit = false;
  down_ = 0;
  if (board) board->SetLocalRotation(kIdentity);
}

// The tag sits on the board because the hit code reads the tag of the struck object, while
// PracticeTarget sits on the root and is found by searching up through the parents.
SceneObject* BuildPracticeTarget(Scene& s, const std::string& name, SceneObject* parent, Vec3 at, float yaw) {
  SceneObject* root = s.CreateObject(name, parent);
  root->transform().SetPosition(at);
  root->transform().SetRotation(Q::Euler(0, yaw, 0));
  auto* target = root->AddComponent<PracticeTarget>();
  // The board hinges at its foot; its face looks along the root's forward.
  SceneObject* hinge = s.CreateObject("Hinge", root);
  target->board = &hinge->transform();
  SceneObject* board = s.CreateObject("Board", hinge);
  board->tag = Tags::Target;
  // Half the board's height of 1.8, so its lower edge lies on the hinge and the turn pivots at the
  // foot.
  board->transform().SetLocalPosition(Vec3(0, 0.9f, 0));
  board->AddComponent<BoxCollider>()->SetSize(Vec3(0.7f, 1.8f, 0.08f));
  SceneObject* face = s.CreateObject("Face", board);
  // The scale goes on a child, not on the board, where it would also stretch the collider and the
  // bullseye.
  face->transform().SetLocalScale(Vec3(0.7f, 1.8f, 0.08f));
  face->AddComponent<MeshRenderer>(PrimitiveType::Box, Color(0.85f, 0.8f, 0.7f, 1));
  SceneObject* bull = s.CreateObject("Bullseye", board);
  // The board's front is at z = 0.04 (half of 0.08); 0.045 puts the bullseye's centre just in
  // front of it.
  bull->transform().SetLocalPosition(Vec3(0, 0.25f, 0.045f));
  bull->transform().SetLocalScale(Vec3(0.45f, 0.2f, 0.1f));
  bull->AddComponent<MeshRenderer>(PrimitiveType::Sphere, Color(0.75f, 0.1f, 0.08f, 1));
  return root;
}

SceneObject* BuildExplosiveBarrel(Scene& s, const std::string& name, SceneObject* parent, Vec3 at) {
  SceneObject* o = s.CreateObject(name, parent);
  o->tag = Tags::ExplosiveBarrel;
  // The capsule is 1.0 high and centred on the object, so raising it by 0.5 rests its bottom at
  // the given foot point.
  o->transform().SetPosition(at + Vec3(0, 0.5f, 0));
  auto* col = o->AddComponent<CapsuleCollider>();
  col->SetRadius(0.32f);
  col->SetHeight(1.0f);
  o->AddComponent<ExplosiveBarrel>();
  SceneObject* drum = s.CreateObject("Drum", o);
  drum->transform().SetLocalScale(Vec3(0.64f, 0.5f, 0.64f));
  drum->AddComponent<MeshRenderer>(PrimitiveType::Cylinder, Color(0.72f, 0.12f, 0.08f, 1));
  return o;
}

// ---------------------------------------------------------------- pool templates

namespace {

SceneObject* Effect(Scene& s, const char* name, ImpactEffect::Kind kind, float life, CustomPooler* pool) {
  SceneObject* o = s.CreateObject(name);
  auto* fx = o->AddComponent<ImpactEffect>();
  fx->kind = kind;
  fx->lifeTime = life;
  fx->pool = pool;
  return o;
}

// The settings come by value, so forcing them here leaves the caller's copy alone. No loop plus
// play on enable makes each activation play one burst.
ParticleSystem* Particles(Scene& s, SceneObject* parent, ParticleSettings settings) {
  SceneObject* o = s.CreateObject("Particles", parent);
  auto* ps = o->AddComponent<ParticleSystem>();
  settings.loop = false;
  settings.playOnEnable = true;
  ps->Apply(settings);
  return ps;
}

// A registered preset of that name replaces the fallback completely; the two are not merged.
ParticleSettings Preset(std::string_view name, ParticlePreset fallback) {
  ParticleSettings st = PresetSettings(fallback);
  if (const ParticleSettings* named = ParticlePresets::Get(name)) st = *named;
  return st;
}

}  // namespace

// The lambdas keep the pooler's address and read its pool pointers only when they build an object,
// so the pooler must outlive them and those pools must be set by then. With a null pool an expired
// effect is only deactivated.
void SetImpactTemplates(MyPooler& pooler, int bulletLayer, uint32_t rayIgnore) {
  auto& t = pooler.templates;
  MyPooler* owner = &pooler;
  auto at = [&t](PoolKind k) -> PoolTemplate& { return t[static_cast<std::size_t>(k)]; };

  at(PoolKind::Bullet) = [bulletLayer, rayIgnore](Scene& s, int) {
    SceneObject* o = s.CreateObject("Bullet");
    o->layer = bulletLayer;
    auto* rb = o->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // The ray cast decides what is hit, so the body only carries the visible flight.
    rb->SetDetectCollisions(false);
    auto* trail = o->AddComponent<TrailRenderer>();
    trail->emitting = false;
    SceneObject* slug = s.CreateObject("Slug", o);
    slug->transform().SetLocalScale(Vec3(0.02f, 0.02f, 0.12f));
    slug->AddComponent<MeshRenderer>(PrimitiveType::Capsule, Color(1, 0.85f, 0.45f, 1))->castShadows = false;
    slug->transform().SetLocalRotation(Q::Euler(90, 0, 0));
    auto* p = o->AddComponent<Projectile>();
    p->layerMask = ~rayIgnore;  // inverted again on creation
    // Stays disabled until Launch has filled in the shot's data; enabling it is what starts the
    // flight.
    p->SetEnabled(false);
    return o;
  };
  at(PoolKind::SmallExplosion) = [owner](Scene& s, int) {
    SceneObject* o = Effect(s, "SmallExplosion", ImpactEffect::Kind::Burst, 1.5f, owner->_SmallExplosionPool);
    ParticleSettings st = PresetSettings(ParticlePreset::Explosion);
    // The caps only lower the preset: a burst of 30 stays 30, one of 100 becomes 40.
    st.maxParticles = std::min(st.maxParticles, 48);
    st.burstCount = std::min(st.burstCount, 40);
    Particles(s, o, st);
    auto* fx = o->GetComponent<ImpactEffect>();
    for (const char* clip : {"explosion_small"})
      if (const AudioClip* c = AudioClips::Get(clip)) fx->sounds.push_back(c);
    fx->volume = 0.8f;
    return o;
  };
  at(PoolKind::BloodDecal) = [](Scene& s, int) {
    SceneObject* o = Effect(s, "BloodDecal", ImpactEffect::Kind::BloodDecal, 0, nullptr);
    SceneObject* mark = s.CreateObject("Mark", o);
    // Thin along z, the axis that is turned along the surface normal, so the mark lies flat on
    // what was hit.
    mark->transform().SetLocalScale(Vec3(0.09f, 0.09f, 0.004f));
    auto* mr = mark->AddComponent<MeshRenderer>(PrimitiveType::Sphere, Color(0.35f, 0.02f, 0.02f, 1));
    mr->castShadows = false;
    return o;
  };
  at(PoolKind::BulletHole) = [](Scene& s, int) {
    // Has no mesh of its own: OnEnable places the visible mark among the render world's decals.
    return Effect(s, "BulletHoleDecal", ImpactEffect::Kind::BulletHole, 0, nullptr);
  };
  at(PoolKind::BloodExplosion) = [owner](Scene& s, int) {
    SceneObject* o = Effect(s, "BloodBurst", ImpactEffect::Kind::Burst, 0.8f, owner->_BloodExplosionPool);
    Particles(s, o, Preset("blood", ParticlePreset::Debris));
    return o;
  };
  at(PoolKind::ConcreteHit) = [owner](Scene& s, int) {
    SceneObject* o = Effect(s, "ConcreteExplosion", ImpactEffect::Kind::Burst, 0.8f, owner->_ConcreteHitPool);
    Particles(s, o, PresetSettings(ParticlePreset::Debris));
    return o;
  };
  at(PoolKind::MetalHit) = [](Scene& s, int) {
    SceneObject* o = Effect(s, "MetalExplosion", ImpactEffect::Kind::Burst, 0.5f, nullptr);
    Particles(s, o, PresetSettings(ParticlePreset::Sparks));
    return o;
  };
}

}  // namespace gh
