/*
 * Shows and hides groups of screen objects together, skipping unwired ones; the start brings up
 * the builder's group with pause and health.
 */
#include "defences/UI_ObjectHolder.h"

#include <initializer_list>

#include "platform/core/Singleton.h"

namespace gh {
namespace {
void Show(std::initializer_list<SceneObject*> objects, bool on) {
  for (SceneObject* o : objects)
    if (o) o->SetActive(on);
}
}  // namespace

void UI_ObjectHolder::OnCreate() { RegisterSingleton(Instance, this, SingletonPolicy::KeepFirstDestroyOther); }

void UI_ObjectHolder::OnStart() {
  if (Instance != this) return;
  TurnBuilderButtons(true);
  Show({PauseButton, healthUI}, true);
}

// Timer and Crouch are in both groups, so turn the old group off before the new one on.
void UI_ObjectHolder::TurnActionButtons(bool on) {
  Show({Fire, Reload, Zoom, Inspect, Grenade, PlantBomb, Crouch, Timer, SwitchGun, PerksPanel}, on);
}

void UI_ObjectHolder::TurnBuilderButtons(bool on) { Show({ZoomIn, ZoomOut, LockUnclock, Timer, Crouch, skipButton}, on); }

void UI_ObjectHolder::TurnTimer(bool on) { Show({Timer}, on); }

}  // namespace gh
