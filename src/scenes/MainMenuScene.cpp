/*
 * Builds the main menu as one scene whose objects are wired together by pointer. The root object
 * carries the controller, the music, the click sound and the key handler, while the arena set and
 * a circling camera stand behind a canvas of tinted layers, buttons and hidden panels. A click on
 * a button runs a short lambda that goes through the controller to play the sound, block input,
 * fade a panel or load a scene. The canvas is filled from back to front and ends with the input
 * blocker, so the order of creation decides what covers what.
 */
#include "scenes/MainMenuScene.h"

#include <cmath>
#include <string>

#include "bot/MenuBot.h"
#include "menus/MainMenuController.h"
#include "platform/app/App.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Sequence.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/core/Tween.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiRect.h"
#include "scenes/GameScene.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace gh {
namespace {

using kit::Centred;
using kit::Fill;
using kit::Pinned;

// Circles a point of the arena slowly, looking at it from above the walls.
class TitleCamera : public Component {
 public:
  Vec3 centre{0, 1.5f, 22};
  float radius = 34.0f;
  float height = 9.0f;
  // A full circle takes 360 / 2.5 = 144 seconds.
  float degreesPerSecond = 2.5f;
  float angle = 200.0f;  // start on the south side, the gate in view beyond the arena

  // Placed once at the start as well, so the camera stands on its circle before the first update
  // moves it.
  void OnStart() override { Place(); }
  void OnUpdate() override {
    angle += degreesPerSecond * Time::deltaTime();
    Place();
  }

 private:
  // The angle runs from +z towards +x. At the starting 200 degrees the sine is about -0.34 and the
  // cosine about -0.94, which puts the camera near (-11.6, 10.5, -9.9). The position has to be set
  // before LookAt, since the direction is taken from where the camera stands.
  void Place() {
    const float a = angle * kDeg2Rad;
    transform().SetPosition(centre + Vec3(std::sin(a) * radius, height, std::cos(a) * radius));
    transform().LookAt(centre + Vec3(0, 2.5f, 0));
  }
};

// A once-a-second beat in the trace: shows the seed reaching the game from the first scene on.
class Heartbeat : public Component {
 public:
  int beats = 0;
  float level = 0;
  void OnStart() override {
    StartSequence(Beat());
    // The level climbs from 0 to 1 in two seconds and falls back in the next two, without end. The
    // lambda writes through this, so the tween must not outlive the component; SetTarget names the
    // component it belongs to.
    scene().tweens().Float(0, 1, 2.0f, [this](float v) { level = v; }).SetLoops(-1, LoopType::Yoyo).SetTarget(this);
  }

 private:
  Sequence Beat() {
    for (;;) {
      // The wait hands control back on each pass; without it the endless loop would never return.
      // As it comes before the count, the first event appears after about a second and carries
      // beat 1.
      co_await Wait(1.0f);
      ++beats;
      Trace::Emit(TraceEvents::Heartbeat, {{"beat", beats}, {"roll", Random::Range(0, 100)}, {"level", level}});
    }
  }
};

const Color kPlayColor{0.2f, 0.55f, 0.25f, 1};
const Color kPlainColor{0.22f, 0.24f, 0.28f, 0.92f};
// Also the colour of the Back button in the frame-rate panel.
const Color kQuitColor{0.45f, 0.2f, 0.18f, 1};
const Color kInk{0.96f, 0.86f, 0.70f, 1};
const Color kSoftInk{0.85f, 0.80f, 0.75f, 1};

// A full-screen layer that takes no taps.
Image* Layer(Scene& s, const char* name, SceneObject* parent, std::string_view sprite, Color c) {
  // The last argument turns taps off. The two layers that must catch them, Dim and BlockInput, set
  // raycastTarget again after this call.
  return kit::ImageRect(s, name, parent, Fill(), sprite, c, false);
}

// A panel with a canvas group, hidden and transparent until faded in.
CanvasGroup* Panel(Scene& s, const char* name, SceneObject* parent) {
  // The object is switched off as well as transparent, so the panel takes no part in the scene
  // until it is shown. Callers keep the group and reach the object through it to add children.
  SceneObject* o = kit::Rect(s, name, parent, Fill())->object();
  auto* g = o->AddComponent<CanvasGroup>();
  g->alpha = 0;
  o->SetActive(false);
  return g;
}

void AddSceneCamera(Scene& scene, SceneObject* root) {
  SceneObject* eye = scene.CreateObject("Camera");
  eye->tag = "MainCamera";
  eye->AddComponent<Camera>()->farClipPlane = 600.0f;
  eye->AddComponent<TitleCamera>();
  eye->AddComponent<AudioListener>();
  // The music: flat, first in line for a voice.
  auto* music = root->AddComponent<AudioSource>();
  // This source sits on the root, which gets a second one for the click, so code that needs one of
  // them should hold its pointer instead of asking the root by type.
  music->SetClip(AudioClips::Get("music_title"));
  music->SetLoop(true);
  music->SetVolume(0.7f);
  music->SetPriority(0);
  music->playOnAwake = true;
}

}  // namespace

