// The bot in the boss phase: it reads the briefing for a moment and taps its continue button,
// then shoots the nearest standing crystal while walking away from whatever of the boss's
// attacks is near (a beam's low part, its burning end, a meteor's mark).
#include <algorithm>
#include <cmath>

#include "boss/BossAnimation.h"
#include "boss/BossHazards.h"
#include "boss/Crystals.h"
#include "bot/Bot.h"
#include "bot/BotAim.h"
#include "enemies/Enemy.h"
#include "flow/MyGameManager.h"
#include "game/WeaponBehaviour.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/UI.h"
#include "platform/ui/Widgets.h"
#include "player/CameraLook.h"
#include "player/Character.h"

namespace gh {
namespace {

Vec3 FlatOf(Vec3 v) { return Vec3(v.x, 0, v.z); }

// The nearest point of segment ab to p.
Vec3 Closest(Vec3 a, Vec3 b, Vec3 p) {
  const Vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  if (len2 < 1e-8f) return a;
  return a + ab * std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
}

// How far from a beam's line, and from its burning end, the bot wants to stay (metres).
constexpr float kBeamClearance = 3.5f;
constexpr float kMarkReach = 5.0f;  // metres from a meteor's mark (its blast is 2.5)
constexpr float kShootFrom = 24;  // metres: farther than this from its crystal it walks closer
constexpr float kCrystalAimHeight = 1.6f;
constexpr float kHomeRadius = 14;  // metres round where it started that it keeps to when pressed

}  // namespace

bool Bot::PlayBoss(InputEvents& ev, float dt) {
  if (!boss) return false;
  if (boss->briefingShown()) {
    ReleaseAll(ev);
    pendingTurn_ = Vec2(0);
    if (bossAnswered_) return true;
    if (bossSeen_ < 0) bossSeen_ = Time::unscaledTime();
    if (Time::unscaledTime() - bossSeen_ < panelDelay || !boss->continueButton) return true;
    bossAnswered_ = true;
    const bool ok = scene().ui().Tap(boss->continueButton->object()->Path());
    Trace::Emit(TraceEvents::BotPanel, {{"panel", std::string_view(boss->UI_CrystalInfoPanel->name)},
                                        {"button", std::string_view(boss->continueButton->object()->name)},
                                        {"ok", ok}});
    return true;
  }
  bossSeen_ = -1;
  bossAnswered_ = false;
  if (!boss->phaseRunning()) return false;
  const Vec3 me = character->transform().position();
  float zombieDistance = 0;
  if (bot::NearestLiving(director->zombieT, director->bossZombies, me, &zombieDistance)) return false;
  target_ = nullptr;

  // The nearest standing crystal.
  CrystalController* crystal = nullptr;
  float best = 1e30f;
  for (CrystalController* c : boss->Crystals) {
    if (!c || !c->object()->activeSelf() || c->alreadyDisabled) continue;
    const float d = glm::length(FlatOf(c->transform().position() - me));
    if (d < best) best = d, crystal = c;
  }
  const Vec3 eye = character->cameraWorld ? character->cameraWorld->transform().position() : me;

  // What to keep away from: a shown beam's low part and burning end, and what the attack being
  // wound up will sweep (its lines are laid where the player stands when it begins).
  Vec3 away(0);
  const Vec3 body = me + Vec3(0, 1, 0);
  auto fleeLine = [&](const LineRenderer* line, const LineCollider* hit) {
    if (!line || !line->enabled() || !hit || !hit->object()->activeSelf() || line->positionCount() < 2) return;
    const Vec3 a = line->WorldPosition(0), b = line->WorldPosition(1);
    const Vec3 q = Closest(a, b, body);
    const Vec3 off = FlatOf(me - q);
    const float d = glm::length(off);
    if (d < kBeamClearance) away += d > 1e-3f ? off / d : FlatOf(me - b);
  };
  fleeLine(boss->lr, boss->LC);
  fleeLine(boss->lr2, boss->LC2);
  const Vec3 bossAt = boss->object()->transform().position();
  switch (boss->attackType) {
    case 1:  // the burn starts under the player and follows: keep ahead of it
      if (boss->fireTransform) {
        const Vec3 off = FlatOf(me - boss->fireTransform->position());
        const float d = glm::length(off);
        // Its low part reaches back toward the boss: off to the far side.
        const Vec3 back = FlatOf(me - bossAt);
        if (d < 9) away += (d > 1e-3f ? off / d * 2.0f : Vec3(1, 0, 0)) + (glm::length(back) > 1e-3f ? glm::normalize(back) : Vec3(0));
      }
      break;
    case 2:  // a sweep along x at the follow point's z; its low part reaches back toward the boss
      if (boss->laserTranformFollow) {
        const float side = boss->laserTranformFollow->position().z >= bossAt.z ? 1.0f : -1.0f;
        const float beyond = (me.z - boss->laserTranformFollow->position().z) * side;
        if (beyond < 3.5f && beyond > -14) away += Vec3(0, 0, side) * 2.0f;
      }
      break;
    case 3: {  // a line from its rest through the player: sideways off it
      Vec3 along = FlatOf(me - boss->forwardLineRest);
      if (glm::length(along) > 1e-3f) {
        along = glm::normalize(along);
        away += Vec3(along.z, 0, -along.x) * bossStrafe_;
      }
      break;
    }
    case 5: {  // two lines from the sides crossing where the player stood: beyond them, away from the boss
      const Vec3 off = FlatOf(me - bossAt);
      if (glm::length(off) > 1e-3f) {
        const Vec3 u = glm::normalize(off);
        away += u + Vec3(u.z, 0, -u.x) * (0.5f * bossStrafe_);
      }
      break;
    }
    default:
      break;
  }
  for (std::size_t i = 0; i < boss->beforeMeteorites.size(); ++i) {
    const SceneObject* mark = boss->beforeMeteorites[i];
    if (!mark || !mark->activeInHierarchy() || boss->attackType != 4) continue;
    const Vec3 off = FlatOf(me - mark->transform().position());
    const float d = glm::length(off);
    if (d < kMarkReach) away += d > 1e-3f ? off / d : Vec3(1, 0, 0);
  }
  // Never into a corner: the walls push back toward the open middle it started from.
  if (glm::length(away) > 1e-3f) {
    const Vec3 toHome = FlatOf(home_ - me);
    const float far = glm::length(toHome);
    if (far > kHomeRadius) away += toHome / far * std::min((far - kHomeRadius) / 6.0f, 2.0f);
  }
  // Walking into a wall or block: the other way round next time.
  if (glm::length(away) > 1e-3f && glm::length(FlatOf(me - bossLast_)) < 0.5f * dt) bossStrafe_ = -bossStrafe_;
  bossLast_ = me;

  // Walk: away from danger first, else near enough to its crystal.
  Vec3 way(0);
  bool run = false;
  if (glm::length(away) > 1e-3f) {
    way = glm::normalize(away);
    run = true;
  } else if (crystal && best > kShootFrom) {
    way = glm::normalize(FlatOf(crystal->transform().position() - me));
  } else if (glm::length(FlatOf(home_ - me)) > kHomeRadius) {
    way = glm::normalize(FlatOf(home_ - me));
  }
  const Vec3 f = FlatOf(character->transform().forward()), r = FlatOf(character->transform().right());
  const float ahead = glm::dot(way, f), side = glm::dot(way, r);
  Hold(ev, kForward, ahead > 0.35f);
  Hold(ev, kBack, ahead < -0.35f);
  Hold(ev, kRight, side > 0.35f);
  Hold(ev, kLeft, side < -0.35f);
  Hold(ev, kRun, run && ahead > 0.7f);
  if (character->holdingButtonAim) Tap(ev, kAim);

  // A beam on and near, or a meteor coming: it turns and runs the way off, shooting later.
  const bool beamOn = (boss->LC && boss->LC->object()->activeSelf()) || (boss->LC2 && boss->LC2->object()->activeSelf());
  if (glm::length(away) > 1e-3f && (beamOn || boss->attackType == 4)) {
    Hold(ev, kFire, false);
    Look(ev, Vec3(me.x, eye.y, me.z) + way * 10.0f, dt);
    Hold(ev, kForward, ahead > -0.2f);
    Hold(ev, kBack, false);
    Hold(ev, kRun, ahead > 0.8f);
    return true;
  }
  if (!crystal) {
    Hold(ev, kFire, false);
    if (boss->headTransform) Look(ev, boss->headTransform->position(), dt);
    return true;
  }
  // The sights on the crystal's middle, off by the hand's width the bullets leave from.
  Vec3 mark = crystal->transform().position() + Vec3(0, kCrystalAimHeight, 0);
  if (const Transform* spawn = character->spawnBulletPosition) mark += eye - spawn->position();
  Look(ev, mark, dt);
  WeaponBehaviour* w = character->equippedWeapon;
  bool fire = false;
  if (w && w->HasAmmunition()) {
    const Vec2 want = bot::ViewAngles(mark - eye);
    const float yawOff = Mathf::DeltaAngle(character->transform().eulerAngles().y, want.x);
    const float pitchOff = want.y - (look ? look->Pitch() : 0.0f);
    const float cone = std::max(fireCone, std::atan2(0.5f, std::max(glm::length(mark - eye), 0.1f)) * kRad2Deg);
    if (std::fabs(yawOff) <= cone && std::fabs(pitchOff) <= cone) {
      // Nothing but the crystal on the sight line.
      const Vec3 view = character->cameraWorld ? character->cameraWorld->transform().forward() : f;
      RaycastHit hit;
      fire = !scene().physics().Raycast(eye, view, hit, glm::length(mark - eye) + 2, ~Layers::Bit(3)) || !hit.collider ||
             hit.collider->object() == crystal->object();
    }
  }
  Hold(ev, kFire, fire && !character->reloading && !character->holstered && !character->holstering);
  if (w && !w->HasAmmunition() && !character->reloading && character->CanPlayAnimationReload()) Tap(ev, kReload);
  return true;
}

}  // namespace gh
