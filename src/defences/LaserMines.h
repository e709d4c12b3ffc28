#pragma once
// Laser mines: holding the plant button for 3 s while looking at a surface within 5 m plants a
// mine there for its price. A planted mine arms with a blinking beam; a zombie crossing the beam
// sets it off: the zombies at the crossing go limp and die (no reward), and the mine returns to
// its pool of five a second later. PlantBombController is the plant button's component and owns
// the pool; LaserInGame is the mine.
#include <functional>
#include <vector>

#include "game/LevelHooks.h"
#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"
#include "platform/core/Tween.h"

namespace gh {

class AudioSource;
class Image;
class LineRenderer;
class MeshRenderer;

class LaserInGame : public Component {
 public:
  SceneObject* laserTransform = nullptr;  // the beam's emitter; its parent gives origin and direction
  float beamThickness = 1.2f;
  float beamMaxDistance = 500;  // 350 once an emitter is set [Limit: > 0]
  SceneObject* ExplosionObj = nullptr;
  AudioSource* audioSource = nullptr;  // arming sound
  MeshRenderer* mesh = nullptr;
  SceneObject* laserParent = nullptr;
  LineRenderer* lr = nullptr;
  float myFloat = 0;
  bool isUsed = false;       // arming or fired: no detection
  bool canDetectNow = false;  // armed
  // What the beam stops at; a crossing sets the mine off only on `zombieLayer`.
  LayerMask beamMask = Layers::Bit(0) | Layers::Bit(11) | Layers::Bit(8);
  int zombieLayer = 11;

  void DoLaserAnim();
  void DeactivateOnDelay();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  void TakeParts();
  void ShowBeam(bool on);
  void Fire(Vec3 point, Vec3 dir);
};

class PlantBombController : public MineControl {
 public:
  static constexpr int kMines = 5;
  bool Pressed = false;
  int BombPrice = 10;  // [Limit: >= 0]
  Image* PlantingFillImage = nullptr;
  SceneObject* PlantBombUIObject = nullptr;
  AudioSource* errorSound = nullptr;
  LaserInGame* currentMine = nullptr;
  // Makes the mine at index i of the pool (the scene's template); called five times.
  std::function<LaserInGame*(Scene&, int)> minePrefab;
  std::vector<LaserInGame*> mines;
  SceneObject* viewCamera = nullptr;
  AudioSource* As = nullptr;
  std::vector<LaserInGame*> plantedMinesToDisable;
  LayerMask layerToIgnore = Layers::Bit(2);
  Vec3 refVel{0};
  bool hadGroundBefore = false;
  // Planting time and reach.
  static constexpr float kPlantSeconds = 3.0f;
  static constexpr float kReach = 5.0f;

  // The plant button's pointer down and up (a release also cancels).
  void OnPress();
  void OnRelease();
  void DisableEnableMines(bool value) override;
  LaserInGame* GetMineFromPool() const;

  void OnCreate() override;
  void OnDestroy() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnPointerDown(const PointerEventData&) override { OnPress(); }
  void OnPointerUp(const PointerEventData&) override { OnRelease(); }

 private:
  void MakeMines();
  Sequence Planting();
  Sequence ConsolePress();
  SequenceHandle planting_;
  Tween ring_;
};

// A physics-driven drone that hovers over the ground and follows its target.
class Rigidbody;
class DroneController : public Component {
 public:
  float hoverHeight = 1;
  float hoverForce = 10;
  LayerMask groundLayer = Layers::Bit(8);
  float hoverDamping = 0.5f;
  float followDistance = 5;
  float followSpeed = 5;
  float rotationSpeed = 3;
  Rigidbody* rb = nullptr;
  Transform* target = nullptr;

  void SetTarget(Transform* newTarget) { target = newTarget; }
  void ClearTarget() { target = nullptr; }
  // The point it flies toward: 1 above the target's origin.
  static Vec3 AimPoint(const Transform& t) { return t.position() + Vec3(0, 1, 0); }

  void OnStart() override;
  void OnFixedUpdate() override;
};

}  // namespace gh
