/*
 * Turns presses and releases of an on-screen button into the character's fire and aim flags, which
 * the character reads in its late update.
 */
#include "player/ButtonController.h"

#include "platform/core/Scene.h"
#include "player/Character.h"

namespace gh {

void ButtonController::OnStart() {
  if (!CharacterControlls) CharacterControlls = scene().FindFirst<Character>(true);
}

void ButtonController::OnPointerDown(const PointerEventData&) {
  pointerDown = true;
  Character* c = CharacterControlls;
  if (!c) return;
  if (myType == btnFunction::fire) {
    c->buttonFire = true;
    c->holdingButtonFire = true;
    c->ResetShotsFired();
  } else if (myType == btnFunction::aim) {
    c->holdingButtonAim = true;
  }
}

void ButtonController::OnPointerUp(const PointerEventData&) {
  pointerDown = false;
  Character* c = CharacterControlls;
  if (!c) return;
  if (myType == btnFunction::fire) {
    c->buttonFire = false;
    c->holdingButtonFire = false;
    // Character::OnLateUpdate clears this flag when it plays the dry click, so a button held on an
    // empty weapon clicks once.
    c->fireEmpty = true;
  } else if (myType == btnFunction::aim) {
    c->holdingButtonAim = false;
  }
}

}  // namespace gh
