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
                                           PlayerAction::Reload,  PlayerAction::Jump};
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

  if (AnswerPanels(ev)) return;
  if (!character || !director) return;
  const float dt = Time::unscaledDeltaTime();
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
    Look(ev, AimPoint(eye, distance, nullptr), dt);
    Move(ev, distance, at, dt);
  } else {
    // Between waves: back home, facing where the zombies come from.
    const Vec3 eye = character->cameraWorld ? character->cameraWorld->transform().position() : me;
    Look(ev, Vec3(director->spawnPoint.x, eye.y, director->spawnPoint.z), dt);
    Move(ev, 0, home_, dt);
  }
  Weapons(ev, distance);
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

// Backs off from a near zombie (sidestepping when that gets nowhere), walks toward a far one,
// stands between; with no zombie, walks home.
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

void Bot::Move(InputEvents& ev, float distance, Vec3 goal, float dt) {
  if (KeepClearOfCar(ev)) return;
  const Vec3 me = character->transform().position();
  bool forward = false, back = false, left = false, right = false;
  if (target_) {
    back = distance < keepDistance;
    forward = distance > approachDistance;
  } else {
    const Vec3 to = Flat(goal - me);
    if (glm::length(to) > homeRadius) {
      // Home in the body's frame: forward and sideways keys toward it.
      const Vec3 f = Flat(character->transform().forward()), r = Flat(character->transform().right());
      const float ahead = glm::dot(to, f), side = glm::dot(to, r);
      forward = ahead > 0.5f;
      back = ahead < -0.5f;
      right = side > 0.5f;
      left = side < -0.5f;
    }
  }

  // Getting nowhere while backing off: a wall behind. Step aside for a moment, and hop.
  if (back && sidestep_ <= 0) {
    stuckClock_ += dt;
    if (stuckClock_ >= stuckTime) {
      if (glm::length(Flat(me - stuckFrom_)) < 0.5f) {
        sidestep_ = 1.2f;
        sidestepRight_ = Random::Range(0, 2) == 1;
        Tap(ev, kJump);
      }
      stuckClock_ = 0;
      stuckFrom_ = me;
    }
  } else if (!back) {
    stuckClock_ = 0;
    stuckFrom_ = me;
  }
  if (sidestep_ > 0) {
    sidestep_ -= dt;
    right = sidestepRight_;
    left = !sidestepRight_;
    if (sidestep_ <= 0) stuckFrom_ = me;
  }
  Hold(ev, kForward, forward);
  Hold(ev, kBack, back);
  Hold(ev, kLeft, left);
  Hold(ev, kRight, right);
}

// Fire while on target, aim for far ones, reload or switch when the magazine is out.
void Bot::Weapons(InputEvents& ev, float distance) {
  WeaponBehaviour* w = character->equippedWeapon;
  bool fire = false;
  if (target_ && w && w->HasAmmunition()) {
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

  const bool wantAim = target_ && distance > aimDistance && w && w->HasAmmunition() && !character->reloading;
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
