#include "scenes/LevelFlowBuild.h"

#include <string>

#include "flow/CameraEffects.h"
#include "flow/DisplaySettings.h"
#include "flow/LevelManager.h"
#include "flow/PauseOptions.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "player/Character.h"
#include "player/Movement.h"
#include "scenes/GameTables.h"
#include "scenes/PlayerRig.h"
#include "scenes/SceneKit.h"

namespace gh {
namespace {

using kit::Centred;
using kit::Fill;
using kit::Pinned;

const kit::TextStyle kButtonText{44, TextAlignment::MiddleCenter};
const kit::TextStyle kRowText{40, TextAlignment::MiddleLeft};
const kit::TextStyle kValueText{40, TextAlignment::MiddleCenter, Color(1, 0.86f, 0.3f, 1)};
const Color kButton(0.25f, 0.27f, 0.3f, 1);

Button* SmallButton(Scene& s, std::string name, SceneObject* parent, Vec2 at, Vec2 size, std::string caption) {
  return kit::TextButton(s, std::move(name), parent, Centred(Vec2(0.5f, 1), at, size), kButton, std::move(caption),
                         {36, TextAlignment::MiddleCenter}, Centred(Vec2(0.5f), Vec2(0), size));
}

// A row "Name   [-] value [+]"; returns the value label.
TextLabel* StepRow(Scene& s, SceneObject* panel, const std::string& name, const std::string& caption, float y,
                   Callback<void()> down, Callback<void()> up) {
  kit::Label(s, name + "Caption", panel, Centred(Vec2(0.5f, 1), Vec2(-420, y), Vec2(420, 70)), caption, kRowText);
  Button* minus = SmallButton(s, name + "Down", panel, Vec2(-130, y), Vec2(80, 70), "-");
  minus->onClick.AddListener(std::move(down));
  TextLabel* value = kit::Label(s, name + "Value", panel, Centred(Vec2(0.5f, 1), Vec2(0, y), Vec2(160, 70)), "", kValueText);
  Button* plus = SmallButton(s, name + "Up", panel, Vec2(130, y), Vec2(80, 70), "+");
  plus->onClick.AddListener(std::move(up));
  return value;
}

// The options live on host (always active, so the stored values apply from the first frame); their
// labels and buttons on the panel.
PauseOptions* BuildOptionsPanel(Scene& s, SceneObject* host, SceneObject* panel, const PlayerRig& rig,
                                const PlayerLookTable& look) {
  auto* o = host->AddComponent<PauseOptions>();
  o->character = rig.character;
  o->mouseDegrees = look.mouseDegrees;
  kit::Label(s, "Title", panel, Pinned(Vec2(0.5f, 1), Vec2(0, -40), Vec2(900, 90)), "OPTIONS",
             {72, TextAlignment::MiddleCenter});
  const float top = -170, step = -95;
  o->sensitivityText = StepRow(s, panel, "Sensitivity", "Look speed", top, [o] { o->ChangeSensitivity(-1); },
                               [o] { o->ChangeSensitivity(1); });
  kit::Label(s, "InvertCaption", panel, Centred(Vec2(0.5f, 1), Vec2(-420, top + step), Vec2(420, 70)), "Invert look",
             kRowText);
  Button* invert = SmallButton(s, "Invert", panel, Vec2(0, top + step), Vec2(180, 70), "");
  invert->onClick.AddListener([o] { o->ToggleInvert(); });
  o->invertText = invert->object()->transform().GetChild(0)->object()->GetComponent<TextLabel>();
  o->fovText = StepRow(s, panel, "FieldOfView", "Field of view", top + 2 * step, [o] { o->ChangeFieldOfView(-1); },
                       [o] { o->ChangeFieldOfView(1); });
  o->volumeText = StepRow(s, panel, "Volume", "Volume", top + 3 * step, [o] { o->ChangeVolume(-1); },
                          [o] { o->ChangeVolume(1); });
  o->fpsText = StepRow(s, panel, "FrameRate", "Frame rate", top + 4 * step, [o] { o->ChangeFrameRate(-1); },
                       [o] { o->ChangeFrameRate(1); });
  // The rendering resolution: the screen's own, reduced ("80%": about 71 % a side) or half.
  auto* res = host->AddComponent<ResolutionSetter>();
  kit::Label(s, "ResolutionCaption", panel, Centred(Vec2(0.5f, 1), Vec2(-420, top + 5 * step), Vec2(420, 70)),
             "Resolution", kRowText);
  const struct {
    const char* name;
    const char* caption;
    float x;
    void (ResolutionSetter::*set)();
  } sizes[] = {{"ResolutionFull", "100%", -170, &ResolutionSetter::Percent100},
               {"ResolutionReduced", "80%", -10, &ResolutionSetter::Percent80},
               {"ResolutionHalf", "50%", 150, &ResolutionSetter::Percent50}};
  for (const auto& z : sizes) {
    Button* b = SmallButton(s, z.name, panel, Vec2(z.x, top + 5 * step), Vec2(140, 70), z.caption);
    b->onClick.AddListener([res, set = z.set] { (res->*set)(); });
  }
  // Key bindings in two columns at the right: tap one, then press the key.
  kit::Label(s, "KeysCaption", panel, Centred(Vec2(0.5f, 1), Vec2(520, -170), Vec2(560, 60)), "Keys (tap, then press)",
             {34, TextAlignment::MiddleCenter, Color(0.8f, 0.8f, 0.8f, 1)});
  for (int i = 0; i < static_cast<int>(PlayerAction::Count); ++i) {
    const auto a = static_cast<PlayerAction>(i);
    const float x = 380 + 290.0f * static_cast<float>(i % 2), y = -240 - 80.0f * static_cast<float>(i / 2);
    Button* b = SmallButton(s, "Key_" + std::string(PlayerControls::Info(a).name), panel, Vec2(x, y), Vec2(275, 66), "");
    b->onClick.AddListener([o, a] { o->BeginRebind(a); });
    TextLabel* t = b->object()->transform().GetChild(0)->object()->GetComponent<TextLabel>();
    t->fontSize = 28;
    o->bindingTexts[static_cast<std::size_t>(i)] = t;
  }
  return o;
}

}  // namespace

LevelManager* BuildLevelFlow(Scene& s, const LevelFlowParts& parts, const PlayerRig& rig, const ArenaLevel& level,
                             const PlayerLookTable& look) {
  SceneObject* flow = s.CreateObject("LevelFlow");
  auto* lm = flow->AddComponent<LevelManager>();
  lm->leftGate = parts.gateLeft ? &parts.gateLeft->transform() : nullptr;
  lm->rightGate = parts.gateRight ? &parts.gateRight->transform() : nullptr;
  lm->leftX = level.gateSlide;  // the left gate goes to -x, the right one to +x
  lm->rightX = -level.gateSlide;
  lm->zVal = level.gatePush;
  lm->animDuration = level.gateSlideSeconds;
  lm->builderParking = level.builderParking;
  lm->fallbackSurface = parts.surface;
  // Until the arena has a builder the level runs the countdown itself. The builder's scene code
  // sets lm->BC (its BuilderController), lm->holder (the HUD holder), fills the block lists, and
  // turns this off; its countdown then calls DoFadeUDE and GateAnim.
  lm->runWithoutBuilder = true;
  lm->buildSeconds = level.buildSecondsWithoutBuilder;
  lm->startSeconds = level.startSecondsWithoutBuilder;
  lm->playerChar = rig.character;
  lm->mvmntSCript = rig.movement;
  lm->camLook = rig.look;
  lm->joystickOBject = parts.joystick;

  // The earthquake everywhere; the scream from the yard.
  SceneObject* quake = s.CreateObject("Earthquake", flow);
  lm->As = quake->AddComponent<AudioSource>();
  lm->As->SetClip(AudioClips::Get("earthquake"));
  lm->As->SetSpatialBlend(0);
  lm->As->SetPriority(10);
  SceneObject* scream = s.CreateObject("ZombieScream", flow);
  scream->transform().SetPosition(parts.screamAt);
  lm->ZombieSource = scream->AddComponent<AudioSource>();
  lm->ZombieSource->SetClip(AudioClips::Get("zombie_scream_loud"));
  lm->ZombieSource->SetSpatialBlend(1);
  lm->ZombieSource->SetDistances(10.0f, 120.0f);
  lm->ZombieSource->SetPriority(10);

  // The shake moves a rig just above the eye (under the head's camera motions), so that the
  // blows' kick, which sets the eye's pose every frame, the motions and the shake add up instead
  // of overwriting each other.
  if (rig.head && rig.eye) {
    SceneObject* shake = s.CreateObject("CameraShake", rig.eye->parent() ? rig.eye->parent() : rig.head);
    rig.eye->SetParent(shake, false);
    auto* fx = shake->AddComponent<CameraEffects>();
    fx->camera = rig.worldCamera;
  }
  // The display fit: the character sets the world camera's field of view itself, so only the
  // frame rate and the once-per-run resolution reduction apply here.
  flow->AddComponent<CameraFOV>();

  // Pause button, top middle, left of the build and boss countdowns that take the middle.
  Button* pauseButton = kit::TextButton(s, "PauseButton", parts.hud, Pinned(Vec2(0.5f, 1), Vec2(-260, -30), Vec2(110, 90)),
                                        Color(0.2f, 0.2f, 0.22f, 0.8f), "II", kButtonText);
  pauseButton->onClick.AddListener([lm] { lm->PauseGame(); });

  // The pause menu: a dimmed screen, the wave, resume, options and the main menu.
  SceneObject* menu = kit::ImageRect(s, "PauseMenu", parts.canvas, Fill(), "", Color(0, 0, 0, 0.55f))->object();
  SceneObject* main = kit::ImageRect(s, "Main", menu, Centred(Vec2(0.5f), Vec2(0), Vec2(800, 760)), "rounded_rect",
                                     Color(0.1f, 0.11f, 0.12f, 0.95f))
                          ->object();
  kit::Label(s, "Title", main, Pinned(Vec2(0.5f, 1), Vec2(0, -50), Vec2(700, 110)), "PAUSED",
             {96, TextAlignment::MiddleCenter});
  kit::Label(s, "WaveCaption", main, Pinned(Vec2(0.5f, 1), Vec2(-165, -170), Vec2(300, 70)), "Wave",
             {44, TextAlignment::MiddleRight, Color(0.8f, 0.8f, 0.8f, 1)});
  lm->waveTextPause = kit::Label(s, "WaveText", main, Pinned(Vec2(0.5f, 1), Vec2(110, -170), Vec2(200, 70)), "0",
                                 {52, TextAlignment::MiddleLeft, Color(1, 0.86f, 0.3f, 1)});
  const kit::UiPlace caption = Centred(Vec2(0.5f), Vec2(0), Vec2(500, 100));
  Button* resume = kit::TextButton(s, "Resume", main, Centred(Vec2(0.5f), Vec2(0, 40), Vec2(520, 110)),
                                   Color(0.2f, 0.55f, 0.25f, 1), "Resume", kButtonText, caption);
  Button* optionsButton = kit::TextButton(s, "Options", main, Centred(Vec2(0.5f), Vec2(0, -100), Vec2(520, 110)), kButton,
                                          "Options", kButtonText, caption);
  Button* toMenu = kit::TextButton(s, "MainMenu", main, Centred(Vec2(0.5f), Vec2(0, -240), Vec2(520, 110)),
                                   Color(0.45f, 0.2f, 0.18f, 1), "Main menu", kButtonText, caption);
  resume->onClick.AddListener([lm] { lm->PauseGame(); });
  toMenu->onClick.AddListener([lm] { lm->LoadMainMenu(); });
  SceneObject* options = kit::ImageRect(s, "OptionsPanel", menu, Centred(Vec2(0.5f), Vec2(0), Vec2(1700, 900)),
                                        "rounded_rect", Color(0.1f, 0.11f, 0.12f, 0.97f))
                             ->object();
  lm->options = BuildOptionsPanel(s, flow, options, rig, look);
  Button* back = kit::TextButton(s, "Back", options, Centred(Vec2(0.5f, 0), Vec2(0, 80), Vec2(420, 100)), kButton, "Back",
                                 kButtonText, Centred(Vec2(0.5f), Vec2(0), Vec2(400, 100)));
  optionsButton->onClick.AddListener([main, options] {
    main->SetActive(false);
    options->SetActive(true);
  });
  back->onClick.AddListener([main, options] {
    options->SetActive(false);
    main->SetActive(true);
  });
  options->SetActive(false);
  menu->SetActive(false);
  lm->PauseMenuObject = menu;

  // The covers, above everything: the dissolve, then the loading screen over it.
  Image* overlay = kit::ImageRect(s, "DissolveOverlay", parts.canvas, Fill(), "", Color(0.02f, 0.02f, 0.03f, 1));
  lm->UDE = overlay->object()->AddComponent<UIDissolve>();
  lm->UDE->SetLocation(1);
  overlay->object()->SetActive(false);
  SceneObject* loading = kit::ImageRect(s, "Loading", parts.canvas, Fill(), "", Color(0.03f, 0.03f, 0.04f, 1))->object();
  kit::Label(s, "Text", loading, Centred(Vec2(0.5f), Vec2(0), Vec2(800, 120)), "LOADING...",
             {72, TextAlignment::MiddleCenter, Color(0.9f, 0.88f, 0.8f, 1)});
  lm->CG_Loading = loading->AddComponent<CanvasGroup>();
  lm->CG_Loading->alpha = 0;
  loading->SetActive(false);
  return lm;
}

}  // namespace gh
