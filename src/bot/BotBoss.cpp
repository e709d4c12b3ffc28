// The bot in the boss phase: it reads the briefing for a moment and taps its continue button,
// then shoots the nearest standing crystal. It reads each attack as a player learns it: the
// wind-up names the attack, the lines are laid through where the player stands as it begins
// (the sweep takes the player's z twice, the burn chases), the meteors fall on their marks. Each
// frame it foresees a few seconds of the beams and meteors for every way it could walk on (still
// aiming) or turn and run, and takes the way that keeps clear, walking and shooting when it can.
#include <algorithm>
#include <cmath>

#include "boss/BossAnimation.h"
#include "boss/BossHazards.h"
#include "boss/Crystals.h"
#include "bot/Bot.h"
#include "bot/BotAim.h"
#include "enemies/Enemy.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "game/GameLayers.h"
#include "game/WeaponBehaviour.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/nav/Navigation.h"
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
constexpr float kShootFrom = 34;  // metres: farther than this from its crystal it walks closer
constexpr float kCrystalAimHeight = 1.6f;
constexpr float kHomeRadius = 14;  // metres round where it started that it keeps to when pressed
// The forecast: this far ahead, in steps of this, at a little under the player's own speeds.
constexpr float kHorizon = 2.4f, kStep = 0.1f;
constexpr int kSteps = 24;
constexpr float kWalkSpeed = 3.6f, kRunSpeed = 6.2f, kTurningSpeed = 2.0f;  // m/s
constexpr float kTurnRate = 540;  // degrees per second it turns to run
// What touches: the beam's capsule (0.6) and the body's (0.35); a meteor's blast (2.5) and the body.
constexpr float kBeamTouch = 0.95f, kMeteorTouch = 2.85f;
constexpr float kRoom = 1.5f;      // metres past touching it wants to keep
constexpr float kBurnStart = 7;   // metres off the aimed burn's first spot by the time it lights
// The meteor's hit window after its mark is shown (2 s to land, then 0.4 s), with a margin.
constexpr float kMeteorFrom = 2.2f, kMeteorTo = 2.7f;

