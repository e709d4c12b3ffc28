/*
 * Lays out the touch controls and returns pointers to the parts a caller has to reach. Fire, aim
 * and the look field are handed the player here and act on it directly. The other buttons leave
 * without listeners, so they do nothing until the caller binds their clicks. Creation order
 * matters on the controls rect, because later children lie over earlier ones.
 */
#include "scenes/TouchHud.h"

#include <string>

#include "platform/ui/FloatingJoystick.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "player/TouchControls.h"
#include "scenes/SceneKit.h"

namespace gh {
namespace {

const Color kButtonFace(0.08f, 0.09f, 0.10f, 0.45f);
const Color kIcon(1, 1, 1, 0.85f);

// A round face that takes the taps, with its icon drawn on top (the icon lets taps through).
Image* RoundButton(Scene& s, const std::string& name, SceneObject* parent, Vec2 pos, float size,
                   std::string_view icon) {
  // The position is measured from the parent's bottom right corner to the button's centre, so x is
  // negative to move left and y positive to move up.
  Image* face = kit::ImageRect(s, name, parent, kit::Centred(Vec2(1, 0), pos, Vec2(size)), "circle", kButtonFace);
  // Parented to the face and sized at 55 percent of it, so the icon follows when the button is
  // moved or resized: a 230 face gets an icon of 126.5.
  kit::ImageRect(s, "Icon", face->object(), kit::Centred(Vec2(0.5f), Vec2(0), Vec2(size * 0.55f)), icon, kIcon, false);
  return face;
}
Button* ClickButton(Scene& s, const std::string& name, SceneObject* parent, Vec2 pos, float size,
                    std::string_view icon) {
  Image* face = RoundButton(s, name, parent, pos, size, icon);
  auto* b = face->object()->AddComponent<Button>();
  // The component sits on the face's own object and uses that same image as its graphic, so the
  // tappable circle is also the one that shows the button's state.
  b->targetGraphic = face;
  return b;
}
// Unlike ClickButton, this needs the player up front: the controller gets both the kind of action
// and the character it acts on.
ButtonController* HoldButton(Scene& s, const std::string& name, SceneObject* parent, Vec2 pos, float size,
                             std::string_view icon, btnFunction kind, Character* player) {
  Image* face = RoundButton(s, name, parent, pos, size, icon);
  auto* bc = face->object()->AddComponent<ButtonController>();
  bc->myType = kind;
  bc->CharacterControlls = player;
  return bc;
}

}  // namespace

TouchHud BuildTouchHud(Scene& s, SceneObject* controls, SceneObject* joystickArea, Character* player) {
  TouchHud hud;
  // The look field lies under the buttons: the right part of the screen, left of it the stick.
  Image* look = kit::ImageRect(s, "LookField", controls, kit::Pinned(Vec2(1, 0), Vec2(0), Vec2(1150, 1080)), "",
                               Color(0, 0, 0, 0));
  hud.lookField = look->object()->AddComponent<FixedTouchField>();
  hud.lookField->playerCh = player;

  // Offsets and sizes are chosen together so the circles stay apart. Fire and Reload, for example,
  // have centres about 228 apart and radii of 115 and 60, which leaves a gap of about 53. The
  // whole group stays inside the 1150 by 1080 look field, so a thumb that misses a button lands on
  // the field.
  hud.fire = HoldButton(s, "Fire", controls, Vec2(-230, 250), 230, "bullet", btnFunction::fire, player);
  hud.aim = HoldButton(s, "Aim", controls, Vec2(-470, 150), 150, "scope", btnFunction::aim, player);
  hud.reload = ClickButton(s, "Reload", controls, Vec2(-430, 360), 120, "reload");
  hud.jump = ClickButton(s, "Jump", controls, Vec2(-110, 500), 130, "jump");
  hud.crouch = ClickButton(s, "Crouch", controls, Vec2(-300, 520), 110, "arrow_down");
  hud.grenade = ClickButton(s, "Grenade", controls, Vec2(-110, 680), 110, "grenade");
  hud.inspect = ClickButton(s, "Inspect", controls, Vec2(-260, 700), 100, "hand");
  hud.switchGun = ClickButton(s, "SwitchWeapon", controls, Vec2(-110, 860), 120, "switch_weapon");
  hud.aimToggle = ClickButton(s, "AimToggle", controls, Vec2(-620, 110), 100, "crosshair");

  // The floating stick: its base appears where the thumb lands in the lower-left area.
  if (!joystickArea->GetComponent<Image>()) {
    // Fully transparent, so the area has an image without showing one. If the caller already gave
    // the area an Image, that one is kept with its colour.
    auto* area = joystickArea->AddComponent<Image>();
    area->color = Color(0, 0, 0, 0);
  }
  Image* base = kit::ImageRect(s, "Background", joystickArea, kit::Centred(Vec2(0), Vec2(0), Vec2(300)),
                               "joystick_base", Color(1, 1, 1, 0.5f), false);
  // A child of the base, so it travels along when the base is moved, and its offset is measured
  // from the base's centre.
  Image* handle = kit::ImageRect(s, "Handle", base->object(), kit::Centred(Vec2(0.5f), Vec2(0), Vec2(130)),
                                 "joystick_handle", Color(1, 1, 1, 0.8f), false);
  hud.joystick = joystickArea->AddComponent<FloatingJoystick>();
  hud.joystick->background = base->rectTransform();
  hud.joystick->handle = handle->rectTransform();
  return hud;
}

}  // namespace gh
