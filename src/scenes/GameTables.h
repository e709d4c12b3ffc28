#pragma once
// The game's tuning tables, read from the data folder once before the first scene (a run whose
// tables do not read is refused) and used by the scene builders:
//   arena.json    the arena's pieces in build order (floor, walls, yard, gates, bunkers, beam,
//                 crates), its dressing (props, the walls' wear) and its spawn points
//   zombies.json  how many zombies a wave has, their design-named fields and their tuning
//   player.json   the player's movement, look and fields of view, and which weapon ids are carried
//   feel.json     how blows, low health, death and wave starts show (FeelTuning)
//   props.json    the practice targets and explosive barrels standing in the arena
//   builder.json  the build phase's blocks, restricted zones and countdown (BuilderTable.h)
//   boss.json     the boss creature's place, crystals, beam sweeps and phase tuning (BossTable.h)
//   motions.json  the procedural motions' feel preset and each weapon's item animation data
//   weapons.json  every weapon and skin, in global-id order (WeaponTable); once read, its ids
//                 bound what the save records may name
#include <string>
#include <vector>

#include "enemies/ZombieTuning.h"
#include "flow/FeelTuning.h"
#include "platform/core/Math.h"
#include "platform/core/Table.h"
#include "scenes/BossTable.h"
#include "scenes/BuilderTable.h"
#include "player/MotionTable.h"
#include "weapons/WeaponTable.h"

