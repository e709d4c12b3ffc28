/*
 * Turns short placement and colour arguments into scene objects with their components already
 * attached, for menus and for static world geometry. The UI helpers stack: a rect is made first,
 * an image or label is added to that rect's object, and a button is an image with a click
 * component and a child label. The world helpers create the object, set its layer, place it and
 * size its box collider.
 */
#include "scenes/SceneKit.h"

#include <utility>

#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiRect.h"

namespace gh::kit {

SceneObject* CanvasRoot(Scene& s, std::string name) {
  SceneObject* o = s.CreateObject(std::move(name));
  o->AddComponent<Canvas>();
  o->AddComponent<UiRect>()->Stretch();
  return o;
}

UiRect* Rect(Scene& s, std::string name, SceneObject* parent, const UiPlace& place) {
  SceneObject* o = s.CreateObject(std::move(name), parent);
  auto* r = o->AddComponent<UiRect>();
  // A filling rect ignores anchor, pos and size, but it still takes the pivot set after this
  // branch.
  if (place.fill) {
    r->Stretch();
  } else {
    r->SetAnchors(place.anchor, place.anchor);
    r->anchoredPosition = place.pos;
    r->sizeDelta = place.size;
  }
  r->pivot = place.pivot;
  return r;
}

Image* ImageRect(Scene& s, std::string name, SceneObject* parent, const UiPlace& place, std::string_view sprite,
                 Color color, bool raycastTarget) {
  UiRect* r = Rect(s, std::move(name), parent, place);
  auto* img = r->object()->AddComponent<Image>();
  // An empty name skips the lookup and leaves the sprite null, which gives the plain coloured
  // rectangle.
  img->sprite = sprite.empty() ? nullptr : Sprites::Get(sprite);
  img->color = color;
  img->raycastTarget = raycastTarget;
  return img;
}

TextLabel* Label(Scene& s, std::string name, SceneObject* parent, const UiPlace& place, std::string text,
                 const TextStyle& style) {
  UiRect* r = Rect(s, std::move(name), parent, place);
  auto* t = r->object()->AddComponent<TextLabel>();
  t->text = std::move(text);
  t->fontSize = style.fontSize;
  t->alignment = style.align;
  t->color = style.color;
  return t;
}

Button* TextButton(Scene& s, std::string name, SceneObject* parent, const UiPlace& place, Color color,
                   std::string caption, const TextStyle& captionStyle, const UiPlace& captionPlace) {
  Image* img = ImageRect(s, std::move(name), parent, place, "rounded_rect", color);
  auto* b = img->object()->AddComponent<Button>();
  // The shop looks this child up by the name "Text" to reach a button's caption, so the name has
  // to stay.
  Label(s, "Text", img->object(), captionPlace, std::move(caption), captionStyle);
  return b;
}

SceneObject* Block(Scene& s, std::string name, SceneObject* parent, Vec3 center, Vec3 size, Color color, int layer,
                   std::string_view tag) {
  SceneObject* o = s.CreateObject(std::move(name), parent);
  o->layer = layer;
  o->tag = std::string(tag);
  // The centre goes in through SetPosition, not SetLocalPosition, so a caller with a moved parent
  // still passes scene coordinates.
  o->transform().SetPosition(center);
  o->AddComponent<BoxCollider>()->SetSize(size);
  // The scale sits on this child and not on the block itself, so the collider's size is not
  // multiplied a second time and other children of the block keep their own scale.
  SceneObject* mesh = s.CreateObject("Mesh", o);
  mesh->layer = layer;
  mesh->transform().SetLocalScale(size);
  mesh->AddComponent<MeshRenderer>(PrimitiveType::Box, color);
  return o;
}

SceneObject* Bunker(Scene& s, std::string name, SceneObject* parent, Vec3 center, Vec3 size) {
  return Block(s, std::move(name), parent, center, size, kBunkerColor, GameLayer::Obstacle, Tags::Concrete);
}

BoxCollider* Zone(Scene& s, std::string name, SceneObject* parent, Vec3 center, Vec3 size, int layer) {
  SceneObject* o = s.CreateObject(std::move(name), parent);
  o->layer = layer;
  o->transform().SetPosition(center);
  auto* box = o->AddComponent<BoxCollider>();
  box->SetSize(size);
  box->SetTrigger(true);
  return box;
}

}  // namespace gh::kit
