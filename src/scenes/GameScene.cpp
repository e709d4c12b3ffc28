#include "scenes/GameScene.h"

#include <algorithm>
#include <string>
#include <utility>

#include "boss/BossAnimation.h"
#include "bot/Bot.h"
#include "defences/BuilderController.h"
#include "defences/UI_ObjectHolder.h"
#include "enemies/Enemy.h"
#include "enemies/MyPooler.h"
#include "flow/GameConsoleCommands.h"
#include "flow/FeelTuning.h"
#include "flow/GameHud.h"
#include "flow/GameSounds.h"
#include "flow/KillEffect.h"
#include "flow/LevelManager.h"
#include "flow/MyGameManager.h"
#include "flow/PlayerFeedback.h"
#include "flow/PlayerGameManager.h"
#include "game/GameLayers.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Layers.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "platform/app/CommandLine.h"
#include "player/Character.h"
#include "player/Footsteps.h"
#include "player/Movement.h"
#include "scenes/ArenaDressing.h"
#include "scenes/BossBuild.h"
#include "scenes/BuildSet.h"
#include "scenes/ExtrasBuild.h"
#include "defences/LaserMines.h"
#include "scenes/LevelFlowBuild.h"
#include "scenes/GameTables.h"
#include "scenes/KillRewardsHud.h"
#include "scenes/PlayerRig.h"
#include "scenes/SceneKit.h"
#include "scenes/TouchHud.h"
#include "scenes/ZombieFactory.h"
#include "weapons/ImpactEffects.h"
#include "weapons/WeaponBuild.h"

