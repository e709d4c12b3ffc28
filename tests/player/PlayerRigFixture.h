/*
 * Puts a complete player into a scene for the tests that derive from PlayerRigTest. SetUp prepares
 * settings and the input service but no player; a test then calls Build once it has placed
 * whatever it needs, and Build wires the objects, wakes the scene and runs ten frames. After that
 * the test presses keys and buttons through Key and Mouse, steps the scene and reads the results
 * through the pointers that Build filled in. Those pointers are null until Build has run.
 */
#pragma once
// A real player rig on a real floor: capsule controller, movement, arms animator with the
// stand-in controller, character, head with both cameras and the camera look, an inventory of
// two stand-in weapons, and the Input service fed by the test. Saves and preferences live in a
// temporary folder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "GameFixture.h"
#include "game/GameLayers.h"
#include "game/GameMode.h"
#include "platform/anim/Animator.h"
#include "platform/core/Files.h"
#include "platform/core/Prefs.h"
#include "platform/core/SceneInternal.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/FloatingJoystick.h"
#include "player/CameraLook.h"
#include "player/Character.h"
#include "player/Inventory.h"
#include "player/Movement.h"
#include "player/PlayerControls.h"
#include "player/StandInWeapon.h"

namespace gh::test {

// A scope with the given factors.
class TestScope : public ScopeBehaviour {
 public:
  float spread = 1, mouse = 1, fovAim = 1, fovAimWeapon = 1;
  // Running totals, never reset here, so a test that aims more than once compares against the
  // count it had before.
  int aims = 0, aimStops = 0;
  float GetMultiplierSpread() const override { return spread; }
  float GetMultiplierMouseSensitivity() const override { return mouse; }
  float GetFieldOfViewMultiplierAim() const override { return fovAim; }
  float GetFieldOfViewMultiplierAimWeapon() const override { return fovAimWeapon; }
  void OnAim() override { ++aims; }
  void OnAimStop() override { ++aimStops; }
};
// Hands out whatever scope the test points it at, without owning it; null means a weapon with no
// scope fitted.
class TestAttachments : public WeaponAttachmentManagerBehaviour {
 public:
  ScopeBehaviour* scope = nullptr;
  ScopeBehaviour* GetEquippedScope() const override { return scope; }
  SceneObject* GetEquippedMagazine() const override { return nullptr; }
};

class PlayerRigTest : public GameFixture {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  // The config folder is set before the two loads so that they work from the test's own folder.
  // Physics settings are put back as well, since an earlier test in the same process may have
  // changed them.
  void SetUp() override {
    GameFixture::SetUp();
    floor = nullptr;
    Files::SetConfigDir(dir_ + "/config");
    Prefs::Load();
    PlayerControls::Load();
    Physics::ResetSettings();
    input = std::make_unique<Input>();
    Engine::AddService(input.get());
  }
  // The engine was given only a raw pointer to the input service, so the object is kept alive
  // until the base fixture has finished tearing down.
  void TearDown() override {
    GameFixture::TearDown();
    input.reset();
  }

  // Centre is in world space. The default layer counts as ground for the character but is not in
  // the mask Movement gets for crouching, so a box meant to block standing up needs an obstacle
  // layer.
  SceneObject* Box(const char* name, Vec3 centre, Vec3 size, int layer = GameLayer::Ground) {
    SceneObject* o = scene->CreateObject(name);
    o->layer = layer;
    o->transform().SetPosition(centre);
    o->AddComponent<BoxCollider>()->SetSize(size);
    return o;
  }

  // Builds the rig; `tune` may change the weapons before the character equips.
  void Build(bool touch = false, Vec3 at = Vec3(0, 0.05f, 0),
             const std::function<void(StandInWeapon&, StandInWeapon&)>& tune = {}) {
    // Components are added and wired between this call and Awaken, so the references set below are
    // in place before they wake.
    detail::SceneAccess::BeginBuild(*scene);
    // A floor the test has already assigned is kept. The default one is 1 thick and centred at
    // -0.5, which puts its top at height 0.
    if (!floor) floor = Box("Floor", Vec3(0, -0.5f, 0), Vec3(60, 1, 60));
    GameMode::Of(*scene).touchControlls = touch;
    player = scene->CreateObject("Player");
    player->layer = GameLayer::Player;
    player->transform().SetPosition(at);
    controller = player->AddComponent<CharacterController>();
    controller->SetHeight(1.8f);
    controller->SetRadius(0.35f);
    // Half of the 1.8 height, so the capsule's foot lies at the player's origin and the default
    // start is 0.05 above the floor.
    controller->SetCenter(Vec3(0, 0.9f, 0));
    SceneObject* head = scene->CreateObject("Head", player);
    head->transform().SetLocalPosition(Vec3(0, 1.6f, 0));
    world = head->AddComponent<Camera>();
    look = head->AddComponent<CameraLook>();
    depth = scene->CreateObject("WeaponCamera", head)->AddComponent<Camera>();
    SceneObject* inv = scene->CreateObject("Inventory", head);
    inventory = inv->AddComponent<Inventory>();
    rifle = scene->CreateObject("Rifle", inv)->AddComponent<StandInWeapon>();
    rifle->weaponName = "rifle";
    pistol = scene->CreateObject("Pistol", inv)->AddComponent<StandInWeapon>();
    pistol->weaponName = "pistol";
    pistol->ammunitionTotal = pistol->ammunitionCurrent = 12;
    pistol->rateOfFire = 400;
    // Runs after the pistol's own values are set, so a test can override them too.
    if (tune) tune(*rifle, *pistol);
    movement = player->AddComponent<Movement>();
    movement->crouchOverlapsMask = Layers::Bit(GameLayer::Obstacle) | Layers::Bit(GameLayer::LowObstacle);
    animator = player->AddComponent<Animator>();
    ch = player->AddComponent<Character>();
    ch->inventory = inventory;
    ch->cameraWorld = world;
    ch->cameraDepth = depth;
    ch->characterAnimator = animator;
    ch->groundMask = Layers::Bit(GameLayer::Ground);
    SceneObject* stickObj = scene->CreateObject("Stick");
    joystick = stickObj->AddComponent<FloatingJoystick>();
    ch->Fjoy = joystick;
    look->playerCharacter = ch;
    detail::SceneAccess::Awaken(*scene);
    Step(10);  // settles on the floor; the clock passes a first shot's interval
  }

  void Key(const char* name, bool down) { input->KeyByName(name, down); }
  void Mouse(int button, bool down) { input->MouseButton(button, down); }

  // Owned by the fixture, unlike the raw pointers below, which refer to things living in the
  // scene.
  std::unique_ptr<Input> input;
  SceneObject* floor = nullptr;
  SceneObject* player = nullptr;
  CharacterController* controller = nullptr;
  Camera *world = nullptr, *depth = nullptr;
  CameraLook* look = nullptr;
  Inventory* inventory = nullptr;
  StandInWeapon *rifle = nullptr, *pistol = nullptr;
  Movement* movement = nullptr;
  Animator* animator = nullptr;
  Character* ch = nullptr;
  FloatingJoystick* joystick = nullptr;
};

}  // namespace gh::test
