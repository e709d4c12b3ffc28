#pragma once
// The input-script backend: turns --input events into Input events at their times.
// InputScript calls these handlers when an event's unscaled time has come; each goes to the
// current Input (events for a missing Input are dropped).
//
// Event shapes (one JSON object per line, "t" in seconds of unscaled game time):
//   {"t":1.0,"key":"w","down":true}                  key by name (see Input.h), down or up
//   {"t":1.0,"button":0,"down":true}                 mouse button 0 left, 1 right, 2 middle
//   {"t":1.0,"mouse":{"dx":5,"dy":-2}}               relative motion in pixels (y up)
//   {"t":1.0,"mouse":{"x":100,"y":200}}              pointer moved to a position (pixels, origin
//                                                    bottom-left)
//   {"t":1.0,"mouse":{"x":100,"y":200,"dx":5,"dy":0}} as a device reports it: now at x,y, having
//                                                    moved dx,dy (a locked pointer moves without
//                                                    changing its position)
//   {"t":1.0,"wheel":1}                              wheel notches (positive away from the user);
//                                                    "x":n adds sideways notches
//   {"t":1.0,"touch":{"id":1,"x":100,"y":200,"phase":"began"}}
//                                                    phase: "began", "moved", "ended", "canceled"
//   {"t":1.0,"axis":"Horizontal","value":1}          a joystick axis by name [Range: -1..1]
// A malformed event changes nothing and writes one warning line.
namespace gh {

class ScriptInputBackend {
 public:
  // Registers the handlers with InputScript (again after InputScriptRouting::ClearHandlers).
  static void Register();
};

}  // namespace gh
