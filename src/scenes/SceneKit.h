#pragma once
// Helpers every scene builder uses: for the UI a canvas, rects, images, labels and buttons; for
// the world static blocks, bunkers and trigger zones. Each returns what it made so the builder can
// wire it into the game's components.
#include <string>
#include <string_view>

#include "game/GameLayers.h"
#include "platform/core/Scene.h"
#include "platform/ui/Widgets.h"

namespace gh {

class BoxCollider;
class UiRect;

namespace kit {

// Where an element sits in its parent: its pivot is placed at the anchor point plus pos.
struct UiPlace {
  Vec2 anchor{0.5f};
  Vec2 pos{0};
  Vec2 size{100};
  Vec2 pivot{0.5f};
  bool fill = false;  // anchors 0..1, no offset or size: covers the parent
};

// Pinned to its anchor: the pivot is the anchor, so pos is the offset from that corner or edge.
inline UiPlace Pinned(Vec2 anchor, Vec2 pos, Vec2 size) { return {anchor, pos, size, anchor, false}; }
// Centred on its anchor point plus pos.
inline UiPlace Centred(Vec2 anchor, Vec2 pos, Vec2 size) { return {anchor, pos, size, Vec2(0.5f), false}; }
inline UiPlace Fill() { return {Vec2(0.5f), Vec2(0), Vec2(0), Vec2(0.5f), true}; }

struct TextStyle {
  float fontSize = 36;
  TextAlignment align = TextAlignment::MiddleCenter;
  Color color = Colors::White;
};

// A root object with a Canvas and a rect that fills the screen.
SceneObject* CanvasRoot(Scene& s, std::string name = "Canvas");
UiRect* Rect(Scene& s, std::string name, SceneObject* parent, const UiPlace& place);
// sprite "" draws a plain rectangle of the colour.
Image* ImageRect(Scene& s, std::string name, SceneObject* parent, const UiPlace& place, std::string_view sprite,
                 Color color, bool raycastTarget = true);
TextLabel* Label(Scene& s, std::string name, SceneObject* parent, const UiPlace& place, std::string text,
                 const TextStyle& style = {});
// A rounded button of the colour with its caption in a child "Text" placed by captionPlace.
Button* TextButton(Scene& s, std::string name, SceneObject* parent, const UiPlace& place, Color color,
                   std::string caption, const TextStyle& captionStyle, const UiPlace& captionPlace = Fill());

// A static box: a collider and a drawn box of the same size (in a child "Mesh"), both on the
// layer; the tag names the surface for impacts and footsteps.
SceneObject* Block(Scene& s, std::string name, SceneObject* parent, Vec3 center, Vec3 size, Color color, int layer,
                   std::string_view tag);
// Cover for the player: a concrete block on the obstacle layer, which the navmesh bakes around.
inline constexpr Vec3 kBunkerSize{5, 2.5f, 3};
inline constexpr Color kBunkerColor{0.47f, 0.50f, 0.42f, 1};
SceneObject* Bunker(Scene& s, std::string name, SceneObject* parent, Vec3 center, Vec3 size = kBunkerSize);
// A trigger box, not drawn and not solid: reports what enters and leaves it (a door's sides, an
// area the builder may not use). On "Ignore Raycast" unless told otherwise, so shots pass.
BoxCollider* Zone(Scene& s, std::string name, SceneObject* parent, Vec3 center, Vec3 size,
                  int layer = GameLayer::IgnoreRaycast);

}  // namespace kit
}  // namespace gh
