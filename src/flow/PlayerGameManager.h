#pragma once
// The player's health in the game scene: damage from every source (a zombie's blow arrives as
// the scene's playerStruck event), the blood overlay while hurt, and the death (panel, controls
// hidden, zombies off, time frozen).
#include <string_view>
#include <vector>

#include "game/EventList.h"
#include "platform/core/Object.h"
#include "platform/core/Tween.h"

namespace gh {

class Image;
class TextLabel;

class PlayerGameManager : public Component {
 public:
  static inline PlayerGameManager* Instance = nullptr;

  int currentHp = 100;
  // The console's god mode: damage is ignored.
  bool godMode = false;
  float fadeVal = 0;
  float attackTime = 0;
  bool isAttacked = false;
  Image* Ui_Blood = nullptr;
  TextLabel* hpText = nullptr;
  SceneObject* BG_Object = nullptr;
  SceneObject* YouDiedPanel = nullptr;
  TextLabel* currentWaveText = nullptr;
  TextLabel* newWaveText = nullptr;
  SceneObject* CanvasControllsObject = nullptr;
  SceneObject* CanvasJoystick = nullptr;
  std::vector<SceneObject*> upgradePanelsToTurnOff;

  // source names the blow's cause for the trace (a literal or another string that outlives the call).
  void AddDamage(int damage, std::string_view source = "unknown");
  void UpdateHpUI();
  void ResetHealth() { fadeVal = 0; }
  static float invLerp(float from, float to, float value) { return (value - from) / (to - from); }
  bool isDead() const { return died_; }

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  void Die();
  bool died_ = false;
  Subscription onStruck_, onStruckBy_;
};

}  // namespace gh
