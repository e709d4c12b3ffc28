#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/InputScript.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/ui/UI.h"

namespace gh::test {

constexpr float kDt = 1.0f / 60.0f;

// Records the pointer reports it gets, as the game's hold buttons do.
class PointerRecorder : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  bool Pressed = false;
  void OnPointerDown(const PointerEventData&) override { Note("down"), Pressed = true; }
  void OnPointerUp(const PointerEventData&) override { Note("up"), Pressed = false; }
  void OnPointerClick(const PointerEventData&) override { Note("click"); }
  void OnPointerEnter(const PointerEventData&) override { Note("enter"); }
  void OnPointerExit(const PointerEventData&) override { Note("exit"); }

 private:
  void Note(const char* what) {
    if (log) log->push_back(object()->name + ":" + what);
  }
};

struct ScopedScript : InputScript {
  ~ScopedScript() override { Engine::RemoveService(this); }
};

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    scene = &SceneManager::LoadNow(-1);
    UI::SetScreenSize(Vec2(1920, 1080));
    Cursor::Reset();
    input = std::make_unique<Input>();
    Engine::AddService(input.get());
    canvas = scene->CreateObject("Canvas");
    canvasComp = canvas->AddComponent<Canvas>();
  }
  void TearDown() override {
    input.reset();
    Engine::Reset();
  }
  // An element centred at pos (canvas units from the canvas centre) with an Image.
  SceneObject* Box(const std::string& name, SceneObject* parent, Vec2 pos, Vec2 size, bool image = true) {
    SceneObject* o = scene->CreateObject(name, parent);
    UiRect* r = o->AddComponent<UiRect>();
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    if (image) o->AddComponent<Image>();
    return o;
  }
  Button* MakeButton(const std::string& name, SceneObject* parent, Vec2 pos, Vec2 size, int* clicks) {
    SceneObject* o = Box(name, parent, pos, size);
    Button* b = o->AddComponent<Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  // Screen pixel of a canvas point (canvas centre is the screen centre at scale 1).
  static Vec2 Screen(Vec2 canvasPos) { return Vec2(960, 540) + canvasPos; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(kDt);
  }
  // A mouse click at a screen point, spread over frames as a device delivers it.
  void Click(Vec2 at) {
    input->MouseMoveTo(at);
    input->MouseButton(0, true);
    Frames(1);
    input->MouseButton(0, false);
    Frames(1);
  }
  UI& ui() { return scene->ui(); }

  Scene* scene = nullptr;
  std::unique_ptr<Input> input;
  SceneObject* canvas = nullptr;
  Canvas* canvasComp = nullptr;
};

}  // namespace gh::test