namespace gh {

// One static box of the arena: a collider and a drawn box of the same size.
struct ArenaPiece {
  std::string name;
  std::string kind;   // "block"; "gate" (not baked into the navmesh; slides open); "bunker" (cover)
  Vec3 center{0};
  Vec3 size{1};       // [Limit: each 0.01..1000 m]
  Color color{1};
  std::string layer;  // one of the arena's layer names
  std::string tag;    // the impact surface
};

// A dressed piece generated in code: low-poly parts of one shape, laid in a box standing on
// `center` (its feet) of `size`, turned by `yaw`. Solid kinds stand on the obstacle layer with a
// collider of that box, so the navmesh bakes around them; the flat and small ones do not block.
//   tower      watchtower: legs, platform, rails, a roof of `color` (solid)
//   lamp       a post with a lit head; `color` is its light, which reaches 2.2 x its height (solid post)
//   car        a burnt-out car (solid)
//   sandbags   three staggered rows of bags (solid)
//   barricade  posts with planks across and a cross brace (solid)
//   crates     a stack of three crates (solid)
//   watertank  a tank on legs (solid)
//   mast       a banded radio mast with a lit beacon (solid)
//   debris     scattered rubble, too low to block
//   stripe     a painted band on a wall, drawn only
//   patch      a patch of packed earth on the ground, drawn only
//   hut        a small building of `size` with a swinging door in its front wall (local +z) and
//              a trigger zone on each side of it; its walls are solid, the door does not bake
struct ArenaProp {
  std::string name;
  std::string kind;
  Vec3 center{0};
  Vec3 size{1};       // [Limit: each 0.01..100 m]
  float yaw = 0;      // degrees about up [Limit: -360..360]
  Color color{1};
};

// How every wall piece is dressed: buttresses on the side facing the arena's middle, a worn base,
// a capstone and stains. Positions of the stains come from `seed`, so a layout looks the same
// every run.
struct ArenaWalls {
  float buttressSpacing = 8;       // metres between buttresses [Limit: 2..100]
  Vec3 buttressSize{0.9f, 3.4f, 1.1f};  // width along the wall, height, depth out of it
  Color buttressColor{0.5f, 0.49f, 0.46f, 1};
  Color grimeColor{0.3f, 0.28f, 0.25f, 1};
  Color capColor{0.64f, 0.62f, 0.58f, 1};
  int seed = 7;
};

struct ArenaSpawns {
  Vec3 player{0};   // the player's feet
  Vec3 zombies{0};  // where the wave director brings zombies in (the yard)
  Vec3 stressSpread{0};  // half extents (x, z) of the yard a stress wave spreads over; y unused
};

// The level flow's staging of the arena: the gates' opening and the covered transition.
struct ArenaLevel {
  float gateSlide = 3.2f;         // metres each gate slides aside when opening [Limit: 0..20]
  float gateSlideSeconds = 2.5f;  // the slide's duration [Limit: 0..60]
  float gatePush = 0.6f;          // metres the gates are pushed in for the navmesh rebuild [Limit: 0..5]
  Vec3 builderParking{0};         // where the player stands when the screen uncovers
  Vec3 hornAt{0, 8, 56};          // the wave horn, high over the way in beyond the gates
  // Until the scene has a builder: seconds of "build phase" before the covered transition (0:
  // none, the navmesh is built at once), then seconds before the gates open.
  float buildSecondsWithoutBuilder = 0;  // [Limit: 0..600]
  float startSecondsWithoutBuilder = 0;  // [Limit: 0..600]
};

// The car that drives a closed loop on the ground and knocks down the zombies it touches.
struct ArenaCar {
  std::string name = "PatrolCar";
  Vec3 size{4.2f, 1.5f, 1.9f};  // length, height, width [Limit: each 0.5..10 m]
  Color color{0.5f, 0.1f, 0.08f, 1};
  float speed = 7;              // metres per second [Limit: 0..30]
  std::vector<float> path;      // the loop's corners on the ground: x0, z0, x1, z1, ... (2 to 32)
};

struct ArenaTable {
  std::vector<ArenaPiece> pieces;  // exactly two gates: left, then right
  std::vector<ArenaProp> props;    // names unique across pieces and props
  ArenaWalls walls;
  ArenaSpawns spawns;
  ArenaLevel level;
  ArenaCar car;
  // On-screen controls (true) or keyboard and mouse (false); --touch overrides false.
  bool touchControlls = false;
};

// A practice target (a board on a hinge) or an explosive barrel, standing on the floor.
struct TargetProp {
  std::string name;
  Vec3 at{0};     // its foot
  float yaw = 0;  // degrees about the vertical; a target's face looks along it
};

struct PropsTable {
  std::vector<TargetProp> targets;
  std::vector<TargetProp> barrels;
};

struct ZombieRoster {
  int count = 12;          // ordinary zombies, re-used every wave
  int bosses = 2;          // boss zombies, one joins each tenth wave
  float bossScale = 1.35f;
};

// Enemy's fields the builder sets: the design's, and the agent's radius (how far zombies keep apart).
struct ZombieFields {
  float agentRadius = 0.3f;  // as ZombieLayers' default
  float attackRange = 1.4f;
  float pathUpdateFrequency = 2;
  float maxDestinationValue = 1500;
  float SlowTime = 1;
};

struct ZombieTable {
  ZombieRoster roster;
  ZombieFields fields;
  ZombieTuning tuning;
};

// Movement's settings (src/player/Movement.h).
struct PlayerMovementTable {
  float acceleration = 9, accelerationInAir = 3, deceleration = 11;
  float speedWalking = 4, speedAiming = 3.2f, speedCrouching = 3.5f, speedRunning = 6.8f;
  float airControl = 0.8f;
  float gravity = 12.43f, jumpGravity = 11.3f, jumpForce = 1.2f;
  float stickToGroundForce = 0.03f;
  float crouchHeight = 1;
  float rigidbodyPushForce = 1;
};

// The character's look and fields of view (src/player/Character.h); the preferences'
// FieldOfView and MouseSensitivity apply on top.
struct PlayerLookTable {
  float fieldOfView = 100, fieldOfViewRunningMultiplier = 1.05f, fieldOfViewWeapon = 55;
  float dampTimeAiming = 0.3f;
  float mouseDegrees = 2;  // degrees of turn per "Mouse X/Y" unit at 100 % sensitivity
  int grenadeTotal = 10;
};

// Which weapons of weapons.json the player carries when no loadout is saved (the weapons
// themselves, their numbers and clips, come from weapons.json).
struct PlayerCarried {
  int primary = 0;
  int secondary = 12;
};

struct PlayerTable {
  PlayerMovementTable movement;
  PlayerLookTable look;
  PlayerCarried carried;
};

// The combat power-ups, explosives, laser mines and the drone (powerups.json).
struct PowerUpPrices {
  int explosive = 300, rampage = 250, terminator = 500, grenade = 150, mine = 10;
};
struct PowerUpSeconds {
  float explosive = 15, rampage = 15, terminator = 30;
};
struct ProjectileTuning {
  float force = 5000, radius = 50, power = 250, despawn = 30, destroyDelay = 1, mass = 1;
};
struct HandGrenadeTuning {
  float timer = 5, radius = 25, power = 350, minForce = 1500, maxForce = 2500, mass = 4;
};
struct DroneTuning {
  Vec3 at{0, 3, 0};  // where it starts; it follows the player
  float hoverHeight = 1, hoverForce = 10, hoverDamping = 0.5f, followDistance = 5, followSpeed = 5, rotationSpeed = 3;
};
struct PowerUpsTable {
  PowerUpPrices prices;
  PowerUpSeconds seconds;
  ProjectileTuning rocket, shell;
  HandGrenadeTuning grenade;
  float bigExplosionSeconds = 2.5f;
  DroneTuning drone;
};

struct GameTables {
  ArenaTable arena;
  PropsTable props;
  ZombieTable zombies;
  PlayerTable player;
  FeelTuning feel;
  WeaponTable weapons;
  BuilderTable builder;
  MotionsTable motions;  // every weapon of `weapons` is listed
  PowerUpsTable powerups;
  BossTable boss;
};

// Reads every table from Tables::Dir(); false with one line naming the file, entry and member.
// The tables in use change only when all of them read.
bool LoadGameTables(std::string* error);
// The tables read last; read now if none were (nullptr and an error line in the log if they do
// not read).
const GameTables* CurrentGameTables();

template <class V> void Fields(ArenaPiece& r, V& v) {
  v("name", r.name);
  v("kind", r.kind, {"block", "gate", "bunker"});
  v("center", r.center, {-1000, 1000});
  v("size", r.size, {0.01, 1000});
  v("color", r.color);
  v("layer", r.layer, {"Ground", "Wall", "Gate", "Obstacle", "LowObstacle"});
  v("tag", r.tag, {"Ground", "Concrete", "Metal", "Untagged"});
}
template <class V> void Fields(ArenaProp& r, V& v) {
  v("name", r.name);
  v("kind", r.kind,
    {"tower", "lamp", "car", "sandbags", "barricade", "crates", "watertank", "mast", "debris", "stripe", "patch",
     "hut"});
  v("center", r.center, {-1000, 1000});
  v("size", r.size, {0.01, 100});
  v("yaw", r.yaw, {-360, 360});
  v("color", r.color);
}
template <class V> void Fields(ArenaWalls& r, V& v) {
  v("buttressSpacing", r.buttressSpacing, {2, 100});
  v("buttressSize", r.buttressSize, {0.05, 20});
  v("buttressColor", r.buttressColor);
  v("grimeColor", r.grimeColor);
  v("capColor", r.capColor);
  v("seed", r.seed, {0, 1000000});
}
template <class V> void Fields(ArenaCar& r, V& v) {
  v("name", r.name);
  v("size", r.size, {0.5, 10});
  v("color", r.color);
  v("speed", r.speed, {0, 30});
  v("path", r.path, TableCount{4, 64}, {-1000, 1000});
  if (v.ok() && r.path.size() % 2) v.Fail("path", "expected x, z pairs");
}
template <class V> void Fields(ArenaSpawns& r, V& v) {
  v("player", r.player, {-1000, 1000});
  v("zombies", r.zombies, {-1000, 1000});
  v("stressSpread", r.stressSpread, {0, 1000});
}
template <class V> void Fields(ArenaLevel& r, V& v) {
  v("gateSlide", r.gateSlide, {0, 20});
  v("gateSlideSeconds", r.gateSlideSeconds, {0, 60});
  v("gatePush", r.gatePush, {0, 5});
  v("builderParking", r.builderParking, {-1000, 1000});
  v("hornAt", r.hornAt, {-1000, 1000});
  v("buildSecondsWithoutBuilder", r.buildSecondsWithoutBuilder, {0, 600});
  v("startSecondsWithoutBuilder", r.startSecondsWithoutBuilder, {0, 600});
}
template <class V> void Fields(ArenaTable& r, V& v);  // in GameTables.cpp: checks across pieces

template <class V> void Fields(TargetProp& r, V& v) {
  v("name", r.name);
  v("at", r.at, {-1000, 1000});
  v("yaw", r.yaw, {-360, 360});
}
template <class V> void Fields(PropsTable& r, V& v) {
  v("targets", r.targets, TableCount{0, 64});
  v("barrels", r.barrels, TableCount{0, 64});
}
template <class V> void Fields(PlayerMovementTable& r, V& v) {
  const TableRange rate{0, 100}, speed{0, 50}, g{0.01, 100};
  v("acceleration", r.acceleration, rate);
  v("accelerationInAir", r.accelerationInAir, rate);
  v("deceleration", r.deceleration, rate);
  v("speedWalking", r.speedWalking, speed);
  v("speedAiming", r.speedAiming, speed);
  v("speedCrouching", r.speedCrouching, speed);
  v("speedRunning", r.speedRunning, speed);
  v("airControl", r.airControl, {0, 10});
  v("gravity", r.gravity, g);
  v("jumpGravity", r.jumpGravity, g);
  v("jumpForce", r.jumpForce, {0, 20});
  v("stickToGroundForce", r.stickToGroundForce, {0, 1});
  v("crouchHeight", r.crouchHeight, {0.5, 1.8});
  v("rigidbodyPushForce", r.rigidbodyPushForce, {0, 100});
}
template <class V> void Fields(PlayerLookTable& r, V& v) {
  v("fieldOfView", r.fieldOfView, {20, 170});
  v("fieldOfViewRunningMultiplier", r.fieldOfViewRunningMultiplier, {0.5, 2});
  v("fieldOfViewWeapon", r.fieldOfViewWeapon, {20, 170});
  v("dampTimeAiming", r.dampTimeAiming, {0, 5});
  v("mouseDegrees", r.mouseDegrees, {0.01, 100});
  v("grenadeTotal", r.grenadeTotal, {0, 1000});
}
template <class V> void Fields(PlayerCarried& r, V& v) {
  v("primary", r.primary, {0, 63});
  v("secondary", r.secondary, {0, 63});
}
template <class V> void Fields(PlayerTable& r, V& v) {
  v("movement", r.movement);
  v("look", r.look);
  v("carried", r.carried);
}

template <class V> void Fields(PowerUpPrices& r, V& v) {
  const TableRange price{0, 1000000};
  v("explosive", r.explosive, price);
  v("rampage", r.rampage, price);
  v("terminator", r.terminator, price);
  v("grenade", r.grenade, price);
  v("mine", r.mine, price);
}
template <class V> void Fields(PowerUpSeconds& r, V& v) {
  v("explosive", r.explosive, {0.5, 600});
  v("rampage", r.rampage, {0.5, 600});
  v("terminator", r.terminator, {0.5, 600});
}
template <class V> void Fields(ProjectileTuning& r, V& v) {
  v("force", r.force, {0, 1e6});
  v("radius", r.radius, {0, 200});
  v("power", r.power, {0, 1e5});
  v("despawn", r.despawn, {0.1, 600});
  v("destroyDelay", r.destroyDelay, {0, 60});
  v("mass", r.mass, {0.01, 1000});
}
template <class V> void Fields(HandGrenadeTuning& r, V& v) {
  v("timer", r.timer, {0, 60});
  v("radius", r.radius, {0, 200});
  v("power", r.power, {0, 1e5});
  v("minForce", r.minForce, {0, 1e6});
  v("maxForce", r.maxForce, {0, 1e6});
  v("mass", r.mass, {0.01, 1000});
  if (v.ok() && r.minForce > r.maxForce) v.Fail("minForce", "above maxForce");
}
template <class V> void Fields(DroneTuning& r, V& v) {
  v("at", r.at, {-1000, 1000});
  v("hoverHeight", r.hoverHeight, {0.01, 100});
  v("hoverForce", r.hoverForce, {0, 1000});
  v("hoverDamping", r.hoverDamping, {0, 100});
  v("followDistance", r.followDistance, {0, 1000});
  v("followSpeed", r.followSpeed, {0, 1000});
  v("rotationSpeed", r.rotationSpeed, {0, 100});
}
template <class V> void Fields(PowerUpsTable& r, V& v) {
  v("prices", r.prices);
  v("seconds", r.seconds);
  v("rocket", r.rocket);
  v("shell", r.shell);
  v("grenade", r.grenade);
  v("bigExplosionSeconds", r.bigExplosionSeconds, {0.1, 30});
  v("drone", r.drone);
}

template <class V> void Fields(ZombieRoster& r, V& v) {
  v("count", r.count, {0, 200});
  v("bosses", r.bosses, {0, 10});
  v("bossScale", r.bossScale, {0.1, 10});
}
template <class V> void Fields(ZombieFields& r, V& v) {
  v("agentRadius", r.agentRadius, {0.01, 5});
  v("attackRange", r.attackRange, {0, 20});
  v("pathUpdateFrequency", r.pathUpdateFrequency, {0.01, 60});
  v("maxDestinationValue", r.maxDestinationValue, {0, 1e8});
  v("SlowTime", r.SlowTime, {0, 60});
}
template <class V> void Fields(ZombieTable& r, V& v) {
  v("roster", r.roster);
  v("fields", r.fields);
  Fields(r.tuning, v);
}

}  // namespace gh
