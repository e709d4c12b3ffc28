/*
 * Creates one CustomPooler per kind of effect, fills them on the first frame from the scene's
 * templates, and lends out the copies. Borrowing changes no active flag: Get and GetLooped return
 * the object as it is, and the caller switches it on. An object is idle again once it is
 * deactivated, through Release or by itself. OnCreate must have run before Pool answers anything
 * but null, and sounds are passed on to the audio service.
 */
#include "enemies/MyPooler.h"

#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/core/Singleton.h"
#include "platform/core/Trace.h"
#include "platform/render/Camera.h"
#include "player/ActionSounds.h"

namespace gh {

// ---------------------------------------------------------------- CustomPooler

void CustomPooler::Spawn(const PoolTemplate& obj, int Capacity) {
  if (!obj || Capacity <= 0) return;
  PooledObjects.reserve(PooledObjects.size() + static_cast<std::size_t>(Capacity));
  Scene& s = scene();
  for (int i = 0; i < Capacity; ++i) {
    // The index is the current list size, not i, so a template that returns null leaves no gap:
    // with Capacity 3 and a null second copy, the indices asked for are 0, 1, 1 and the pool ends
    // with two.
    SceneObject* o = obj(s, static_cast<int>(PooledObjects.size()));
    if (!o) continue;
    o->SetActive(false);
    PooledObjects.push_back(o);
  }
}

SceneObject* CustomPooler::Get() {
  // An object that is switched on under an inactive parent still counts as in use, because its own
  // flag is tested too.
  for (SceneObject* o : PooledObjects)
    if (!o->activeInHierarchy() && !o->activeSelf()) return o;
  Trace::Emit(TraceEvents::EffectSkipped, {{"pool", poolName}});
  return nullptr;
}

SceneObject* CustomPooler::GetLooped() {
  if (PooledObjects.empty()) {
    Trace::Emit(TraceEvents::EffectSkipped, {{"pool", poolName}});
    return nullptr;
  }
  // Starts at -1, so the first call gives 0; in a pool of 30, index 29 is followed by 0.
  loopId = loopId + 1 >= static_cast<int>(PooledObjects.size()) ? 0 : loopId + 1;
  return PooledObjects[static_cast<std::size_t>(loopId)];
}

void CustomPooler::Release(SceneObject* obj) {
  if (obj) obj->SetActive(false);
}

bool CustomPooler::HasIdle() const {
  for (const SceneObject* o : PooledObjects)
    if (!o->activeInHierarchy() && !o->activeSelf()) return true;
  return false;
}

int CustomPooler::ActiveCount() const {
  int n = 0;
  // Counts by the object's own flag, whatever its parents' state.
  for (SceneObject* o : PooledObjects) n += o->activeSelf() ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------- MyPooler

std::string_view MyPooler::PoolName(PoolKind kind) {
  switch (kind) {
    case PoolKind::Bullet: return "_BulletPool";
    case PoolKind::Rocket: return "_RocketPool";
    case PoolKind::Grenade: return "_GrenadePool";
    case PoolKind::HandGrenade: return "_HandGrenadePool";
    case PoolKind::BigExplosion: return "_BigExplosionPool";
    case PoolKind::SmallExplosion: return "_SmallExplosionPool";
    case PoolKind::BloodDecal: return "_BloodDecalPool";
    case PoolKind::BulletHole: return "_BulletHolePool";
    case PoolKind::BloodExplosion: return "_BloodExplosionPool";
    case PoolKind::ConcreteHit: return "_ConcreteHitPool";
    case PoolKind::MetalHit: return "_MetalHitPool";
    case PoolKind::CasingBullet: return "_CasingBulletPool";
    case PoolKind::Count: break;
  }
  return "";
}

void MyPooler::OnCreate() {
  // A second pooler stops here with its pool pointers still null; the Instance test in Fill keeps
  // it from using them.
  if (!RegisterSingleton(Instance, this, SingletonPolicy::KeepFirstDestroyOther)) return;
  camMain = Camera::main();
  if (audioService) audioService->fillOnStart = false;  // the ring comes after the pools
  // One pool component per field, in the fields' order.
  CustomPooler** fields[] = {&_BulletPool,        &_RocketPool,         &_GrenadePool,        &_HandGrenadePool,
                             &_BloodDecalPool,    &_BigExplosionPool,   &_SmallExplosionPool, &_BloodExplosionPool,
                             &_CasingBulletPool,  &_BulletHolePool,     &_ConcreteHitPool,    &_MetalHitPool};
  for (CustomPooler** f : fields) *f = object()->AddComponent<CustomPooler>();
  // The fields above are not in PoolKind order, so names are matched through Pool(kind) and not by
  // position.
  for (int k = 0; k < kPoolKinds; ++k) Pool(static_cast<PoolKind>(k))->poolName = PoolName(static_cast<PoolKind>(k));
}

void MyPooler::OnStart() { Fill(); }

void MyPooler::Fill() {
  // Filling twice would append a second set of copies to each pool.
  if (filled_ || Instance != this) return;
  filled_ = true;
  // In PoolKind order: the order the pools are filled in.
  for (int k = 0; k < kPoolKinds; ++k)
    Pool(static_cast<PoolKind>(k))->Spawn(templates[static_cast<std::size_t>(k)], kCopies[static_cast<std::size_t>(k)]);
  if (audioService) audioService->Fill();
}

CustomPooler* MyPooler::Pool(PoolKind kind) const {
  // New kinds need a case here, in PoolName, and an entry in kCopies and templates at the same
  // position.
  switch (kind) {
    case PoolKind::Bullet: return _BulletPool;
    case PoolKind::Rocket: return _RocketPool;
    case PoolKind::Grenade: return _GrenadePool;
    case PoolKind::HandGrenade: return _HandGrenadePool;
    case PoolKind::BigExplosion: return _BigExplosionPool;
    case PoolKind::SmallExplosion: return _SmallExplosionPool;
    case PoolKind::BloodDecal: return _BloodDecalPool;
    case PoolKind::BulletHole: return _BulletHolePool;
    case PoolKind::BloodExplosion: return _BloodExplosionPool;
    case PoolKind::ConcreteHit: return _ConcreteHitPool;
    case PoolKind::MetalHit: return _MetalHitPool;
    case PoolKind::CasingBullet: return _CasingBulletPool;
    case PoolKind::Count: break;
  }
  return nullptr;
}

AudioSource* MyPooler::GetAudio() { return audioService ? audioService->GetAudio() : nullptr; }

void MyPooler::ReleaseAudioSource(AudioSource* AS) {
  if (audioService) audioService->ReleaseAudioSource(AS);
}

void MyPooler::PlayAt(const AudioClip* clip, Vec3 where, float volume) {
  if (!audioService || !clip) return;
  AudioSettings settings;
  settings.volume = volume;
  // Full spatial blend, so the sound comes from the given point.
  settings.spatialBlend = 1;
  audioService->PlayOneShotAt(clip, settings, where);
}

}  // namespace gh
