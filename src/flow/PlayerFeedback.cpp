/*
 * Turns the player's health into things seen and heard. Each playerHurt event reaches OnHurt,
 * which picks the likely striker, stores a peak per screen edge and sets the flash and kick ages
 * back to zero. OnUpdate then advances those ages and derives edge glow, greyness, number colour
 * and eye pose from them. OnStart has to record the eye's resting place first, since every pose is
 * built from it. A killing blow sets dying_, after which further blows are ignored and the eye
 * sinks.
 */
#include "flow/PlayerFeedback.h"

#include <cmath>

#include "enemies/Enemy.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "game/GameEvents.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/render/RenderWorld.h"
#include "platform/ui/Widgets.h"

namespace gh {
namespace {
// Where each edge points, in degrees clockwise from straight ahead.
constexpr float kEdgeAngle[PlayerFeedback::kEdges] = {0, 90, 180, -90};

// The input is clamped, so any time past the end holds the final value of 1. Halfway gives 1 -
// 0.5^3 = 0.875.
float EaseOutCubic(float t) {
  t = 1.0f - Mathf::Clamp01(t);
  return 1.0f - t * t * t;
}

// Degrees clockwise from the body's forward to `from`, on the ground plane.
float BearingDeg(Vec3 at, Vec3 forward, Vec3 from) {
  // atan2(x, z) is 0 along +z and grows toward +x, so height plays no part. Facing +z with the
  // blow from +x gives 90. DeltaAngle wraps the difference, so 270 comes out as -90 and the sign
  // tells right from left.
  Vec3 to = from - at;
  const float fwd = std::atan2(forward.x, forward.z);
  const float dir = std::atan2(to.x, to.z);
  return Mathf::DeltaAngle(0, (dir - fwd) * kRad2Deg);
}
}  // namespace

// Exactly 45 degrees still counts as front and exactly 135 as back. Between them the sign decides:
// 60 is right, -60 is left.
PlayerFeedback::Edge PlayerFeedback::EdgeToward(Vec3 at, Vec3 forward, Vec3 from) {
  const float b = BearingDeg(at, forward, from);
  if (std::fabs(b) <= 45.0f) return kFront;
  if (std::fabs(b) >= 135.0f) return kBack;
  return b > 0 ? kRight : kLeft;
}

const char* PlayerFeedback::EdgeName(Edge e) {
  switch (e) {
    case kFront: return "front";
    case kRight: return "right";
    case kBack: return "back";
    case kLeft: return "left";
    default: return "all";
  }
}

void PlayerFeedback::OnCreate() {
  Require(health, "health");
  Require(director, "director");
  Require(body, "body");
  Require(eye, "eye");
  for (Image* e : edges) Require(e, "edges");
  Require(hpText, "hpText");
  Require(voice, "voice");
  Require(heart, "heart");
  onHurt_ = GameEvents::Of(scene()).playerHurt.Subscribe([this](int damage, int hp) { OnHurt(damage, hp); });
}

void PlayerFeedback::OnStart() {
  // Recorded once; OnUpdate starts from this each frame, so kicks and the death drop never
  // accumulate.
  if (eye) eyeHome_ = eye->localPosition();
  for (Image* e : edges)
    if (e) e->color.a = 0;
}

float PlayerFeedback::edgeAlpha(Edge e) const {
  // The age test also covers the time before the first blow, as flashAge_ starts huge, and keeps a
  // flashTime of 0 from reaching the division.
  if (e < 0 || e >= kEdges || flashAge_ >= tuning.flashTime) return 0;
  return flashPeak_[static_cast<std::size_t>(e)] * (1.0f - flashAge_ / tuning.flashTime);
}

// The hurt event names no striker, so one is inferred from the living, active enemies in reach.
// The result is null when nobody qualifies, and OnHurt then lights all edges.
const Transform* PlayerFeedback::Attacker() const {
  if (!director || !body) return nullptr;
  const Vec3 at = body->position();
  const Transform* best = nullptr;
  float bestD = tuning.attackerReach * tuning.attackerReach;
  bool bestStruck = false;
  auto consider = [&](const Enemy* e) {
    if (!e || e->dead || !e->object()->activeInHierarchy()) return;
    Vec3 d = e->transform().position() - at;
    d.y = 0;
    const float dd = glm::dot(d, d);
    // The one that just struck has its blow flag up; nearer wins among equals.
    const bool struck = e->alreadyAttacked;
    if (dd > tuning.attackerReach * tuning.attackerReach) return;
    // A striker beats a closer idle enemy whichever is visited first: idle at 1 and struck at 2
    // picks the one at 2. Distances stay squared throughout.
    if ((struck && !bestStruck) || (struck == bestStruck && dd <= bestD)) {
      best = &e->transform();
      bestD = dd;
      bestStruck = struck;
    }
  };
  for (const Enemy* e : director->zombieT) consider(e);
  for (const Enemy* e : director->bossZombies) consider(e);
  return best;
}

void PlayerFeedback::OnHurt(int /*damage*/, int hp) {
  if (dying_) return;
  const Transform* from = Attacker();
  const char* side = "all";
  if (from && body) {
    const float b = BearingDeg(body->position(), body->forward(), from->position());
    for (int i = 0; i < kEdges; ++i) {
      // Each edge glows by the cosine of its angle to the blow, so two neighbours can share it. At
      // 30 degrees the front gets 0.87 of the peak, the right 0.5, the others 0.
      const float c = std::cos(Mathf::DeltaAngle(kEdgeAngle[i], b) * kDeg2Rad);
      flashPeak_[static_cast<std::size_t>(i)] = tuning.flashAlpha * std::max(c, 0.0f);
    }
    side = EdgeName(EdgeToward(body->position(), body->forward(), from->position()));
    kickSide_ = std::sin(b * kDeg2Rad);  // -1 left .. 1 right
  } else {
    flashPeak_.fill(tuning.flashAllAlpha);
    kickSide_ = 0;
  }
  flashAge_ = 0;
  kickAge_ = 0;
  // The event is raised before Die marks the player dead, so death is judged from hp here and not
  // from isDead().
  UpdateLow(hp, hp <= 0);
  const std::string_view fromName = from ? std::string_view(from->object()->name) : std::string_view();
  Trace::Emit(TraceEvents::HurtFlash, {{"side", side}, {"from", fromName}});
  if (hp <= 0) {
    dying_ = true;
    dropAge_ = 0;
    if (heart) heart->Stop();
    if (voice && deathSting) voice->PlayOneShot(deathSting);
  } else if (voice && !grunts.empty()) {
    // In turn rather than at random: the game's random source stays the rules' alone.
    voice->PlayOneShot(grunts[static_cast<std::size_t>(nextGrunt_++) % grunts.size()]);
  }
}

void PlayerFeedback::UpdateLow(int hp, bool dead) {
  // Acts on changes only, so the heartbeat is not restarted every frame. Death counts as not low,
  // which silences it.
  const bool low = !dead && hp <= tuning.lowHealth;
  if (low == low_) return;
  low_ = low;
  if (heart) {
    if (low) {
      heart->Play();
    } else {
      heart->Stop();
    }
  }
  Trace::Emit(TraceEvents::LowHealth, {{"on", low}, {"hp", hp}});
}

void PlayerFeedback::OnUpdate() {
  const float dt = Time::unscaledDeltaTime();
  const int hp = health ? health->currentHp : 0;
  const bool dead = health && health->isDead();
  // Polled as well as called from OnHurt, because health can change without a blow: the terminator
  // power-up writes currentHp directly.
  UpdateLow(hp, dead);

  flashAge_ += dt;
  for (int i = 0; i < kEdges; ++i)
    if (Image* img = edges[static_cast<std::size_t>(i)]) img->color.a = edgeAlpha(static_cast<Edge>(i));

  // Grey comes in with low health and stays through the death.
  const float greyTarget = (low_ || dead) ? tuning.lowDesaturate : 0.0f;
  // The rate is a full 0 to 1 per lowFadeTime, so a target of 0.5 is reached in half that time.
  grey_ = Mathf::MoveTowards(grey_, greyTarget, dt / tuning.lowFadeTime);
  scene().renderWorld().environment.desaturate = grey_;
  if (hpText) hpText->color = (low_ || dead) ? hpLowColor : hpColor;

  if (!eye) return;
  kickAge_ += dt;
  // The kick is full at the blow and drops quickly at first: halfway through kickReturn only 0.125
  // of it is left.
  const float k = kickAge_ < tuning.kickReturn ? 1.0f - EaseOutCubic(kickAge_ / tuning.kickReturn) : 0.0f;
  float pitch = -tuning.kickPitch * k, roll = -tuning.kickRoll * kickSide_ * k;
  Vec3 pos = eyeHome_;
  if (dying_) {
    dropAge_ += dt;
    // The ease stays at 1 after deathDropTime, so the eye keeps its final pose. The last blow's
    // kick is added on top of the drop.
    const float d = EaseOutCubic(dropAge_ / tuning.deathDropTime);
    pos.y -= tuning.deathDrop * d;
    roll += tuning.deathRoll * d;
    pitch -= tuning.deathLookUp * d;
  }
  eye->SetLocalPosition(pos);
  eye->SetLocalRotation(Q::Euler(pitch, 0, roll));
}

}  // namespace gh
