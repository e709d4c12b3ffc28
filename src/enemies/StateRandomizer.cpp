/*
 * Puts a random whole number from 0 to 5 into the animator's IdleRandom parameter.
 */
#include "enemies/StateRandomizer.h"

#include "platform/anim/Animator.h"
#include "platform/core/Random.h"

namespace gh {

void StateRandomizer::OnStateMachineEnter(Animator& animator, int) {
  animator.SetInteger("IdleRandom", Random::Range(0, 6));
}

}  // namespace gh