float DistanceToSegment(Vec3 a, Vec3 b, Vec3 p) { return glm::length(p - Closest(a, b, p)); }
float OutQuad(float t) { return 1 - (1 - t) * (1 - t); }
float InOutQuad(float t) { return t < 0.5f ? 2 * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) / 2; }
Vec3 LerpFlat(Vec3 a, Vec3 b, float t, float y) { return Vec3(a.x + (b.x - a.x) * t, y, a.z + (b.z - a.z) * t); }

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


    // The power-ups: the terminator when hurt, else a rampage (no reloads) while a crystal is in reach.
  if (const float now = Time::unscaledTime(); now >= nextPerk_ && director) {
    nextPerk_ = now + 1.0f;
    const WeaponBehaviour* held = character->equippedWeapon;
    const bool launcher =
        held && (held->object()->tag == Tags::RocketLauncher || held->object()->tag == Tags::GrenadeLauncher);
    if (health && static_cast<float>(health->currentHp) < terminatorBelow)
      TapPerk(director->TerminatorButton, director->canBuyTerminator, "BuyTerminator");
    else if (crystal && best <= kShootFrom)
      TapPerk(director->OnFireButton, director->canBuyOnFire && !launcher && !character->reloading, "BuyRampage");
  }

  // Where to be over the next seconds: each way it could walk (keys as they are, still aiming)
  // or turn and run, scored by how close the beams and meteors it can foresee would come.
  ReadBoss();
  const Vec3 f = FlatOf(character->transform().forward()), r = FlatOf(character->transform().right());
  Vec3 want(0);
  if (crystal && best > kShootFrom) want = glm::normalize(FlatOf(crystal->transform().position() - me));
  else if (glm::length(FlatOf(home_ - me)) > kHomeRadius) want = glm::normalize(FlatOf(home_ - me));
  auto open = [&](Vec3 dir) {
    NavMeshHit hit;
    const float reach = kRunSpeed * kHorizon;
    if (scene().navigation().Raycast(me, me + dir * reach, hit)) return std::max(hit.distance - 0.5f, 0.0f);
    return reach;
  };
  struct Choice {
    int keys = -1;  // 0..7: walked with the keys (forward, forward-right, ... clockwise); -1 stand; 8: run
    Vec3 dir{0};
    float penalty = 0;
  };
  Choice pick{-1, Vec3(0), BossClearance(me, Vec3(0), 0.0f, 0.0f, 0.0f, 0.0f)};
  if (pick.penalty > 0 || glm::length(want) > 0) {
    auto better = [&](const Choice& c) {
      // Clearly safer wins; as safe: walking (it keeps shooting) over running, then the wanted way.
      if (c.penalty < pick.penalty - 1e-3f) return true;
      if (c.penalty > pick.penalty + 1e-3f) return false;
      if ((c.keys == 8) != (pick.keys == 8)) return pick.keys == 8;
      return glm::dot(c.dir, want) > glm::dot(pick.dir, want) + 1e-3f;
    };
    for (int k = 0; k < 8; ++k) {
      const float a = static_cast<float>(k) * 0.25f * kPi;
      const Vec3 dir = glm::normalize(f * std::cos(a) + r * std::sin(a));
      const Choice c{k, dir, BossClearance(me, dir, kWalkSpeed, kHorizon, kWalkSpeed, open(dir))};
      if (better(c)) pick = c;
    }
    const float heading = std::atan2(f.x, f.z);
    Choice kept{8, bossRead_.runWay, 1e9f};
    for (int k = 0; k < 16 && pick.penalty > 0; ++k) {
      const float a = static_cast<float>(k) * 0.125f * kPi;
      const Vec3 dir(std::sin(a), 0, std::cos(a));
      const float turn = std::fabs(Mathf::DeltaAngle(heading * kRad2Deg, a * kRad2Deg)) / kTurnRate;
      const Choice c{8, dir, BossClearance(me, dir, kTurningSpeed, turn, kRunSpeed, open(dir))};
      if (glm::dot(dir, bossRead_.runWay) > 0.99f) kept = c;
      if (better(c)) pick = c;
    }
    // Once running one way it keeps to it unless another is clearly safer: turning back and
    // forth it would never get up to speed.
    if (pick.keys == 8 && kept.penalty <= pick.penalty * 1.3f + 0.1f) pick = kept;
  }
  bossRead_.runWay = pick.keys == 8 ? pick.dir : Vec3(0);
  const bool running = pick.keys == 8;
  if (running) {
    Hold(ev, kFire, false);
    Look(ev, Vec3(me.x, eye.y, me.z) + pick.dir * 10.0f, dt);
    const float ahead = glm::dot(pick.dir, f);
    Hold(ev, kForward, ahead > -0.2f);
    Hold(ev, kBack, false);
    Hold(ev, kLeft, false);
    Hold(ev, kRight, false);
    Hold(ev, kRun, ahead > 0.8f);
    if (character->holdingButtonAim) Tap(ev, kAim);
    // Running it cannot shoot: a good time to fill the magazine.
    const WeaponBehaviour* held = character->equippedWeapon;
    if (held && held->GetAmmunitionCurrent() < held->GetAmmunitionTotal() && !character->reloading &&
        character->CanPlayAnimationReload())
      Tap(ev, kReload);
    return true;
  }
  const int k = pick.keys;
  Hold(ev, kForward, k == 0 || k == 1 || k == 7);
  Hold(ev, kRight, k == 1 || k == 2 || k == 3);
  Hold(ev, kBack, k == 3 || k == 4 || k == 5);
  Hold(ev, kLeft, k == 5 || k == 6 || k == 7);
  Hold(ev, kRun, false);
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
    const Vec2 sight = bot::ViewAngles(mark - eye);
    const float yawOff = Mathf::DeltaAngle(character->transform().eulerAngles().y, sight.x);
    const float pitchOff = sight.y - (look ? look->Pitch() : 0.0f);
    const float cone = std::max(fireCone, std::atan2(0.5f, std::max(glm::length(mark - eye), 0.1f)) * kRad2Deg);
    if (std::fabs(yawOff) <= cone && std::fabs(pitchOff) <= cone) {
      // Nothing but the crystal on the sight line.
      const Vec3 view = character->cameraWorld ? character->cameraWorld->transform().forward() : f;
      RaycastHit hit;
      // Beams and meteors are triggers: bullets fly through them.
      fire = !scene().physics().Raycast(eye, view, hit, glm::length(mark - eye) + 2, ~Layers::Bit(3),
                                        QueryTriggerInteraction::Ignore) ||
             !hit.collider ||
             hit.collider->object() == crystal->object();
    }
  }
  // The last round is kept: a magazine not quite empty reloads faster (1.9 s against 2.4).
  const bool last = w && w->GetAmmunitionCurrent() <= 1 && w->GetAmmunitionTotal() > 1;
  Hold(ev, kFire, fire && !last && !character->reloading && !character->holstered && !character->holstering);
  if (w && (last || !w->HasAmmunition()) && !character->reloading && character->CanPlayAnimationReload()) Tap(ev, kReload);
  return true;
}

