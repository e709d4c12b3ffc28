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
constexpr float kBurnClearance = 4.5f;
constexpr float kMarkMargin = 1.5f;
constexpr float kShootFrom = 24;  // metres: farther than this from its crystal it walks closer
constexpr float kCrystalAimHeight = 1.6f;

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

  // What to keep away from.
  Vec3 away(0);
  const Vec3 body = me + Vec3(0, 1, 0);
  auto fleeLine = [&](const LineRenderer* line, const LineCollider* hit) {
    if (!line || !line->enabled() || !hit || !hit->object()->activeSelf() || line->positionCount() < 2) return;
    const Vec3 a = line->WorldPosition(0), b = line->WorldPosition(1);
    const Vec3 q = Closest(a, b, body);
    const Vec3 off = FlatOf(me - q);
    const float d = glm::length(off);
    if (d < kBeamClearance) away += d > 1e-3f ? off / d : FlatOf(me - b);
    const Vec3 end = FlatOf(me - b);
    const float e = glm::length(end);
    if (e < kBurnClearance && e > 1e-3f) away += end / e * 1.5f;
  };
  fleeLine(boss->lr, boss->LC);
  fleeLine(boss->lr2, boss->LC2);
  for (std::size_t i = 0; i < boss->beforeMeteorites.size(); ++i) {
    const SceneObject* mark = boss->beforeMeteorites[i];
    if (!mark || !mark->activeInHierarchy() || boss->attackType != 4) continue;
    const Vec3 off = FlatOf(me - mark->transform().position());
    const float d = glm::length(off);
    const float reach = mark->transform().lossyScale().x * 0.5f + kMarkMargin + 2.0f;
    if (d < reach) away += d > 1e-3f ? off / d : Vec3(1, 0, 0);
  }

  // Walk: away from danger first, else near enough to its crystal.
  Vec3 way(0);
  bool run = false;
  if (glm::length(away) > 1e-3f) {
    way = glm::normalize(away);
    run = true;
  } else if (crystal && best > kShootFrom) {
    way = glm::normalize(FlatOf(crystal->transform().position() - me));
  }
  const Vec3 f = FlatOf(character->transform().forward()), r = FlatOf(character->transform().right());
  const float ahead = glm::dot(way, f), side = glm::dot(way, r);
  Hold(ev, kForward, ahead > 0.35f);
  Hold(ev, kBack, ahead < -0.35f);
  Hold(ev, kRight, side > 0.35f);
  Hold(ev, kLeft, side < -0.35f);
  Hold(ev, kRun, run && ahead > 0.7f);
  if (character->holdingButtonAim) Tap(ev, kAim);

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
