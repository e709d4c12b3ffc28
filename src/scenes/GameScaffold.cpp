/*
 * Stages the arena's start as one coroutine launched from OnStart: the navmesh is built, the gates
 * begin to slide, and the first wave follows after a delay.
 */
#include "scenes/GameScaffold.h"

#include "flow/MyGameManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/nav/NavMeshSurface.h"

namespace gh {

void GameStartScaffold::OnCreate() {
  Require(director, "director");
  Require(surface, "surface");
  Require(gateLeft, "gateLeft");
  Require(gateRight, "gateRight");
  Require(gateSound, "gateSound");
}

void GameStartScaffold::OnStart() { StartSequence(Begin()); }

Sequence GameStartScaffold::Begin() {
  if (surface) surface->BuildNavMesh();
  if (gateLeft && gateRight) {
    // Offsets add to where each gate stands, so a left gate at x = -2 ends at -5.2.
    scene().tweens().LocalMove(*gateLeft, gateLeft->localPosition() + Vec3(-3.2f, 0, 0), 2.5f).SetEase(Ease::InOutSine);
    scene().tweens().LocalMove(*gateRight, gateRight->localPosition() + Vec3(3.2f, 0, 0), 2.5f).SetEase(Ease::InOutSine);
    if (gateSound) gateSound->Play();
  }
  Trace::Emit(TraceEvents::GatesOpened);
  // The slide is not awaited: with the default 5 s, the wave starts 2.5 s after the gates stop.
  co_await Wait(firstWaveDelay);
  if (director) director->NewWave(false);
}

}  // namespace gh
