/*
 * Turns a weapon table entry into a scene object and supplies the casings it ejects. BuildWeapon
 * creates the animator and damage controller first, then the Weapon that points to them, and last
 * the attachment manager with one child object per part. The manager gets links back to the fire
 * rate and damage, so a later fit can change the numbers set here. Casings are built by a template
 * stored in the pooler; each one moves itself and returns to the pool when its time is up.
 */
#include "weapons/WeaponBuild.h"

#include "enemies/MyPooler.h"
#include "persistence/SaveDataManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/render/MeshRenderer.h"
#include "player/ArmsController.h"
#include "weapons/Attachments.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponDamage.h"
#include "weapons/WeaponTable.h"

namespace gh {
namespace {

// The layer is set on each child here, and the part's settings are left to the caller.
template <class T> T* Part(Scene& s, SceneObject* weapon, const std::string& name, int layer) {
  SceneObject* o = s.CreateObject(name, weapon);
  o->layer = layer;
  return o->AddComponent<T>();
}

// Shared by the default scope and the optional ones, so a new scope setting needs copying in one
// place.
void Apply(ScopeAttachment& a, const ScopeEntry& e) {
  a.fieldOfViewMultiplierAim = e.fieldOfViewMultiplierAim;
  a.fieldOfViewMultiplierAimWeapon = e.fieldOfViewMultiplierAimWeapon;
  a.multiplierSpread = e.multiplierSpread;
  a.multiplierMouseSensitivity = e.multiplierMouseSensitivity;
  a.swayMultiplier = e.swayMultiplier;
  a.offsetAimingLocation = e.offsetAimingLocation;
  a.offsetAimingRotation = e.offsetAimingRotation;
}

}  // namespace

Weapon* BuildWeapon(Scene& s, SceneObject* parent, const WeaponEntry& e, int id, int layer, Transform* bulletSpawn,
                    AudioManagerService* audio) {
  SceneObject* o = s.CreateObject(e.weaponName, parent);
  o->layer = layer;
  o->tag = e.tag;
  auto* animator = o->AddComponent<Animator>();
  animator->SetRuntimeAnimatorController(Weapon::MakeWeaponController());
  auto* wdc = o->AddComponent<WeaponDamageController>();
  wdc->weaponName = e.weaponName;
  // Sets the base value alone; the minimum, body and head figures follow when SetDamageValues
  // runs.
  wdc->MyDamage = e.record.damage;
  auto* w = o->AddComponent<Weapon>();
  w->weaponName = e.weaponName;
  w->multiplierMovementSpeed = e.multiplierMovementSpeed;
  w->automatic = e.automatic;
  w->boltAction = e.boltAction;
  w->cycledReload = e.cycledReload;
  w->isShotGun = e.isShotGun;
  w->isSniper = e.isSniper;
  w->isBazooka = e.isBazooka;
  w->shotCount = e.shotCount;
  w->spread = e.spread;
  w->projectileImpulse = e.projectileImpulse;
  w->roundsPerMinutes = e.record.attackSpeed;
  w->StandBulletOffset = e.StandBulletOffset;
  w->AimBulletOffset = e.AimBulletOffset;
  w->animator = animator;
  w->WDC = wdc;
  w->playerCamera = bulletSpawn;
  w->audioService = audio;
  w->controller = MakeArmsController(ArmsAnimationFor(e));
  // False for a bazooka and for anything tagged GrenadeLauncher; Weapon::EjectCasing then returns
  // before it asks the pool.
  w->casingTemplate = !e.isBazooka && e.tag != "GrenadeLauncher";
  w->socketEjection = &s.CreateObject("SocketEjection", o)->transform();
  w->socketEjection->SetLocalPosition(Vec3(0.06f, 0.02f, 0.15f));
  // The first entry spells out std::pair to give the list its element type; the others convert to
  // it. The fire sound is absent because Weapon::GetAudioClipFire takes it from the muzzle.
  for (auto [field, clip] : {std::pair{&w->audioClipReload, "reload"}, {&w->audioClipReloadEmpty, "reload_empty"},
                             {&w->audioClipHolster, "holster"}, {&w->audioClipUnholster, "unholster"},
                             {&w->audioClipFireEmpty, "dry_click"}, {&w->audioClipBoltAction, "bolt_action"},
                             {&w->audioClipReloadOpen, "reload_open"}, {&w->audioClipReloadInsert, "reload_insert"},
                             {&w->audioClipReloadClose, "reload_close"}})
    *field = AudioClips::Get(clip);

  auto* wam = o->AddComponent<WeaponAttachmentManager>();
  wam->weaponID = id;
  // The slot whose saved selection fits this weapon: the one that names it, else its list.
  const auto primary = SaveDataManager::LoadSelectionData(true);
  const auto secondary = SaveDataManager::LoadSelectionData(false);
  // Saved selections win over the id. Weapon 3 saved just as secondary gives false although 3 is
  // below 8, a weapon named in both slots gives true, and weapon 9 named in neither gives false.
  wam->isPrimary = primary && primary->primaryWeaponID == id         ? true
                   : secondary && secondary->secondaryWeaponID == id ? false
                                                                     : id < 8;
  const WeaponAttachments& a = e.attachments;
  // Kept out of scopeArray, so index 0 there is the first entry of a.scopes, matching the scope
  // ids that the weapon table checks.
  wam->scopeDefaultBehaviour = Part<ScopeAttachment>(s, o, "ScopeDefault", layer);
  Apply(*wam->scopeDefaultBehaviour, a.scopeDefault);
  for (const ScopeEntry& se : a.scopes) {
    ScopeAttachment* sc = Part<ScopeAttachment>(s, o, "Scope " + se.name, layer);
    Apply(*sc, se);
    wam->scopeArray.push_back(sc);
  }
  for (const MuzzleEntry& me : a.muzzles) {
    auto* m = Part<MuzzleBehaviour>(s, o, "Muzzle " + me.name, layer);
    for (const std::string& sound : me.fireSounds) m->multipleAudioClips.push_back(AudioClips::Get(sound));
    // The first sound doubles as the single fire clip. One sound leaves useMultipleAudio false;
    // two or more set it.
    m->audioClipFire = m->multipleAudioClips.empty() ? nullptr : m->multipleAudioClips.front();
    m->useMultipleAudio = m->multipleAudioClips.size() > 1;
    wam->muzzleArray.push_back(m);
  }
  for (const LaserEntry& le : a.lasers) {
    auto* l = Part<LaserBehaviour>(s, o, "Laser " + le.name, layer);
    l->beamLength = le.beamLength;
    // Off until a pick fits it: the game scene fits no laser, and an unfitted one would still
    // cast its beam's ray every frame.
    l->object()->SetActive(false);
    wam->laserArray.push_back(l);
  }
  for (const GripEntry& ge : a.grips) wam->gripArray.push_back(Part<GripBehaviour>(s, o, "Grip " + ge.name, layer));
  for (const MagazineEntry& me : a.magazines) {
    auto* m = Part<MagazineBehaviour>(s, o, "Magazine " + me.name, layer);
    m->ammunitionTotal = me.ammunitionTotal;
    wam->magazineArray.push_back(m);
  }
  // The links are raw addresses inside the two components, so they hold only as long as those
  // components live. After MyDamage is written through its link, deriveDamage must run to bring
  // the three derived figures up to date.
  wam->links.roundsPerMinutes = &w->roundsPerMinutes;
  wam->links.MyDamage = &wdc->MyDamage;
  wam->links.deriveDamage = [wdc] { wdc->SetDamageValues(); };
  w->attachmentManager = wam;
  return w;
}

// Pooled casings are reused, so age and velocity start afresh on each activation. The direction is
// turned to world space once, here, and later movement of the gun does not bend the flight.
void Casing::OnEnable() {
  age_ = 0;
  velocity_ = transform().TransformDirection(ejectVelocity);
}

void Casing::OnUpdate() {
  const float dt = Time::deltaTime();
  age_ += dt;
  // Speed changes before position. From an upward 1.4 m/s, a frame of 0.02 s leaves 1.2038 m/s and
  // lifts the casing about 2.4 cm.
  velocity_.y -= gravity * dt;
  transform().SetPosition(transform().position() + velocity_ * dt);
  if (age_ >= lifeTime) {
    // Goes back to the pool that Weapon::EjectCasing draws from; without a pool it is merely
    // switched off.
    if (CustomPooler* pool = MyPooler::Instance ? MyPooler::Instance->Pool(PoolKind::CasingBullet) : nullptr)
      pool->Release(object());
    else
      object()->SetActive(false);
  }
}

void SetCasingTemplate(MyPooler& pooler, int layer) {
  // The layer is captured by value because the stored function runs after this call has returned.
  pooler.templates[static_cast<std::size_t>(PoolKind::CasingBullet)] = [layer](Scene& s, int) {
    SceneObject* o = s.CreateObject("Casing");
    o->layer = layer;
    // A rifle case seen from a hand's width off: 6 mm across, 2 cm long, lying along the barrel
    // as it leaves the port (the weapon camera's narrow view enlarges it, so no bigger).
    SceneObject* shell = s.CreateObject("Shell", o);
    shell->layer = layer;
    // The cylinder stands along its own y axis; a quarter turn about x lays it along z. Its mesh
    // is 2 units high, so a scale of 0.01 gives the 2 cm length.
    shell->transform().SetLocalRotation(Q::Euler(90, 0, 0));
    shell->transform().SetLocalScale(Vec3(0.006f, 0.01f, 0.006f));
    shell->AddComponent<MeshRenderer>(PrimitiveType::Cylinder, Color(0.85f, 0.65f, 0.25f, 1))->castShadows = false;
    // Sits on the unrotated parent, so the shell's quarter turn does not affect the ejection
    // direction.
    o->AddComponent<Casing>();
    return o;
  };
}

}  // namespace gh