void Bot::ReadBoss() {
  BossRead& r = bossRead_;
  const float now = Time::time();
  const std::string_view step = boss->phaseStep();
  if (step == "wind_up") {
    const float at = boss->phaseStepTime() + BossAnimation::kWindUpSeconds;
    if (r.attack != boss->attackType || std::fabs(r.attackAt - at) > 1e-4f) {
      r.attack = boss->attackType;
      r.attackAt = at;
      r.aimed = r.secondAimed = false;
    }
  } else if (step == "attack" && !r.aimed) {
    // The lines go through where the player stood as the attack began: this frame's spot.
    r.aimed = true;
    r.aimedAt = character->transform().position();
  }
  if (r.attack == 2 && r.aimed && !r.secondAimed && now - r.attackAt >= 4) {
    r.secondAimed = true;
    r.secondZ = character->transform().position().z;
  }
  const bool falling = boss->attackType == 4 && step == "attack";
  const std::size_t marks = std::min<std::size_t>(boss->beforeMeteorites.size(), BossRead::kMarks);
  for (std::size_t i = 0; i < marks; ++i) {
    const SceneObject* m = boss->beforeMeteorites[i];
    const bool on = m && m->activeInHierarchy();
    if (on) {
      const Vec3 at = m->transform().position();
      if (!r.markOn[i] || glm::length(at - r.markAt[i]) > 0.01f) r.markSince[i] = falling ? now : -100.0f;
      r.markAt[i] = at;
    }
    r.markOn[i] = on;
  }
}

