#pragma once
// How zombies look and show what happens to them. Nothing here changes what a zombie decides:
// the body, its sway, the blood and the sinking are all for the eye.
#include <vector>

#include "platform/core/Math.h"

namespace gh {

struct ZombieLook {
  // Tints; each zombie takes one of each list by its name. [Limit: each list non-empty]
  std::vector<Color> skinTints{{0.47f, 0.58f, 0.42f, 1}, {0.58f, 0.60f, 0.50f, 1}, {0.40f, 0.49f, 0.40f, 1},
                               {0.55f, 0.50f, 0.45f, 1}};
  std::vector<Color> shirtTints{{0.50f, 0.17f, 0.15f, 1}, {0.28f, 0.38f, 0.48f, 1}, {0.60f, 0.56f, 0.44f, 1},
                                {0.26f, 0.30f, 0.22f, 1}, {0.42f, 0.40f, 0.42f, 1}};
  std::vector<Color> trouserTints{{0.20f, 0.23f, 0.33f, 1}, {0.30f, 0.26f, 0.20f, 1}, {0.15f, 0.15f, 0.17f, 1}};
  Color mouthColor{0.16f, 0.04f, 0.04f, 1};  // inside the mouth and the wounds
  Color woundColor{0.45f, 0.06f, 0.05f, 1};
  Color shoeColor{0.13f, 0.11f, 0.10f, 1};
  Color eyeColor{0.95f, 0.80f, 0.25f, 1};   // glows: eyes read from across the arena
  Color eyeGlow{0.85f, 0.55f, 0.10f, 1};

  // Body variation, drawn per zombie from its name.
  float heightMin = 0.93f, heightMax = 1.07f;  // scale of the whole body [Limit: 0.5..1.5]
  float buildMin = 0.85f, buildMax = 1.22f;    // width of the body [Limit: 0.5..2]
  float hunchMin = 4, hunchMax = 24;           // degrees the back bends forward
  float headTiltMax = 16;                      // degrees the head hangs to one side
  float armDroopMax = 12;                      // degrees one arm hangs below the other

  // Feedback.
  float flinchDegrees = 22;  // how far the torso snaps back on a hit
  float flinchTime = 0.35f;  // seconds for it to settle [Limit: > 0]
  int bloodBurst = 14;       // particles on a hit
  int bloodBurstDeath = 28;  // on the death blow
  float bloodDecalSize = 0.5f;  // metres, the splash on the ground by a hit
  float bloodPoolSize = 1.1f;   // metres, left where the corpse lies
  float sinkSpeed = 0.55f;      // metres a second a corpse sinks once it stops colliding [Limit: > 0]
};

}  // namespace gh
