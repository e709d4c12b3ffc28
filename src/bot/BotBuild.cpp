// The bot's build phase, through the inputs a player uses: walk keys and mouse movement to reach
// and aim at a block, the L key to claim it, walking with it onto the zombies' way in from the
// gate, the L key again to set it down (never inside a restricted zone, which refuses it), and
// a tap on the skip button once its blocks stand.
#include <algorithm>
#include <cmath>
#include <limits>

#include "bot/Bot.h"
#include "bot/BotAim.h"
#include "defences/BuilderController.h"
#include "game/GameLayers.h"
#include "game/LevelHooks.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/core/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/ui/UI.h"
#include "platform/ui/Widgets.h"
#include "player/Character.h"

namespace gh {
namespace {

// Where the bot's blocks go: across the straight way from the gate (z 50) to the middle.
constexpr Vec3 kDrops[] = {Vec3(0, 0, 32), Vec3(0, 0, 26), Vec3(-3, 0, 29), Vec3(3, 0, 29)};
constexpr float kReach = 4.5f;        // metres from a block where it stops to aim and claim
constexpr float kDropTolerance = 0.8f;  // metres between the carried block and its spot
constexpr float kStageTimeout = 30;   // seconds: a stage that takes longer gives up
constexpr float kWalkCone = 25;       // degrees off the way it still walks forward

float FlatDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// A simple block (one collider with its drawing) still unclaimed and standing.
bool Claimable(const SceneObject* o) {
  return o && o->activeInHierarchy() && !o->CompareTag(Tags::PickedObject) && o->GetComponent<BoxCollider>();
}

}  // namespace

bool Bot::PlayBuildPhase(InputEvents& ev, float dt) {
  BuilderController* b = builder;
  if (!b || !b->LM || build_.stage == BuildPlay::kDone) return false;
  if (b->canFadeWhileDelay || b->turnOffCountdown || b->gameStarted) {
    if (build_.lockHeld) ev.Key(Input::KeyCode("l"), false);
    build_.lockHeld = false;
    Hold(ev, kForward, false);
    build_.stage = BuildPlay::kDone;
    return false;
  }
  // The L key's tap of the last frame comes up.
  const int lockKey = Input::KeyCode("l");
  if (build_.lockHeld && frame_ - build_.lockFrame >= 1) {
    ev.Key(lockKey, false);
    build_.lockHeld = false;
  }
  auto tapLock = [&] {
    if (build_.lockHeld || frame_ - build_.lockFrame < 3) return;
    ev.Key(lockKey, true);
    build_.lockHeld = true;
    build_.lockFrame = frame_;
  };
  const Vec3 me = character->transform().position();
  const Vec3 eye = character->cameraWorld ? character->cameraWorld->transform().position() : me + Vec3(0, 1.6f, 0);
  if (!homeSet_) {
    home_ = me;
    homeSet_ = true;
  }
  build_.clock += dt;
  auto next = [&](BuildPlay::Stage s) {
    build_.stage = s;
    build_.clock = 0;
  };
  // Walks toward `to` while facing `look`, until within `stop` metres of it.
  auto walk = [&](Vec3 to, Vec3 facing, float stop) {
    Look(ev, facing, dt);
    const Vec2 want = bot::ViewAngles(to - eye);
    const float off = std::fabs(Mathf::DeltaAngle(character->transform().eulerAngles().y, want.x));
    const bool go = FlatDistance(me, to) > stop && off < kWalkCone;
    Hold(ev, kForward, go);
    return FlatDistance(me, to) <= stop;
  };

  switch (build_.stage) {
    case BuildPlay::kPick: {
      build_.block = nullptr;
      if (build_.placed < blocksToPlace) {
        float best = std::numeric_limits<float>::max();
        for (SceneObject* o : b->LM->MapBuildObjectsToTurnOff)
          if (Claimable(o))
            if (const float d = FlatDistance(me, o->transform().position()); d < best) best = d, build_.block = o;
      }
      next(build_.block ? BuildPlay::kApproach : BuildPlay::kHome);
      Hold(ev, kForward, false);
      break;
    }
    case BuildPlay::kApproach: {
      SceneObject* o = build_.block;
      if (b->isLockedSelection && b->AimedBlock() == o) {  // claimed: off with it
        build_.aimHeight = o->transform().position().y;
        Hold(ev, kForward, false);
        next(BuildPlay::kCarry);
        break;
      }
      if (!Claimable(o) || build_.clock > kStageTimeout) {
        ++build_.placed;  // given up: the next one
        next(BuildPlay::kPick);
        break;
      }
      const Vec3 at = o->transform().position();
      const bool there = walk(at, at, kReach);
      if (there && b->AimedBlock() == o && !b->isLockedSelection) tapLock();
      break;
    }
    case BuildPlay::kCarry: {
      SceneObject* o = build_.block;
      const int spot = std::min(build_.placed, static_cast<int>(std::size(kDrops)) - 1);
      const Vec3 drop(kDrops[spot].x, build_.aimHeight, kDrops[spot].z);
      if (!o || !b->isLockedSelection) {  // set down (or let go): the next one
        ++build_.placed;
        Hold(ev, kForward, false);
        next(BuildPlay::kPick);
        break;
      }
      const float left = FlatDistance(o->transform().position(), drop);
      // Walk toward the spot looking at it: the block, carried along the view, arrives there.
      walk(drop, drop, left > kDropTolerance ? 1.5f : 1e6f);
      if ((left <= kDropTolerance || build_.clock > kStageTimeout) && !b->isInRestrictedArea) {
        Hold(ev, kForward, false);
        tapLock();
      }
      break;
    }
    case BuildPlay::kHome: {
      if (walk(home_, Vec3(home_.x, eye.y, home_.z), 1.5f) || build_.clock > kStageTimeout) {
        Hold(ev, kForward, false);
        bool ok = false;
        if (skipButton) ok = scene().ui().Tap(skipButton->object()->Path());
        Trace::Emit(TraceEvents::BotPanel, {{"panel", "Builder"}, {"button", "SkipButton"}, {"ok", ok}});
        next(BuildPlay::kDone);
      }
      break;
    }
    case BuildPlay::kDone:
      break;
  }
  return true;
}

}  // namespace gh
