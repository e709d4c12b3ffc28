#include "scenes/GameScene.h"

#include <string>

#include "enemies/Enemy.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Layers.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "player/Character.h"
#include "scenes/GameScaffold.h"
#include "scenes/ZombieFactory.h"

namespace gh {
namespace {

struct GameLayers {
  int ground, wall, player, enemy, gate, lowObstacle, obstacle;
};

GameLayers NameLayers() {
  const char* names[] = {"Ground", "Wall", "Player", "Enemy", "Gate", "LowObstacle", "Obstacle"};
  for (int i = 0; i < 7; ++i) Layers::SetName(8 + i, names[i]);
  return {8, 9, 10, 11, 12, 13, 14};
}

// A static box: collider and a drawn box of the same size.
SceneObject* Block(Scene& s, const std::string& name, SceneObject* parent, Vec3 center, Vec3 size, Color c, int layer,
                   const char* tag) {
  SceneObject* o = s.CreateObject(name, parent);
  o->layer = layer;
  o->tag = tag;
  o->transform().SetPosition(center);
  o->AddComponent<BoxCollider>()->SetSize(size);
  SceneObject* mesh = s.CreateObject("Mesh", o);
  mesh->layer = layer;
  mesh->transform().SetLocalScale(size);
  mesh->AddComponent<MeshRenderer>(PrimitiveType::Box, c);
  return o;
}

UiRect* Rect(Scene& s, const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
             Vec2 pivot = Vec2(0.5f)) {
  SceneObject* o = s.CreateObject(name, parent);
  auto* r = o->AddComponent<UiRect>();
  r->SetAnchors(anchor, anchor);
  r->pivot = pivot;
  r->anchoredPosition = pos;
  r->sizeDelta = size;
  return r;
}

TextLabel* Label(Scene& s, const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                 const std::string& text, float fontSize, TextAlignment align, Color c = Colors::White) {
  UiRect* r = Rect(s, name, parent, anchor, pos, size, anchor);
  auto* t = r->object()->AddComponent<TextLabel>();
  t->text = text;
  t->fontSize = fontSize;
  t->alignment = align;
  t->color = c;
  return t;
}

Button* MakeButton(Scene& s, const std::string& name, SceneObject* parent, Vec2 pos, const std::string& caption,
                   Color c) {
  UiRect* r = Rect(s, name, parent, Vec2(0.5f), pos, Vec2(420, 110));
  auto* img = r->object()->AddComponent<Image>();
  img->sprite = Sprites::Get("rounded_rect");
  img->color = c;
  auto* b = r->object()->AddComponent<Button>();
  Label(s, "Text", r->object(), Vec2(0.5f), Vec2(0), Vec2(400, 100), caption, 44, TextAlignment::MiddleCenter);
  return b;
}

void BuildArena(Scene& s, const GameLayers& L, SceneObject*& gateLeft, SceneObject*& gateRight) {
  SceneObject* map = s.CreateObject("Map");
  const Color sand(0.58f, 0.52f, 0.41f, 1), wall(0.56f, 0.55f, 0.52f, 1), dark(0.38f, 0.36f, 0.33f, 1);
  // Floor of the arena and of the yard outside the north gate.
  Block(s, "Floor", map, Vec3(0, -0.5f, 10), Vec3(110, 1, 130), sand, L.ground, "Ground");
  // Walls: 100 m x 100 m, 4 m high, with a 6 m gate in the middle of the north wall.
  Block(s, "WallSouth", map, Vec3(0, 2, -50.5f), Vec3(102, 4, 1), wall, L.wall, "Concrete");
  Block(s, "WallEast", map, Vec3(50.5f, 2, 0), Vec3(1, 4, 100), wall, L.wall, "Concrete");
  Block(s, "WallWest", map, Vec3(-50.5f, 2, 0), Vec3(1, 4, 100), wall, L.wall, "Concrete");
  Block(s, "WallNorthWest", map, Vec3(-26.5f, 2, 50.5f), Vec3(47, 4, 1), wall, L.wall, "Concrete");
  Block(s, "WallNorthEast", map, Vec3(26.5f, 2, 50.5f), Vec3(47, 4, 1), wall, L.wall, "Concrete");
  // The yard where zombies gather before they come through the gate.
  Block(s, "YardWest", map, Vec3(-15.5f, 2, 61), Vec3(1, 4, 20), dark, L.wall, "Concrete");
  Block(s, "YardEast", map, Vec3(15.5f, 2, 61), Vec3(1, 4, 20), dark, L.wall, "Concrete");
  Block(s, "YardNorth", map, Vec3(0, 2, 71.5f), Vec3(32, 4, 1), dark, L.wall, "Concrete");
  // Two sliding gates: not baked, so the navmesh runs through the opening.
  const Color gate(0.42f, 0.30f, 0.20f, 1);
  gateLeft = Block(s, "GateLeft", map, Vec3(-1.5f, 1.75f, 50.5f), Vec3(3, 3.5f, 0.4f), gate, L.gate, "Metal");
  gateRight = Block(s, "GateRight", map, Vec3(1.5f, 1.75f, 50.5f), Vec3(3, 3.5f, 0.4f), gate, L.gate, "Metal");
  // Bunkers to take cover behind.
  const Color bunker(0.47f, 0.50f, 0.42f, 1);
  const Vec3 bunkers[] = {{-16, 1.25f, 16}, {16, 1.25f, 16}, {-16, 1.25f, -16}, {16, 1.25f, -16}, {-30, 1.25f, 32},
                          {30, 1.25f, 32}};
  int i = 0;
  for (Vec3 p : bunkers) Block(s, "Bunker" + std::to_string(i++), map, p, Vec3(5, 2.5f, 3), bunker, L.obstacle, "Concrete");
  // A low beam across the way in: zombies crouch to pass under it.
  Block(s, "BeamPostW", map, Vec3(-2.4f, 0.9f, 30), Vec3(0.4f, 1.8f, 0.4f), dark, L.obstacle, "Concrete");
  Block(s, "BeamPostE", map, Vec3(2.4f, 0.9f, 30), Vec3(0.4f, 1.8f, 0.4f), dark, L.obstacle, "Concrete");
  Block(s, "Beam", map, Vec3(0, 1.55f, 30), Vec3(4.4f, 0.5f, 0.5f), gate, L.lowObstacle, "Metal");
  // Crates scattered for colour.
  const Vec3 crates[] = {{-8, 0.5f, 8}, {9, 0.5f, -6}, {-22, 0.5f, -4}, {24, 0.5f, 6}, {4, 0.5f, -28}};
  i = 0;
  for (Vec3 p : crates)
    Block(s, "Crate" + std::to_string(i++), map, p, Vec3(1), Color(0.60f, 0.42f, 0.22f, 1), L.obstacle, "Concrete");
}

}  // namespace

namespace {
void BuildArenaScene(Scene& s, int zombies, bool spread);
}  // namespace

void BuildGameScene(Scene& s) { BuildArenaScene(s, 12, false); }
void BuildStressGameScene(Scene& s, int waveZombies) { BuildArenaScene(s, waveZombies, true); }

namespace {
void BuildArenaScene(Scene& s, int zombies, bool spread) {
  const GameLayers L = NameLayers();

  // Light and the navmesh surface.
  SceneObject* sun = s.CreateObject("Sun");
  sun->transform().SetRotation(Q::Euler(50, -30, 0));
  sun->AddComponent<Light>();
  SceneObject* nav = s.CreateObject("NavMesh");
  auto* surface = nav->AddComponent<NavMeshSurface>();
  surface->layerMask = Layers::Bit(L.ground) | Layers::Bit(L.wall) | Layers::Bit(L.obstacle) | Layers::Bit(L.lowObstacle);
  surface->buildOnStart = false;
  surface->useBakeCache = true;  // start-up loads the arena's navmesh instead of baking it
  // Every wave zombie and both bosses can be on the navmesh at once.
  s.Service<Navigation>().SetAgentCapacity(zombies + 2);

  SceneObject *gateLeft = nullptr, *gateRight = nullptr;
  BuildArena(s, L, gateLeft, gateRight);

  // The player: a capsule with a controller, the head zombies look at, the camera.
  SceneObject* player = s.CreateObject("Player");
  player->tag = "Player";
  player->layer = L.player;
  player->transform().SetPosition(Vec3(0, 0.05f, 0));
  auto* cc = player->AddComponent<CharacterController>();
  cc->SetHeight(1.8f);
  cc->SetRadius(0.35f);
  cc->SetCenter(Vec3(0, 0.9f, 0));
  SceneObject* head = s.CreateObject("Head", player);
  head->transform().SetLocalPosition(Vec3(0, 1.6f, 0));
  auto* cam = head->AddComponent<Camera>();
  cam->fieldOfView = 60;
  cam->nearClipPlane = 0.05f;
  head->AddComponent<AudioListener>();
  SceneObject* headTarget = s.CreateObject("HeadTarget");  // shared look target of the head jerk
  headTarget->transform().SetPosition(Vec3(0, 1.65f, 0));
  auto* character = player->AddComponent<Character>();
  character->headT = &head->transform();
  character->headTOffsetObject = &headTarget->transform();
  character->cameraPivot = &head->transform();
  character->groundMask = Layers::Bit(L.ground) | Layers::Bit(L.obstacle);

  // HUD.
  SceneObject* canvasObj = s.CreateObject("Canvas");
  canvasObj->AddComponent<Canvas>();
  canvasObj->AddComponent<UiRect>()->Stretch();
  UiRect* blood = Rect(s, "Blood", canvasObj, Vec2(0.5f), Vec2(0), Vec2(0));
  blood->Stretch();
  auto* bloodImg = blood->object()->AddComponent<Image>();
  bloodImg->sprite = Sprites::Get("blood_overlay");
  bloodImg->color = Color(0.75f, 0.0f, 0.0f, 0.0f);
  bloodImg->raycastTarget = false;
  UiRect* hud = Rect(s, "HUD", canvasObj, Vec2(0.5f), Vec2(0), Vec2(0));
  hud->Stretch();
  TextLabel* waveText = Label(s, "WaveText", hud->object(), Vec2(0, 1), Vec2(40, -30), Vec2(500, 80), "Wave: 0", 56,
                              TextAlignment::UpperLeft);
  TextLabel* ptsText = Label(s, "PointsText", hud->object(), Vec2(1, 1), Vec2(-40, -30), Vec2(500, 80), "PTS: 0", 56,
                             TextAlignment::UpperRight, Color(1, 0.86f, 0.3f, 1));
  UiRect* heart = Rect(s, "Heart", hud->object(), Vec2(0, 0), Vec2(40, 40), Vec2(70, 70), Vec2(0, 0));
  auto* heartImg = heart->object()->AddComponent<Image>();
  heartImg->sprite = Sprites::Get("heart");
  heartImg->color = Color(0.9f, 0.2f, 0.2f, 1);
  heartImg->raycastTarget = false;
  TextLabel* hpText = Label(s, "HpText", hud->object(), Vec2(0, 0), Vec2(125, 40), Vec2(300, 70), "100", 60,
                            TextAlignment::MiddleLeft);
  UiRect* dot = Rect(s, "Crosshair", hud->object(), Vec2(0.5f), Vec2(0), Vec2(36, 36));
  auto* dotImg = dot->object()->AddComponent<Image>();
  dotImg->sprite = Sprites::Get("crosshair");
  dotImg->raycastTarget = false;
  UiRect* hitCross = Rect(s, "HitCross", hud->object(), Vec2(0.5f), Vec2(0), Vec2(90, 90));
  auto* hitImg = hitCross->object()->AddComponent<Image>();
  hitImg->sprite = Sprites::Get("hit_cross");
  hitImg->color = Color(1, 0.3f, 0.2f, 1);
  hitImg->raycastTarget = false;
  hitCross->object()->SetActive(false);
  UiRect* dmg = Rect(s, "DamageLabel", hud->object(), Vec2(0.5f), Vec2(90, 60), Vec2(200, 60));
  auto* dmgGroup = dmg->object()->AddComponent<CanvasGroup>();
  dmgGroup->alpha = 0;
  dmgGroup->blocksRaycasts = false;
  TextLabel* dmgText = Label(s, "Text", dmg->object(), Vec2(0.5f), Vec2(0), Vec2(200, 60), "", 44,
                             TextAlignment::MiddleCenter, Color(1, 0.85f, 0.3f, 1));
  UiRect* controls = Rect(s, "Controls", canvasObj, Vec2(0.5f), Vec2(0), Vec2(0));
  controls->Stretch();
  UiRect* joystick = Rect(s, "Joystick", canvasObj, Vec2(0, 0), Vec2(0), Vec2(700, 600), Vec2(0, 0));
  // Death: a dark backdrop and the panel with the waves and two buttons.
  UiRect* deathBg = Rect(s, "DeathBG", canvasObj, Vec2(0.5f), Vec2(0), Vec2(0));
  deathBg->Stretch();
  deathBg->object()->AddComponent<Image>()->color = Color(0.05f, 0.0f, 0.0f, 0.75f);
  deathBg->object()->SetActive(false);
  UiRect* panel = Rect(s, "DeathPanel", canvasObj, Vec2(0.5f), Vec2(0), Vec2(900, 720));
  auto* panelImg = panel->object()->AddComponent<Image>();
  panelImg->sprite = Sprites::Get("rounded_rect");
  panelImg->color = Color(0.12f, 0.10f, 0.10f, 0.95f);
  Label(s, "Title", panel->object(), Vec2(0.5f, 1), Vec2(0, -50), Vec2(800, 120), "YOU DIED", 96,
        TextAlignment::MiddleCenter, Color(0.9f, 0.15f, 0.1f, 1));
  Label(s, "WaveCaption", panel->object(), Vec2(0.5f, 1), Vec2(-170, -200), Vec2(420, 70), "Wave reached", 40,
        TextAlignment::MiddleCenter, Color(0.8f, 0.8f, 0.8f, 1));
  TextLabel* currentWave = Label(s, "CurrentWave", panel->object(), Vec2(0.5f, 1), Vec2(-170, -280), Vec2(420, 90),
                                 "0", 72, TextAlignment::MiddleCenter);
  Label(s, "NextCaption", panel->object(), Vec2(0.5f, 1), Vec2(170, -200), Vec2(420, 70), "Next game from", 40,
        TextAlignment::MiddleCenter, Color(0.8f, 0.8f, 0.8f, 1));
  TextLabel* newWave = Label(s, "NewWave", panel->object(), Vec2(0.5f, 1), Vec2(170, -280), Vec2(420, 90), "0", 72,
                             TextAlignment::MiddleCenter);
  Button* again = MakeButton(s, "NewGame", panel->object(), Vec2(-230, -230), "New game", Color(0.2f, 0.55f, 0.25f, 1));
  Button* menu = MakeButton(s, "MainMenu", panel->object(), Vec2(230, -230), "Main menu", Color(0.45f, 0.2f, 0.18f, 1));
  // Scaffold until the level flow exists: the buttons simply reload the game or go to the menu.
  again->onClick.AddListener([] {
    Time::SetTimeScale(1);
    SceneManager::LoadScene(2);
  });
  menu->onClick.AddListener([] {
    Time::SetTimeScale(1);
    SceneManager::LoadScene(0);
  });
  panel->object()->SetActive(false);

  // Zombies: twelve ordinary ones and two larger boss zombies.
  const ZombieLayers zl{L.enemy, Layers::Bit(L.player), Layers::Bit(L.lowObstacle)};
  auto controller = MakeZombieController();
  SceneObject* managers = s.CreateObject("GameManager");
  auto* gm = managers->AddComponent<MyGameManager>();
  gm->touchControlls = false;
  gm->UI_Canvas = controls->object();
  gm->JoystickObject = joystick->object();
  gm->waveText = waveText;
  gm->PTS_Text = ptsText;
  gm->HitCrosshair = hitImg;
  gm->hitDamageText = dmgText;
  gm->CG = dmgGroup;
  gm->ease = AnimationCurve{{0, 0, 0, 0}, {0.6f, 0.15f, 0.6f, 0.6f}, {1, 1, 2.5f, 0}};
  gm->spawnPoint = Vec3(0, 0, 62);
  // The yard inside its walls, less a zombie's width.
  if (spread) gm->spawnSpread = Vec2(13.5f, 7.5f);
  for (int i = 0; i < zombies; ++i) gm->zombieT.push_back(BuildZombie(s, "Zombie" + std::to_string(i), i % 3, 1.0f, zl, controller));
  for (int i = 0; i < 2; ++i)
    gm->bossZombies.push_back(BuildZombie(s, "BossZombie" + std::to_string(i), i, 1.35f, zl, controller));

  SceneObject* pgmObj = s.CreateObject("PlayerGameManager");
  auto* pgm = pgmObj->AddComponent<PlayerGameManager>();
  pgm->Ui_Blood = bloodImg;
  pgm->hpText = hpText;
  pgm->BG_Object = deathBg->object();
  pgm->YouDiedPanel = panel->object();
  pgm->currentWaveText = currentWave;
  pgm->newWaveText = newWave;
  pgm->CanvasControllsObject = controls->object();
  pgm->CanvasJoystick = joystick->object();

  SceneObject* flow = s.CreateObject("LevelFlow");
  flow->AddComponent<AudioSource>();
  auto* scaffold = flow->AddComponent<GameStartScaffold>();
  scaffold->surface = surface;
  scaffold->gateLeft = &gateLeft->transform();
  scaffold->gateRight = &gateRight->transform();
}
}  // namespace

}  // namespace gh
