#include "scenes/GameScene.h"

#include <string>

#include "enemies/Enemy.h"
#include "flow/GameConsoleCommands.h"
#include "flow/GameHud.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerGameManager.h"
#include "game/GameLayers.h"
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
#include "scenes/ArenaDressing.h"
#include "scenes/GameScaffold.h"
#include "scenes/GameTables.h"
#include "scenes/SceneKit.h"
#include "scenes/ZombieFactory.h"

namespace gh {
namespace {

struct GameLayers {
  int ground, wall, player, enemy, gate, lowObstacle, obstacle;
};

GameLayers NameLayers() {
  GameLayer::NameAll();
  return {GameLayer::Ground,      GameLayer::Wall,    GameLayer::Player, GameLayer::Enemy, GameLayer::Gate,
          GameLayer::LowObstacle, GameLayer::Obstacle};
}

// The arena's pieces, in the table's order.
void BuildArena(Scene& s, const ArenaTable& arena, SceneObject*& gateLeft, SceneObject*& gateRight) {
  SceneObject* map = s.CreateObject("Map");
  for (const ArenaPiece& p : arena.pieces) {
    const int layer = Layers::NameToLayer(p.layer);
    if (p.kind == "gate") {
      (gateLeft ? gateRight : gateLeft) = BuildGate(s, p, map, layer);
      continue;
    }
    kit::Block(s, p.name, map, p.center, p.size, p.color, layer, p.tag);
  }
  DressArena(s, arena, map);
}

}  // namespace

void BuildGameScene(Scene& s) {
  if (const GameTables* tables = CurrentGameTables()) BuildGameScene(s, tables->zombies.roster.count);
}

void BuildGameScene(Scene& s, int zombies) {
  const GameTables* tables = CurrentGameTables();
  if (!tables) return;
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
  s.navigation().SetAgentCapacity(zombies + tables->zombies.roster.bosses);

  SceneObject *gateLeft = nullptr, *gateRight = nullptr;
  BuildArena(s, tables->arena, gateLeft, gateRight);

  // The player: a capsule with a controller, the head zombies look at, the camera.
  SceneObject* player = s.CreateObject("Player");
  player->tag = "Player";
  player->layer = L.player;
  player->transform().SetPosition(tables->arena.spawns.player);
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
  using kit::Centred;
  using kit::Fill;
  using kit::Pinned;
  const kit::TextStyle bigLeft{56, TextAlignment::UpperLeft};
  const kit::TextStyle caption{40, TextAlignment::MiddleCenter, Color(0.8f, 0.8f, 0.8f, 1)};
  const kit::TextStyle waveNumber{72, TextAlignment::MiddleCenter};
  const kit::TextStyle buttonText{44, TextAlignment::MiddleCenter};
  const kit::UiPlace buttonCaption = Centred(Vec2(0.5f), Vec2(0), Vec2(400, 100));
  SceneObject* canvasObj = kit::CanvasRoot(s);
  Image* bloodImg =
      kit::ImageRect(s, "Blood", canvasObj, Fill(), "blood_overlay", Color(0.75f, 0.0f, 0.0f, 0.0f), false);
  SceneObject* hud = kit::Rect(s, "HUD", canvasObj, Fill())->object();
  TextLabel* waveText =
      kit::Label(s, "WaveText", hud, Pinned(Vec2(0, 1), Vec2(40, -30), Vec2(500, 80)), "Wave: 0", bigLeft);
  TextLabel* ptsText = kit::Label(s, "PointsText", hud, Pinned(Vec2(1, 1), Vec2(-40, -30), Vec2(500, 80)), "PTS: 0",
                                  {56, TextAlignment::UpperRight, Color(1, 0.86f, 0.3f, 1)});
  kit::ImageRect(s, "Heart", hud, Pinned(Vec2(0, 0), Vec2(40, 40), Vec2(70, 70)), "heart", Color(0.9f, 0.2f, 0.2f, 1),
                 false);
  TextLabel* hpText = kit::Label(s, "HpText", hud, Pinned(Vec2(0, 0), Vec2(125, 40), Vec2(300, 70)), "100",
                                 {60, TextAlignment::MiddleLeft});
  kit::ImageRect(s, "Crosshair", hud, Centred(Vec2(0.5f), Vec2(0), Vec2(36, 36)), "crosshair", Colors::White, false);
  Image* hitImg = kit::ImageRect(s, "HitCross", hud, Centred(Vec2(0.5f), Vec2(0), Vec2(90, 90)), "hit_cross",
                                 Color(1, 0.3f, 0.2f, 1), false);
  hitImg->object()->SetActive(false);
  UiRect* dmg = kit::Rect(s, "DamageLabel", hud, Centred(Vec2(0.5f), Vec2(90, 60), Vec2(200, 60)));
  auto* dmgGroup = dmg->object()->AddComponent<CanvasGroup>();
  dmgGroup->alpha = 0;
  dmgGroup->blocksRaycasts = false;
  TextLabel* dmgText = kit::Label(s, "Text", dmg->object(), Centred(Vec2(0.5f), Vec2(0), Vec2(200, 60)), "",
                                  {44, TextAlignment::MiddleCenter, Color(1, 0.85f, 0.3f, 1)});
  SceneObject* controls = kit::Rect(s, "Controls", canvasObj, Fill())->object();
  SceneObject* joystick = kit::Rect(s, "Joystick", canvasObj, Pinned(Vec2(0, 0), Vec2(0), Vec2(700, 600)))->object();
  // Death: a dark backdrop and the panel with the waves and two buttons.
  SceneObject* deathBg = kit::ImageRect(s, "DeathBG", canvasObj, Fill(), "", Color(0.05f, 0.0f, 0.0f, 0.75f))->object();
  deathBg->SetActive(false);
  SceneObject* panel = kit::ImageRect(s, "DeathPanel", canvasObj, Centred(Vec2(0.5f), Vec2(0), Vec2(900, 720)),
                                      "rounded_rect", Color(0.12f, 0.10f, 0.10f, 0.95f))
                           ->object();
  kit::Label(s, "Title", panel, Pinned(Vec2(0.5f, 1), Vec2(0, -50), Vec2(800, 120)), "YOU DIED",
             {96, TextAlignment::MiddleCenter, Color(0.9f, 0.15f, 0.1f, 1)});
  kit::Label(s, "WaveCaption", panel, Pinned(Vec2(0.5f, 1), Vec2(-170, -200), Vec2(420, 70)), "Wave reached", caption);
  TextLabel* currentWave =
      kit::Label(s, "CurrentWave", panel, Pinned(Vec2(0.5f, 1), Vec2(-170, -280), Vec2(420, 90)), "0", waveNumber);
  kit::Label(s, "NextCaption", panel, Pinned(Vec2(0.5f, 1), Vec2(170, -200), Vec2(420, 70)), "Next game from", caption);
  TextLabel* newWave =
      kit::Label(s, "NewWave", panel, Pinned(Vec2(0.5f, 1), Vec2(170, -280), Vec2(420, 90)), "0", waveNumber);
  Button* again = kit::TextButton(s, "NewGame", panel, Centred(Vec2(0.5f), Vec2(-230, -230), Vec2(420, 110)),
                                  Color(0.2f, 0.55f, 0.25f, 1), "New game", buttonText, buttonCaption);
  Button* menu = kit::TextButton(s, "MainMenu", panel, Centred(Vec2(0.5f), Vec2(230, -230), Vec2(420, 110)),
                                 Color(0.45f, 0.2f, 0.18f, 1), "Main menu", buttonText, buttonCaption);
  // Scaffold until the level flow exists: the buttons simply reload the game or go to the menu.
  again->onClick.AddListener([] {
    Time::SetTimeScale(1);
    SceneManager::LoadScene(2);
  });
  menu->onClick.AddListener([] {
    Time::SetTimeScale(1);
    SceneManager::LoadScene(0);
  });
  panel->SetActive(false);

  // Zombies: twelve ordinary ones and two larger boss zombies.
  const ZombieLayers zl{L.enemy, Layers::Bit(L.player), Layers::Bit(L.lowObstacle), tables->zombies.fields.agentRadius};
  auto controller = MakeZombieController();
  SceneObject* managers = s.CreateObject("GameManager");
  auto* gameHud = managers->AddComponent<GameHud>();
  gameHud->waveText = waveText;
  gameHud->PTS_Text = ptsText;
  gameHud->HitCrosshair = hitImg;
  gameHud->hitDamageText = dmgText;
  gameHud->CG = dmgGroup;
  gameHud->ease = AnimationCurve{{0, 0, 0, 0}, {0.6f, 0.15f, 0.6f, 0.6f}, {1, 1, 2.5f, 0}};
  auto* gm = managers->AddComponent<MyGameManager>();
  gm->touchControlls = false;
  gm->UI_Canvas = controls;
  gm->JoystickObject = joystick;
  gm->hud = gameHud;
  gm->spawnPoint = tables->arena.spawns.zombies;
  const ZombieTable& zt = tables->zombies;
  for (int i = 0; i < zombies; ++i)
    gm->zombieT.push_back(BuildZombie(s, "Zombie" + std::to_string(i), i % 3, 1.0f, zl, controller, nullptr, zt));
  for (int i = 0; i < zt.roster.bosses; ++i)
    gm->bossZombies.push_back(BuildZombie(s, "BossZombie" + std::to_string(i), i, zt.roster.bossScale, zl, controller, nullptr, zt));

  SceneObject* pgmObj = s.CreateObject("PlayerGameManager");
  auto* pgm = pgmObj->AddComponent<PlayerGameManager>();
  pgm->Ui_Blood = bloodImg;
  pgm->hpText = hpText;
  pgm->BG_Object = deathBg;
  pgm->YouDiedPanel = panel;
  pgm->currentWaveText = currentWave;
  pgm->newWaveText = newWave;
  pgm->CanvasControllsObject = controls;
  pgm->CanvasJoystick = joystick;

  auto* commands = managers->AddComponent<GameConsoleCommands>();
  commands->director = gm;
  commands->player = pgm;

  SceneObject* flow = s.CreateObject("LevelFlow");
  flow->AddComponent<AudioSource>();
  auto* scaffold = flow->AddComponent<GameStartScaffold>();
  scaffold->director = gm;
  scaffold->surface = surface;
  scaffold->gateLeft = &gateLeft->transform();
  scaffold->gateRight = &gateRight->transform();
}

}  // namespace gh
