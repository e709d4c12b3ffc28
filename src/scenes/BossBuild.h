#pragma once
// The boss creature in the arena: its low-poly body with head, jaw and spine bones, its beams
// and their hit volumes, the five crystals, the meteors with their warning marks, and its HUD
// (health bar, crystal counter, the briefing panel with its continue button).
#include "platform/core/Scene.h"

namespace gh {

class BossAnimation;
class Button;
class LevelFlow;
struct BossTable;

struct BossParts {
  BossAnimation* boss = nullptr;
  Button* continueButton = nullptr;
};

// canvas: the HUD canvas's root (the briefing goes over everything); hud: the HUD layer;
// player: the player's root object.
BossParts BuildBoss(Scene& s, const BossTable& table, SceneObject* canvas, SceneObject* hud, SceneObject* player,
                    LevelFlow* level);

}  // namespace gh