float Bot::BossClearance(Vec3 me, Vec3 dir, float firstSpeed, float firstFor, float thenSpeed, float open) const {
  const BossRead& r = bossRead_;
  const float now = Time::time();
  const Vec3 mouth = boss->laserStartPosition ? boss->laserStartPosition->position() : boss->transform().position();
  const float groundY = boss->hitPointY;
  Vec3 burn = boss->fireTransform ? boss->fireTransform->position() : me;
  const bool firstOn = boss->LC && boss->LC->object()->activeSelf();
  const bool secondOn = boss->LC2 && boss->LC2->object()->activeSelf();
  bool aimed = r.aimed, secondAimed = r.secondAimed;
  Vec3 aimedAt = r.aimedAt;
  float secondZ = r.secondZ;
  const float chase = 1 - std::exp(-boss->lerpSpeed * kStep);
  float penalty = 0;
  for (int k = 0; k <= kSteps; ++k) {
    const float tau = static_cast<float>(k) * kStep;
    const float moved = std::min(open, firstSpeed * std::min(tau, firstFor) + thenSpeed * std::max(tau - firstFor, 0.0f));
    const Vec3 p = me + dir * moved;
    const float a = now + tau - r.attackAt;  // seconds into the attack
    if (a >= 0 && !aimed) {  // it will aim where this way has the player then
      aimed = true;
      aimedAt = p;
    }
    // A beam that went out has done its attack; one still to come is foreseen.
    const bool live = now < r.attackAt || firstOn || secondOn;
    Vec3 ends[2];
    int n = 0;
    float room = 1e9f;
    switch (live ? r.attack : 0) {
      case 1:
        if (a < 0) {
          // It lights on its spot: not under that line then, and well off the spot.
          room = glm::length(FlatOf(p - burn)) - kBurnStart;
          ends[n++] = burn;
        } else if (a < BossAnimation::kBurnSeconds + 0.5f) {
          if (k > 0 && a < BossAnimation::kBurnSeconds) burn = LerpFlat(burn, p, chase, burn.y);
          ends[n++] = burn;
        }
        break;
      case 2:
        if (a >= 0 && a < 8.5f) {
          const float z1 = aimedAt.z;
          if (a >= 4 && !secondAimed) {
            secondAimed = true;
            secondZ = p.z;
          }
          const float from = boss->sweepFromX, to = boss->sweepToX;
          float x = from, z = z1;
          if (a >= 1 && a < 4) x = from + (to - from) * OutQuad((a - 1) / 3);
          else if (a >= 4 && a < 5) x = to, z = z1 + (secondZ - z1) * (a - 4);
          else if (a >= 5 && a < 8) x = to + (from - to) * OutQuad((a - 5) / 3), z = secondZ;
          else if (a >= 8) z = secondZ;
          ends[n++] = Vec3(x, groundY, z);
        }
        break;
      case 3:
      case 5:
        if (a >= 0 && a < 4) {
          auto line = [&](Vec3 rest) {
            const Vec3 d = V3::Normalized(r.attack == 3 ? rest - (aimedAt + Vec3(0, 0.05f, 0)) : FlatOf(rest - aimedAt));
            const Vec3 beyond(aimedAt.x - 12 * d.x, groundY, aimedAt.z - 12 * d.z);
            if (a < 1.5f) return LerpFlat(rest, beyond, InOutQuad(a / 1.5f), groundY);
            if (a < 3) return LerpFlat(beyond, rest, InOutQuad((a - 1.5f) / 1.5f), groundY);
            return Vec3(rest.x, groundY, rest.z);
          };
          if (r.attack == 3) {
            ends[n++] = line(boss->forwardLineRest);
          } else {
            if (boss->leftBeamStartPos) ends[n++] = line(boss->leftBeamStartPos->position());
            if (boss->rightBeamStartPos) ends[n++] = line(boss->rightBeamStartPos->position());
          }
        }
        break;
      default:
        break;
    }
    for (int i = 0; i < n; ++i)
      for (float h : {0.35f, 0.9f, 1.45f})
        room = std::min(room, DistanceToSegment(mouth, ends[i], p + Vec3(0, h, 0)) - kBeamTouch);
    const std::size_t marks = std::min<std::size_t>(boss->beforeMeteorites.size(), BossRead::kMarks);
    for (std::size_t i = 0; i < marks; ++i) {
      const float since = now + tau - r.markSince[i];
      if (r.markOn[i] && since >= kMeteorFrom && since <= kMeteorTo)
        room = std::min(room, glm::length(FlatOf(p - r.markAt[i])) - kMeteorTouch);
    }
    if (room < kRoom) penalty += (kRoom - room) * (kRoom - room) * (k == 0 ? 0.2f : 1.0f);
  }
  return penalty;
}

}  // namespace gh