namespace gh {
namespace {

// The bullets' own layer: their rays skip it.
constexpr int kBulletLayer = 3;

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

// Practice targets and explosive barrels: on the default layer, so the navmesh bake ignores them
// (a barrel that blows up later leaves no hole behind); each keeps the zombies out as an obstacle.
void BuildProps(Scene& s, const PropsTable& props) {
  SceneObject* root = s.CreateObject("Props");
  auto keepOut = [](SceneObject* o, float radius, float height) {
    auto* ob = o->AddComponent<NavMeshObstacle>();
    ob->SetRadius(radius);
    ob->SetHeight(height);
  };
  for (const TargetProp& p : props.targets) keepOut(BuildPracticeTarget(s, p.name, root, p.at, p.yaw), 0.4f, 1.9f);
  for (const TargetProp& p : props.barrels) {
    SceneObject* barrel = BuildExplosiveBarrel(s, p.name, root, p.at);
    barrel->transform().Rotate(Vec3(0, p.yaw, 0));
    keepOut(barrel, 0.35f, 1.0f);
  }
}

AudioSource* Sound(Scene& s, std::string name, SceneObject* parent, Vec3 at, const char* clip, float volume,
                   float spatial, int priority) {
  SceneObject* o = s.CreateObject(std::move(name), parent);
  o->transform().SetPosition(at);
  auto* a = o->AddComponent<AudioSource>();
  a->SetClip(clip ? AudioClips::Get(clip) : nullptr);
  a->SetVolume(volume);
  a->SetSpatialBlend(spatial);
  a->SetPriority(priority);
  return a;
}

}  // namespace

void BuildArenaSet(Scene& s, SceneObject** gateLeft, SceneObject** gateRight) {
  NameLayers();
  SceneObject* sun = s.CreateObject("Sun");
  sun->transform().SetRotation(Q::Euler(50, -30, 0));
  sun->AddComponent<Light>();
  SceneObject *left = nullptr, *right = nullptr;
  if (const GameTables* tables = CurrentGameTables()) {
    BuildArena(s, tables->arena, left, right);
    BuildProps(s, tables->props);
  }
  if (gateLeft) *gateLeft = left;
  if (gateRight) *gateRight = right;
  // The wind over the walls, quiet and everywhere.
  AudioSource* wind = Sound(s, "Ambience", nullptr, Vec3(0), "ambience_wind", 0.3f, 0.0f, 20);
  wind->SetLoop(true);
  wind->playOnAwake = true;
}

namespace {
void BuildArenaScene(Scene& s, int zombies, bool spread);
}  // namespace

void BuildGameScene(Scene& s) {
  if (const GameTables* tables = CurrentGameTables()) BuildArenaScene(s, tables->zombies.roster.count, false);
}
void BuildGameScene(Scene& s, int zombies) { BuildArenaScene(s, zombies, false); }
void BuildStressGameScene(Scene& s, int waveZombies) { BuildArenaScene(s, waveZombies, true); }

namespace {
void BuildArenaScene(Scene& s, int zombies, bool spread) {
  const GameTables* tables = CurrentGameTables();
  if (!tables) return;
  const GameLayers L = NameLayers();
  const FeelTuning& feel = tables->feel;

  // The arena with its light, the navmesh surface.
  SceneObject *gateLeft = nullptr, *gateRight = nullptr;
  BuildArenaSet(s, &gateLeft, &gateRight);
  SceneObject* nav = s.CreateObject("NavMesh");
  auto* surface = nav->AddComponent<NavMeshSurface>();
  // The build blocks join when the build phase ends (the builder's rebuild): only the tiles
  // under the placed blocks change then.
  surface->layerMask = Layers::Bit(L.ground) | Layers::Bit(L.wall) | Layers::Bit(L.obstacle) | Layers::Bit(L.lowObstacle);
  surface->buildOnStart = false;
  surface->useBakeCache = true;  // start-up loads the arena's navmesh instead of baking it
  // Every wave zombie and both bosses can be on the navmesh at once.
  s.navigation().SetAgentCapacity(zombies + tables->zombies.roster.bosses);

  // The player at the arena's spawn point: capsule, movement, character, the head with the camera
  // look, the eye with the world camera, the arms and the carried weapons.
  const LayerMask solid = Layers::Bit(L.ground) | Layers::Bit(L.wall) | Layers::Bit(L.obstacle) |
                          Layers::Bit(L.lowObstacle) | Layers::Bit(L.gate) | Layers::Bit(GameLayer::BuildBlock);
  const PlayerRig rig =
      BuildPlayerRig(s, {L.player, Layers::Bit(L.ground) | Layers::Bit(L.obstacle), solid}, tables->arena.spawns.player,
                     tables->player, tables->weapons);
  SceneObject* eye = rig.eye;
  // The crowd is kept out of arm's length around the player, whatever presses from behind.
  auto* keepOut = rig.player->AddComponent<NavMeshObstacle>();
  keepOut->SetRadius(std::max(tables->zombies.tuning.planted.nearest - tables->zombies.fields.agentRadius, 0.0f));
  if (auto* cc = rig.player->GetComponent<CharacterController>()) keepOut->SetHeight(cc->height());
  auto* steps = rig.player->AddComponent<Footsteps>();
  steps->source = rig.player->AddComponent<AudioSource>();
  steps->source->SetVolume(0.55f);
  steps->source->SetPriority(60);
  steps->strideLength = 1.9f;
  steps->groundMask = Layers::Bit(L.ground) | Layers::Bit(L.obstacle) | Layers::Bit(L.gate);
  // Desktop play starts with keyboard and mouse; --touch gives the on-screen controls.
  const bool touch = tables->arena.touchControlls || CurrentAppOptions().touch;
  // The pools the weapons borrow from, filled on the first frame; the rig's audio ring is theirs.
  SceneObject* poolerObj = s.CreateObject("Pooler");
  auto* pooler = poolerObj->AddComponent<MyPooler>();
  pooler->audioService = rig.audio;
  SetImpactTemplates(*pooler, kBulletLayer, Layers::Bit(kBulletLayer) | Layers::Bit(L.player) |
                                                Layers::Bit(GameLayer::IgnoreRaycast) | Layers::Bit(GameLayer::Weapon));
  SetCasingTemplate(*pooler, GameLayer::Weapon);
  SetExplosivePools(*pooler, tables->powerups, L.player);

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
  // The terminator's blue edge, under the HUD's labels like the blood.
  Image* terminatorEdge =
      kit::ImageRect(s, "TerminatorVignette", canvasObj, Fill(), "vignette", Color(0.3f, 0.7f, 1, 0), false);
  // The red glows of a blow, one along each edge: half of a soft ellipse shows past each side.
  const Color flash(0.85f, 0.04f, 0.02f, 0.0f);
  Image* edges[PlayerFeedback::kEdges] = {
      kit::ImageRect(s, "FlashFront", canvasObj, Centred(Vec2(0.5f, 1), Vec2(0), Vec2(2600, 560)), "soft_circle", flash,
                     false),
      kit::ImageRect(s, "FlashRight", canvasObj, Centred(Vec2(1, 0.5f), Vec2(0), Vec2(760, 1500)), "soft_circle", flash,
                     false),
      kit::ImageRect(s, "FlashBack", canvasObj, Centred(Vec2(0.5f, 0), Vec2(0), Vec2(2600, 560)), "soft_circle", flash,
                     false),
      kit::ImageRect(s, "FlashLeft", canvasObj, Centred(Vec2(0, 0.5f), Vec2(0), Vec2(760, 1500)), "soft_circle", flash,
                     false)};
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
  // The wave banner, in the upper third where it hides neither the aim nor the labels.
  UiRect* bannerRect = kit::Rect(s, "WaveBanner", hud, Centred(Vec2(0.5f, 0.68f), Vec2(0), Vec2(1000, 220)));
  auto* bannerGroup = bannerRect->object()->AddComponent<CanvasGroup>();
  bannerGroup->alpha = 0;
  bannerGroup->blocksRaycasts = false;
  TextLabel* bannerTitle = kit::Label(s, "Title", bannerRect->object(), Centred(Vec2(0.5f, 1), Vec2(0, -65), Vec2(1000, 130)),
                                      "", {112, TextAlignment::MiddleCenter, Color(0.95f, 0.88f, 0.72f, 1)});
  TextLabel* bannerCount = kit::Label(s, "Count", bannerRect->object(), Centred(Vec2(0.5f, 0), Vec2(0, 40), Vec2(1000, 70)),
                                      "", {52, TextAlignment::MiddleCenter, Color(1.0f, 0.72f, 0.58f, 1)});
  SceneObject* controls = kit::Rect(s, "Controls", canvasObj, Fill())->object();
  SceneObject* joystick = kit::Rect(s, "Joystick", canvasObj, Pinned(Vec2(0, 0), Vec2(0), Vec2(700, 600)))->object();
  BuildTouchControls(s, controls, joystick, rig);
  controls->SetActive(false);  // shown by the wave director in touch mode
  // Death: a dark backdrop and the panel with the waves and two buttons.
  SceneObject* deathBg = kit::ImageRect(s, "DeathBG", canvasObj, Fill(), "", Color(0.05f, 0.0f, 0.0f, 0.5f))->object();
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
  // The buttons leave through the level flow (wired below, once it exists).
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
  gameHud->banner = bannerGroup;
  gameHud->bannerTitle = bannerTitle;
  gameHud->bannerCount = bannerCount;
  gameHud->bannerIn = feel.bannerIn;
  gameHud->bannerHold = feel.bannerHold;
  gameHud->bannerOut = feel.bannerOut;
  gameHud->ease = AnimationCurve{{0, 0, 0, 0}, {0.6f, 0.15f, 0.6f, 0.6f}, {1, 1, 2.5f, 0}};
  auto* gm = managers->AddComponent<MyGameManager>();
  gm->touchControlls = touch;
  gm->UI_Canvas = controls;
  gm->JoystickObject = joystick;
  gm->hud = gameHud;
  gm->spawnPoint = tables->arena.spawns.zombies;
  if (spread) gm->spawnSpread = Vec2(tables->arena.spawns.stressSpread.x, tables->arena.spawns.stressSpread.z);
  const ZombieTable& zt = tables->zombies;
  for (int i = 0; i < zombies; ++i)
    gm->zombieT.push_back(BuildZombie(s, "Zombie" + std::to_string(i), i % 3, 1.0f, zl, controller, nullptr, zt));
  for (int i = 0; i < zt.roster.bosses; ++i)
    gm->bossZombies.push_back(BuildZombie(s, "BossZombie" + std::to_string(i), i, zt.roster.bossScale, zl, controller, nullptr, zt));
  for (const auto* list : {&gm->zombieT, &gm->bossZombies})
    for (Enemy* e : *list) {
      AudioSource* feet = Sound(s, "Feet", e->object(), e->transform().position(), nullptr, 0.35f, 1.0f, 200);
      feet->SetDistances(1.0f, 14.0f);
      auto* zs = feet->object()->AddComponent<Footsteps>();
      zs->source = feet;
      zs->strideLength = 1.4f;
      zs->groundMask = steps->groundMask;
      zs->silentWhile = &e->dead;
    }

  // The fight's own sounds: the hit confirmation, kills where they fall, the horn over the gate.
  auto* sounds = managers->AddComponent<GameSounds>();
  sounds->director = gm;
  sounds->hitSource = Sound(s, "HitSound", managers, Vec3(0), nullptr, 0.7f, 0.0f, 40);
  sounds->horn = Sound(s, "Horn", managers, tables->arena.level.hornAt, nullptr, 1.0f, 1.0f, 10);
  sounds->horn->SetDistances(12.0f, 160.0f);
  for (int i = 0; i < 6; ++i) {
    AudioSource* p = Sound(s, "SoundPoint" + std::to_string(i), managers, Vec3(0), nullptr, 0.9f, 1.0f, 90);
    p->SetDistances(3.0f, 40.0f);
    sounds->placed.push_back(p);
  }
  sounds->hitClip = AudioClips::Get("hit");
  sounds->killClip = AudioClips::Get("kill");
  sounds->hornClip = AudioClips::Get("wave_horn");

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

  // What the player feels of it: flash, kick, grunt, heartbeat, grey, red number, the fall.
  auto* feedback = pgmObj->AddComponent<PlayerFeedback>();
  feedback->tuning = feel;
  feedback->health = pgm;
  feedback->director = gm;
  feedback->body = &rig.player->transform();
  feedback->eye = &eye->transform();
  for (int i = 0; i < PlayerFeedback::kEdges; ++i) feedback->edges[static_cast<std::size_t>(i)] = edges[i];
  feedback->hpText = hpText;
  feedback->voice = Sound(s, "Voice", pgmObj, Vec3(0), nullptr, 0.9f, 0.0f, 5);
  feedback->heart = Sound(s, "Heart", pgmObj, Vec3(0), "heartbeat", 0.8f, 0.0f, 5);
  feedback->heart->SetLoop(true);
  for (int i = 1; i <= 3; ++i) feedback->grunts.push_back(AudioClips::Get("damage_grunt_" + std::to_string(i)));
  feedback->deathSting = AudioClips::Get("death_sting");

  // Kill rewards: the overlay, the weapon level, the floating points and the level-up panel.
  const KillRewardsHud rewards =
      BuildKillRewards(s, canvasObj, hud, *gameHud, rig.worldCamera, rig.inventory, gm, pgm);

  // Power-ups, mines and the drone.
  ExtrasParts extrasParts;
  extrasParts.pooler = pooler;
  extrasParts.director = gm;
  extrasParts.hud = hud;
  extrasParts.rig = &rig;
  extrasParts.health = pgm;
  extrasParts.touch = touch;
  extrasParts.vignette = terminatorEdge;
  const ExtrasSet extras = BuildExtras(s, extrasParts, tables->powerups);

  auto* commands = managers->AddComponent<GameConsoleCommands>();
  commands->director = gm;
  commands->player = pgm;
  commands->character = rig.character;

  // --bot: the built-in player, one more input device on the same character.
  if (CurrentAppOptions().bot) {
    auto* bot = s.CreateObject("Bot")->AddComponent<Bot>();
    bot->character = rig.character;
    bot->look = rig.look;
    bot->director = gm;
    bot->health = pgm;
    bot->newGameButton = again;
    bot->levelPanel = rewards.panel;
    bot->tierButtons = rewards.tiers;
    bot->continueButton = rewards.carryOn;
    if (SceneObject* car = s.FindByName(tables->arena.car.name)) bot->car = &car->transform();
  }

  // The staging: gates, covered transitions, pause and leaving; the death panel leaves through it.
  LevelFlowParts flowParts;
  flowParts.canvas = canvasObj;
  flowParts.hud = hud;
  flowParts.joystick = joystick;
  flowParts.gateLeft = gateLeft;
  flowParts.gateRight = gateRight;
  flowParts.surface = surface;
  flowParts.screamAt = tables->arena.spawns.zombies;
  LevelManager* level = BuildLevelFlow(s, flowParts, rig, tables->arena.level, tables->player.look);
  level->PBC = extras.mines;
  again->onClick.AddListener([level, panel] { level->LoadGameOnDead(panel); });
  // The boss creature, woken after every tenth wave; its crystals feed the crystal bonus.
  const BossParts bossParts = BuildBoss(s, tables->boss, canvasObj, hud, rig.player, level);
  BossAnimation* boss = bossParts.boss;
  gm->BioMutant = boss;
  boss->hideRewardPanels = [] {
    if (KillEffect::Instance) KillEffect::Instance->HideAllPanels();
  };
  if (auto* bot = s.FindFirst<Bot>(true)) bot->boss = boss;
  menu->onClick.AddListener([level] { level->LoadMainMenu(); });
  // The build phase: the blocks, the restricted zones, the builder and its HUD. Stress runs and
  // --skip-build have none: the level runs its own countdown from the arena table (none: the
  // gates open at the start).
  if (!spread && !CurrentAppOptions().skipBuild) {
    surface->buildOnStart = true;  // the phase starts on the arena's navmesh; its end rebuilds the changed tiles
    const BuilderSet build = BuildBuilderSet(s, tables->builder, canvasObj, controls, rig, surface, level);
    level->runWithoutBuilder = false;
    level->BC = build.builder;
    level->holder = build.holder;
    build.holder->PlantBomb = extras.plantButton;
    build.holder->PerksPanel = extras.perks;
    // Shown with the fight's buttons when the build phase ends.
    extras.plantButton->SetActive(false);
    extras.perks->SetActive(false);
    build.builder->onBossNextWave = [gm] { gm->NewWave(true); };
    build.builder->onBossTimeUp = [boss] { boss->CheckForCrystalsCount(true); };
    if (auto* bot = s.FindFirst<Bot>(true)) {
      bot->builder = build.builder;
      bot->skipButton = build.skip;
    }
  } else {
    // No builder to run the boss countdown: the level runs it, with the same two ends.
    level->onBossNextWave = [gm] { gm->NewWave(true); };
    level->onBossTimeUp = [boss] { boss->CheckForCrystalsCount(true); };
  }
}
}  // namespace

}  // namespace gh
