#include "bot/Bot.h"

#include <algorithm>
#include <cmath>

#include "bot/BotAim.h"
#include "enemies/Enemy.h"
#include "enemies/ZombieBody.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "game/WeaponBehaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/UI.h"
#include "platform/ui/Widgets.h"
#include "player/CameraLook.h"
#include "player/Character.h"
#include "player/Inventory.h"
#include "player/PlayerControls.h"

namespace gh {
namespace {
// Degrees of view per pixel of mouse movement before the player's own scales.
constexpr float kDegreesPerPixel = Input::kMouseSensitivity;
// A body's half width, metres: the cone it fires within widens for near targets.
constexpr float kBodyHalfWidth = 0.35f;
// Below this the view is on its mark; no mouse movement is sent.
constexpr float kDeadZone = 0.05f;
// Share of the head's radius the sights must be within to fire at it.
constexpr float kHeadMargin = 0.7f;

Vec3 Flat(Vec3 v) { return Vec3(v.x, 0, v.z); }
}  // namespace

void Bot::OnCreate() {
  const PlayerAction actions[kKeyCount] = {PlayerAction::Forward, PlayerAction::Back,   PlayerAction::Left,
                                           PlayerAction::Right,   PlayerAction::Fire,   PlayerAction::Aim,
                                           PlayerAction::Reload,  PlayerAction::Jump,   PlayerAction::Run,
                                           PlayerAction::Grenade};
  for (int k = 0; k < kKeyCount; ++k) codes_[k] = PlayerControls::Key(actions[k]);
  if (newGameButton) newGamePath_ = newGameButton->object()->Path();
}

void Bot::OnEnable() {
  if (Input* in = Engine::services().input(); in && !registered_) {
    in->AddBackend(this);
    registered_ = true;
  }
}

void Bot::OnDisable() {
  Input* in = Engine::services().input();
  if (!in || !registered_) return;
  // A person lets go of everything when they leave; so does the bot.
  ReleaseAll(*in);
  in->RemoveBackend(this);
  registered_ = false;
}

// ---------------------------------------------------------------- keys

void Bot::Hold(InputEvents& ev, Key k, bool down) {
  if (held_[k] == down) return;
  held_[k] = down;
  ev.Key(codes_[k], down);
}

// Down this frame, up the next; not again until a frame later, so each tap is seen as a press.
void Bot::Tap(InputEvents& ev, Key k) {
  if (held_[k] || frame_ - tapFrame_[k] < 2) return;
  Hold(ev, k, true);
  tapFrame_[k] = frame_;
}

void Bot::ReleaseAll(InputEvents& ev) {
  for (int k = 0; k < kKeyCount; ++k) Hold(ev, static_cast<Key>(k), false);
}

// ---------------------------------------------------------------- the frame

void Bot::Poll(InputEvents& ev) {
  ++frame_;
  // Taps of the last frame come up.
  for (int k = 0; k < kKeyCount; ++k)
    if (held_[k] && tapFrame_[k] == frame_ - 1) Hold(ev, static_cast<Key>(k), false);

  if (AnswerLevelPanel(ev) || AnswerPanels(ev)) return;
  if (!character || !director) return;
  const float dt = Time::unscaledDeltaTime();
  if (PlayBuildPhase(ev, dt)) return;
  if (PlayBoss(ev, dt)) return;
  const Vec3 me = character->transform().position();
  if (!homeSet_) {
    home_ = me;
    homeSet_ = true;
  }

  float distance = 0;
  Enemy* nearest = bot::NearestLiving(director->zombieT, director->bossZombies, me, &distance);
  if (nearest && target_ && nearest != target_ && !target_->dead && target_->object()->activeInHierarchy()) {
    const float held = glm::length(Flat(target_->transform().position() - me));
    const bool danger = distance < dangerDistance && held > 2 * distance;
    if (!danger) nearest = target_, distance = held;
  }
  if (nearest != target_) {
    target_ = nearest;
    targetVelocity_ = Vec3(0);
    if (nearest) targetLast_ = nearest->transform().position();
    Trace::Emit(TraceEvents::BotTarget, {{"zombie", nearest ? std::string_view(nearest->object()->name) : std::string_view()},
                                         {"distance", distance}});
  }

  if (target_) {
    const Vec3 at = target_->transform().position();
    if (dt > 0) targetVelocity_ = (at - targetLast_) / dt;
    targetLast_ = at;
    const Vec3 eye = character->cameraWorld ? character->cameraWorld->transform().position() : me;
    Move(ev, distance, at, dt);
    // Running, it looks where it runs; otherwise at its mark.
    if (mode_ == Mode::Run)
      Look(ev, Vec3(me.x, eye.y, me.z) + runWay_ * 10.0f, dt);
    else
      Look(ev, AimPoint(eye, distance, nullptr), dt);
  } else {
    // Between waves: back home, facing where the zombies come from.
    const Vec3 eye = character->cameraWorld ? character->cameraWorld->transform().position() : me;
    Look(ev, Vec3(director->spawnPoint.x, eye.y, director->spawnPoint.z), dt);
    Move(ev, 0, home_, dt);
  }
  Weapons(ev, distance);
  Extras(ev, distance);
}

Vec3 Bot::AimPoint(Vec3 eye, float distance, float* cone) const {
  const float scale = target_->transform().lossyScale().y;
  Vec3 aim = targetLast_ + Vec3(0, aimHeight * scale, 0);
  float half = kBodyHalfWidth * scale;
  // The head takes a full-damage hit and slows the zombie; worth it while it is big enough in
  // the sights, and not while the ragdoll or a missing body leaves no head to find.
  const ZombieBody* body = target_->body;
  if (distance < headDistance && body && body->head) {
    const ZombieBoneSpec& spec = ZombieBones()[2];
    aim = body->head->TransformPoint(spec.along * 0.5f);
    half = spec.radius * scale * kHeadMargin;
  }
  // Bullets leave from the spawn point, a hand's width off the eye and parallel to the view: the
  // sights go that far off the mark so the shot's line meets it.
  if (const Transform* spawn = character->spawnBulletPosition) aim += eye - spawn->position();
  // A bullet's ray settles its mark as it leaves: no lead but the frame it takes to fire.
  WeaponBehaviour* w = character->equippedWeapon;
  const bool ray = !w || w->HitsAtLaunch();
  const float speed = w && w->GetProjectileSpeed() > 0 ? w->GetProjectileSpeed() : fallbackProjectileSpeed;
  const Vec3 led = ray ? aim + targetVelocity_ * Time::deltaTime() : bot::LeadPoint(eye, aim, targetVelocity_, speed);
  if (cone) *cone = std::max(fireCone, std::atan2(half, std::max(glm::length(led - eye), 0.1f)) * kRad2Deg);
  return led;
}

bool Bot::ClearShot(Vec3 eye, float reach) const {
  // The layers a bullet's ray sees: all but the player's own.
  const LayerMask mask = ~Layers::Bit(3);
  const Vec3 view = character->cameraWorld ? character->cameraWorld->transform().forward() : character->transform().forward();
  RaycastHit hit;
  if (!scene().physics().Raycast(eye, view, hit, reach, mask) || !hit.collider) return true;
  const SceneObject* root = hit.collider->object();
  while (root->parent()) root = root->parent();
  return root == target_->object();
}

// Turns the view toward `at` with mouse movement: a share of what is left each frame, less what
// was sent last frame and is still on its way (the view shows it one frame late).
void Bot::Look(InputEvents& ev, Vec3 at, float dt) {
  const Vec3 eye = character->cameraWorld ? character->cameraWorld->transform().position()
                                          : character->transform().position();
  const Vec2 want = bot::ViewAngles(at - eye);
  const float yaw = character->transform().eulerAngles().y;
  const float pitch = look ? look->Pitch() : 0.0f;
  Vec2 error(Mathf::DeltaAngle(yaw, want.x), want.y - pitch);
  error -= pendingTurn_;
  const float maxStep = maxTurnSpeed * std::max(dt, 0.0f);
  Vec2 turn = error * turnGain;
  turn.x = std::clamp(turn.x, -maxStep, maxStep);
  turn.y = std::clamp(turn.y, -maxStep, maxStep);
  if (std::fabs(turn.x) < kDeadZone) turn.x = 0;
  if (std::fabs(turn.y) < kDeadZone) turn.y = 0;
  pendingTurn_ = turn;
  if (turn.x == 0 && turn.y == 0) return;

  // Degrees per pixel as the character and the camera look scale the mouse.
  const Vec2 sens = look ? look->sensitivity : Vec2(1);
  float scope = 1;
  if (character->aiming && character->equippedWeaponScope)
    scope = character->equippedWeaponScope->GetMultiplierMouseSensitivity();
  const float per = kDegreesPerPixel * character->mouseLookScale * scope;
  if (per <= 0 || sens.x == 0 || sens.y == 0) return;
  Vec2 pixels(turn.x / (per * sens.x), turn.y / (per * sens.y));
  if (character->invertLook) pixels.y = -pixels.y;
  ev.MouseMotion(Input::mousePosition(), pixels);
}

namespace {
// The eight ways the movement keys walk, in the body's frame (x right, z forward), clockwise
// from straight ahead; the keys held for each.
struct KeyWay {
  float x, z;
  bool forward, back, left, right;
};
constexpr float kDiag = 0.70710678f;
constexpr KeyWay kKeyWays[8] = {
    {0, 1, true, false, false, false},      {kDiag, kDiag, true, false, false, true},
    {1, 0, false, false, false, true},      {kDiag, -kDiag, false, true, false, true},
    {0, -1, false, true, false, false},     {-kDiag, -kDiag, false, true, true, false},
    {-1, 0, false, false, true, false},     {-kDiag, kDiag, true, false, true, false},
};
// Open navmesh shorter than this along a way is as good as a wall.
constexpr float kBlocked = 1.5f;
// A zombie within this of the line walked along stands in the way.
constexpr float kLaneHalfWidth = 1.8f;
}  // namespace

void Bot::SetMode(Mode m, Vec3 me, float nearest) {
  if (m == mode_ && modeTraced_) return;
  mode_ = m;
  modeTraced_ = true;
  runClock_ = 0;
  const char* names[] = {"fight", "run", "home"};
  Trace::Emit(TraceEvents::BotMode,
              {{"mode", names[static_cast<int>(m)]}, {"x", me.x}, {"z", me.z}, {"nearest", nearest}});
}

Vec3 Bot::WayOff(Vec3 me) {
  Vec3 off(0);
  for (const auto* list : {&director->zombieT, &director->bossZombies})
    for (const Enemy* e : *list) {
      if (!e || e->dead || !e->object()->activeInHierarchy()) continue;
      const Vec3 d = Flat(me - e->transform().position());
      const float len = glm::length(d);
      if (len > retreatDistance * 1.5f || len < 1e-3f) continue;
      off += d / (len * std::max(len, 1.0f));  // unit, weighed by 1 / distance
    }
  if (glm::length(off) > 1e-4f) off = glm::normalize(off);

  // Round where it started (the open middle of the arena): along the circle, the same way round
  // unless the zombies say otherwise, drawn back from farther out and pushed out from nearer in.
  Vec3 in = Flat(home_ - me);
  const float r = glm::length(in);
  Vec3 want = off;
  if (r > 1e-3f) {
    in /= r;
    Vec3 along(in.z, 0, -in.x);
    if (glm::dot(along * orbitSign_, off) < -0.3f) orbitSign_ = -orbitSign_;
    along *= orbitSign_;
    want += along * 0.6f + in * std::clamp((r - orbitRadius) / orbitRadius, -1.0f, 1.0f);
  }
  return glm::length(want) > 1e-4f ? glm::normalize(want) : Vec3(0);
}

float Bot::WayScore(Vec3 me, Vec3 dir, Vec3 want) const {
  float open = probeDistance;
  NavMeshHit hit;
  if (scene().navigation().Raycast(me, me + dir * probeDistance, hit)) open = hit.distance;
  float score = glm::dot(dir, want) + 0.8f * open / probeDistance;
  if (open < kBlocked) score -= 3;
  for (const auto* list : {&director->zombieT, &director->bossZombies})
    for (const Enemy* e : *list) {
      if (!e || e->dead || !e->object()->activeInHierarchy()) continue;
      const Vec3 d = Flat(e->transform().position() - me);
      const float ahead = glm::dot(d, dir);
      if (ahead <= 0 || ahead > probeDistance * 1.5f) continue;
      if (glm::length(d - dir * ahead) < kLaneHalfWidth) score -= 2.0f * (1.0f - ahead / (probeDistance * 1.5f));
    }
  return score;
}

// The car near: walks straight away from it.
bool Bot::KeepClearOfCar(InputEvents& ev) {
  if (!car) return false;
  const Vec3 away = Flat(character->transform().position() - car->position());
  if (glm::length(away) >= carClearance) return false;
  const Vec3 f = Flat(character->transform().forward()), r = Flat(character->transform().right());
  const float ahead = glm::dot(away, f), side = glm::dot(away, r);
  Hold(ev, kForward, ahead > 0.3f);
  Hold(ev, kBack, ahead < -0.3f);
  Hold(ev, kRight, side > 0.3f);
  Hold(ev, kLeft, side < -0.3f);
  return true;
}

// Fights facing its target while walking the best of the eight key ways off; turns and runs when
// one gets too close; with no zombie, walks home.
void Bot::Move(InputEvents& ev, float distance, Vec3 goal, float dt) {
  if (KeepClearOfCar(ev)) return;
  const Vec3 me = character->transform().position();
  const Vec3 f = Flat(character->transform().forward()), r = Flat(character->transform().right());
  int keys = -1;
  bool run = false;
  if (!target_) {
    SetMode(Mode::Home, me, 0);
    const Vec3 to = Flat(goal - me);
    if (glm::length(to) > homeRadius) {
      const Vec3 way = glm::normalize(to);
      float best = -2;
      for (int k = 0; k < 8; ++k) {
        const float s = glm::dot(f * kKeyWays[k].z + r * kKeyWays[k].x, way);
        if (s > best) best = s, keys = k;
      }
    }
  } else {
    if (mode_ == Mode::Run) {
      runClock_ += dt;
      if (distance > fightAbove || runClock_ > maxRunTime) SetMode(Mode::Fight, me, distance);
    } else if (distance < runBelow && !character->reloading) {
      SetMode(Mode::Run, me, distance);
    } else {
      SetMode(Mode::Fight, me, distance);
    }
    const Vec3 want = WayOff(me);
    if (mode_ == Mode::Run) {
      // The freest way off of sixteen, kept unless another is clearly better.
      float best = WayScore(me, runWay_, want) + 0.3f;
      for (int k = 0; k < 16; ++k) {
        const float a = k * (kPi / 8);
        const Vec3 dir(std::sin(a), 0, std::cos(a));
        const float s = WayScore(me, dir, want);
        if (s > best) best = s, runWay_ = dir;
      }
      // Walk the key way nearest to it while turning; run once it is straight ahead.
      float near = -2;
      for (int k = 0; k < 8; ++k) {
        const float s = glm::dot(f * kKeyWays[k].z + r * kKeyWays[k].x, runWay_);
        if (s > near) near = s, keys = k;
      }
      run = keys == 0 && near > 0.9f;
    } else if (distance > approachDistance) {
      keys = 0;  // straight at it: a straggler far off is fetched, not waited for
    } else if (distance < retreatDistance) {
      float best = -1e9f;
      for (int k = 0; k < 8; ++k) {
        const Vec3 dir = f * kKeyWays[k].z + r * kKeyWays[k].x;
        const float s = WayScore(me, dir, want) + (k == lastKeys_ ? 0.15f : 0.0f);
        if (s > best) best = s, keys = k;
      }
    }
  }
  lastKeys_ = keys;
  const KeyWay none{0, 0, false, false, false, false};
  const KeyWay& w = keys >= 0 ? kKeyWays[keys] : none;
  Hold(ev, kForward, w.forward);
  Hold(ev, kBack, w.back);
  Hold(ev, kLeft, w.left);
  Hold(ev, kRight, w.right);
  Hold(ev, kRun, run);
}

// Fire while on target, aim for far ones, reload or switch when the magazine is out.
void Bot::Weapons(InputEvents& ev, float distance) {
  WeaponBehaviour* w = character->equippedWeapon;
  bool fire = false;
  if (target_ && mode_ == Mode::Fight && w && w->HasAmmunition()) {
    const Vec3 eye = character->cameraWorld ? character->cameraWorld->transform().position()
                                            : character->transform().position();
    float cone = fireCone;
    const Vec3 mark = AimPoint(eye, distance, &cone);
    const Vec2 want = bot::ViewAngles(mark - eye);
    const float yawOff = Mathf::DeltaAngle(character->transform().eulerAngles().y, want.x);
    const float pitchOff = want.y - (look ? look->Pitch() : 0.0f);
    // Something else nearer on the sight line (a gate, a wall, a bunker) takes the rounds.
    fire = std::fabs(yawOff) <= cone && std::fabs(pitchOff) <= cone &&
           ClearShot(eye, std::max(glm::length(mark - eye) - 0.5f, 0.0f));
  }
  Hold(ev, kFire, fire && !character->reloading && !character->holstered && !character->holstering);

  const bool wantAim = target_ && mode_ == Mode::Fight && distance > aimDistance && w && w->HasAmmunition() && !character->reloading;
  if (wantAim != character->holdingButtonAim) Tap(ev, kAim);

  // A change under way (put away, not yet taken out) is left to finish: another notch would
  // turn straight back to the weapon just left.
  if (!w || character->reloading || character->holstered || !character->CanChangeWeapon()) return;
  Inventory* inv = character->inventory;
  if (!w->HasAmmunition()) {
    WeaponBehaviour* other = inv && inv->Count() > 1 ? inv->Get(inv->GetNextIndex()) : nullptr;
    if (other && other != w && other->HasAmmunition() && target_ && distance < switchDistance) {
      // The wheel, one notch: the next carried weapon.
      if (frame_ - wheelFrame_ >= 2) {
        ev.Wheel(Vec2(0, 1));
        wheelFrame_ = frame_;
      }
      return;
    }
    if (character->CanPlayAnimationReload()) Tap(ev, kReload);
    return;
  }
  // A lull: top up a half-empty magazine.
  const bool calm = !target_ || distance > calmDistance;
  if (calm && w->GetAmmunitionCurrent() * 2 <= w->GetAmmunitionTotal() && character->CanPlayAnimationReload())
    Tap(ev, kReload);
}

// ---------------------------------------------------------------- panels

// The level-up panel: read for a moment (the game is frozen), then the damage tier when there is
// a choice (more damage is what it needs most), else carry on.
bool Bot::AnswerLevelPanel(InputEvents& ev) {
  if (!levelPanel || !levelPanel->activeInHierarchy()) {
    levelSeen_ = -1;
    levelAnswered_ = false;
    return false;
  }
  ReleaseAll(ev);
  pendingTurn_ = Vec2(0);
  if (levelAnswered_) return true;
  if (levelSeen_ < 0) levelSeen_ = Time::unscaledTime();
  if (Time::unscaledTime() - levelSeen_ < panelDelay) return true;
  Button* pick = nullptr;
  if (tierButtons.size() >= 3 && tierButtons[2] && tierButtons[2]->object()->activeInHierarchy())
    pick = tierButtons[2];
  else if (continueButton && continueButton->object()->activeInHierarchy())
    pick = continueButton;
  if (!pick) return true;
  levelAnswered_ = true;
  const bool ok = scene().ui().Tap(pick->object()->Path());
  Trace::Emit(TraceEvents::BotPanel,
              {{"panel", std::string_view(levelPanel->name)}, {"button", std::string_view(pick->object()->name)}, {"ok", ok}});
  return true;
}

// The death panel: read for a moment (the game is frozen, so unscaled time), then "New game".
bool Bot::AnswerPanels(InputEvents& ev) {
  const bool dead = health && health->isDead();
  if (!dead) {
    panelSeen_ = -1;
    return false;
  }
  ReleaseAll(ev);
  pendingTurn_ = Vec2(0);
  const bool shown = health->YouDiedPanel && health->YouDiedPanel->activeInHierarchy();
  if (!shown || panelAnswered_ || newGamePath_.empty()) return true;
  if (panelSeen_ < 0) panelSeen_ = Time::unscaledTime();
  if (Time::unscaledTime() - panelSeen_ < panelDelay) return true;
  panelAnswered_ = true;
  const bool ok = scene().ui().Tap(newGamePath_);
  Trace::Emit(TraceEvents::BotPanel, {{"panel", std::string_view(health->YouDiedPanel->name)}, {"button", "NewGame"}, {"ok", ok}});
  return true;
}

}  // namespace gh