// Menus are pointed at: the game may have left the pointer locked to the view.
void FreePointer() {
  // This function stays outside the unnamed namespace because PlaneScene.cpp declares it by hand
  // and calls it too. A change to its name or parameters has to be made there as well.
  Cursor::SetLockState(CursorLockMode::None);
  Cursor::SetVisible(true);
}

void BuildMainMenuScene(Scene& scene) {
  FreePointer();
  SceneObject* root = scene.CreateObject("MainMenu");
  root->AddComponent<Heartbeat>();
  BuildArenaSet(scene);
  AddSceneCamera(scene, root);
  auto* click = root->AddComponent<AudioSource>();
  click->SetClip(AudioClips::Get("click"));
  click->SetVolume(0.8f);

  auto* menu = root->AddComponent<MainMenuController>();
  SceneObject* canvas = kit::CanvasRoot(scene);

  // The chosen background tints the arena behind it.
  menu->bgIMG = Layer(scene, "Background", canvas, "", Color(1, 1, 1, 0.55f));
  // The position in this list is the background's number: the choice buttons below are pushed in
  // the same order and pass the same index to PickAnotherBG. Adding a background means changing
  // both loops.
  for (int i = 0; i < 3; ++i) menu->Backgrounds.push_back(Sprites::Get("background_" + std::to_string(i)));
  Layer(scene, "Vignette", canvas, "vignette", Color(0, 0, 0, 0.6f));

  kit::Label(scene, "Name", canvas, Centred(Vec2(0.5f, 1), Vec2(0, -190), Vec2(1400, 240)), "GATEHOLD",
             {150, TextAlignment::MiddleCenter, kInk});
  kit::Label(scene, "Tagline", canvas, Centred(Vec2(0.5f, 1), Vec2(0, -320), Vec2(1400, 70)),
             "Hold the walls. Every tenth wave, something worse.", {40, TextAlignment::MiddleCenter, kSoftInk});

  const kit::TextStyle caption{52, TextAlignment::MiddleCenter, Colors::White};
  Button* play = kit::TextButton(scene, "Play", canvas, Centred(Vec2(0.5f, 0), Vec2(0, 370), Vec2(460, 120)), kPlayColor,
                                 "Play", caption);
  Button* settings = kit::TextButton(scene, "FrameRate", canvas, Pinned(Vec2(0, 0), Vec2(60, 60), Vec2(360, 96)),
                                     kPlainColor, "Frame rate", {40});
  Button* quit = kit::TextButton(scene, "Quit", canvas, Pinned(Vec2(1, 0), Vec2(-60, 60), Vec2(260, 96)), kQuitColor,
                                 "Quit", {40});
  // Stays null when the intro scene is not registered, and the listener further down is then
  // skipped. The offsets of this row are fixed, so Loadout keeps its place even when Intro is
  // absent.
  Button* intro = nullptr;
  if (SceneManager::Exists(MainMenuController::kIntroScene))
    intro = kit::TextButton(scene, "Intro", canvas, Pinned(Vec2(1, 0), Vec2(-360, 60), Vec2(260, 96)), kPlainColor,
                            "Intro", {40});
  Button* loadout = nullptr;
  if (SceneManager::Exists(kCustomizeSceneName))
    loadout = kit::TextButton(scene, "Loadout", canvas, Pinned(Vec2(1, 0), Vec2(-660, 60), Vec2(280, 96)), kPlainColor,
                              "Loadout", {40});
  kit::Label(scene, "Keys", canvas, Centred(Vec2(0.5f, 0), Vec2(0, 90), Vec2(1400, 50)),
             "Enter: play    Left / Right: background    F: frame rate    Esc: quit",
             {30, TextAlignment::MiddleCenter, kSoftInk});

  // One choice button per background, shrunk and faded but for the one shown.
  SceneObject* row = kit::Rect(scene, "Backgrounds", canvas, Centred(Vec2(0.5f, 0), Vec2(0, 180), Vec2(600, 110)))->object();
  kit::Label(scene, "Caption", row, Centred(Vec2(0.5f, 1), Vec2(0, 10), Vec2(600, 40)), "Background",
             {28, TextAlignment::MiddleCenter, kSoftInk});
  for (int i = 0; i < 3; ++i) {
    // The centres lie at -180, 0 and 180 while each picture is 400 wide, so at full size
    // neighbours would overlap; the row relies on the controller shrinking those not chosen.
    Image* thumb = kit::ImageRect(scene, "Bg" + std::to_string(i), row,
                                  Centred(Vec2(0.5f), Vec2(static_cast<float>(i - 1) * 180.0f, 0), Vec2(400, 240)),
                                  "background_" + std::to_string(i), Colors::White);
    auto* group = thumb->object()->AddComponent<CanvasGroup>();
    menu->chooseBgButtons.push_back(group);
    // The index is captured by value, so each button keeps its own number. A reference would point
    // at a loop variable that is gone when the click comes.
    thumb->object()->AddComponent<Button>()->onClick.AddListener([menu, i] {
      menu->PlayClickSound();
      menu->PickAnotherBG(i);
    });
  }
  // The grow of the chosen one overshoots a little and settles.
  menu->ease = AnimationCurve{{0, 0, 0, 3.0f}, {0.7f, 1.08f, 0, 0}, {1, 1, 0, 0}};

  // The frame-rate panel: two choices, each with its tick.
  CanvasGroup* fpsPanel = Panel(scene, "FrameRatePanel", canvas);
  // The dimming layer takes taps again, so that while the panel is open a tap beside the box does
  // not reach the menu buttons behind it.
  Layer(scene, "Dim", fpsPanel->object(), "", Color(0, 0, 0, 0.55f))->raycastTarget = true;
  kit::ImageRect(scene, "Box", fpsPanel->object(), Centred(Vec2(0.5f), Vec2(0), Vec2(760, 480)), "rounded_rect",
                 Color(0.12f, 0.13f, 0.16f, 0.96f));
  kit::Label(scene, "Title", fpsPanel->object(), Centred(Vec2(0.5f), Vec2(0, 160), Vec2(700, 80)), "Frame rate",
             {56, TextAlignment::MiddleCenter, kInk});
  SceneObject* marks[2] = {};
  const int rates[2] = {60, 120};
  // The entries of rates and marks go together: 0 is 60 FPS on the left, 1 is 120 FPS on the
  // right. The assignments to fps60Mark and fps120Mark below rely on this order.
  for (int k = 0; k < 2; ++k) {
    Button* b = kit::TextButton(scene, "Fps" + std::to_string(rates[k]), fpsPanel->object(),
                                Centred(Vec2(0.5f), Vec2(k == 0 ? -170.0f : 170.0f, 10), Vec2(300, 120)), kPlainColor,
                                std::to_string(rates[k]) + " FPS", {44});
    // The tick overhangs the button's top right corner by 16 units and takes no taps, so a press
    // on the part over the button still counts for the button.
    marks[k] = kit::ImageRect(scene, "Mark", b->object(), Pinned(Vec2(1, 1), Vec2(16, 16), Vec2(56, 56)), "check",
                              Color(0.4f, 0.9f, 0.45f, 1), false)
                   ->object();
    // A copy for the lambda, since the rates array is a local that ends with this function.
    const int rate = rates[k];
    b->onClick.AddListener([menu, rate] {
      menu->PlayClickSound();
      menu->SaveFPS(rate);
    });
  }
  // Both hidden until the stored rate picks one (a rate other than 60 or 120 picks neither).
  for (SceneObject* m : marks) m->SetActive(false);
  menu->fps60Mark = marks[0];
  menu->fps120Mark = marks[1];
  Button* back = kit::TextButton(scene, "Back", fpsPanel->object(), Centred(Vec2(0.5f), Vec2(0, -160), Vec2(300, 96)),
                                 kQuitColor, "Back", {40});

  // Loading, the cover that dissolves away, and the blocker over everything.
  menu->CG_Loading = Panel(scene, "Loading", canvas);
  kit::Label(scene, "Text", menu->CG_Loading->object(), Centred(Vec2(1, 0), Vec2(-220, 160), Vec2(400, 80)), "Loading...",
             {48, TextAlignment::MiddleRight, kInk});
  // Added after the loading panel, so the opaque cover lies over it as well as over the rest of
  // the menu.
  Image* cover = Layer(scene, "Cover", canvas, "", Color(0.03f, 0.03f, 0.04f, 1));
  menu->UDE = cover->object()->AddComponent<UIDissolve>();
  menu->UDE->DoStartFade = true;
  menu->UDE->edgeColor = Color(1.0f, 0.55f, 0.2f, 1);
  Image* block = Layer(scene, "BlockInput", canvas, "", Color(0, 0, 0, 0));
  // With an alpha of 0 the blocker can't be seen, but while its object is active it catches the
  // taps meant for everything beneath it. It must stay the last full-screen layer of the canvas.
  block->raycastTarget = true;
  menu->blockInput = block->object();
  menu->clickSource = click;

  // Input is blocked before the loading starts, for one second more than the controller's load
  // delay, so a second press can't start another load in between. The captured menu is a plain
  // pointer, good for as long as the scene that owns both objects.
  play->onClick.AddListener([menu] {
    menu->PlayClickSound();
    menu->BlockInput(MainMenuController::kLoadDelay + 1.0f);  // one press is enough
    menu->ShowLoading();
    menu->CallDissolveIn(menu->UDE);
    menu->LoadPlaySceneBasedOnKey();
  });
  // Opens the same group that Back fades out again, so both lambdas have to hold the same panel
  // pointer.
  settings->onClick.AddListener([menu, fpsPanel] {
    menu->PlayClickSound();
    menu->FadeCGroupIn(fpsPanel);
  });
  back->onClick.AddListener([menu, fpsPanel] {
    menu->PlayClickSound();
    menu->FadeCGroupOutDisable(fpsPanel);
  });
  quit->onClick.AddListener([menu] {
    menu->PlayClickSound();
    menu->TurnOffGame();
  });
  if (intro)
    intro->onClick.AddListener([menu] {
      menu->PlayClickSound();
      // A fixed five seconds here, and no dissolve, unlike the play and loadout buttons.
      menu->BlockInput(5.0f);
      menu->ShowLoading();
      menu->PlayIntro();
    });

  if (loadout)
    loadout->onClick.AddListener([menu] {
      menu->PlayClickSound();
      menu->BlockInput(MainMenuController::kLoadDelay + 1.0f);
      menu->ShowLoading();
      menu->CallDissolveIn(menu->UDE);
      // The index is looked up by name at the time of the click, so the scene can move in the
      // build without a change here.
      menu->LoadScene(SceneManager::IndexOf(kCustomizeSceneName));
    });

  // The key handler gets the buttons themselves and the panel with its Back button, so the
  // keyboard can act on the same objects as the pointer. Quit, play and Back must therefore exist
  // before this point.
  auto* keys = root->AddComponent<MenuKeys>();
  keys->menu = menu;
  keys->play = play;
  keys->quit = quit;
  keys->panel = fpsPanel->object();
  keys->panelBack = back;

  // --bot: straight on to play once the screen takes taps.
  if (CurrentAppOptions().bot) {
    // The bot watches the same blocker object that holds off a player's taps, so blockInput has to
    // be assigned before this block runs.
    auto* bot = scene.CreateObject("Bot")->AddComponent<MenuBot>();
    bot->button = play;
    bot->blocker = menu->blockInput;
    bot->panel = "main_menu";
  }
}

}  // namespace gh
