/*
 * Fits the camera to the screen's shape and switches the rendering resolution. Each component
 * records the screen size in OnStart, and its later resolution changes are worked out from that
 * record, not from the current size. The automatic reduction is delayed by a sequence and guarded
 * by a flag in SaveDataManager that outlives the component.
 */
#include "flow/DisplaySettings.h"

#include <cmath>

#include "persistence/SaveDataManager.h"
#include "platform/core/Prefs.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

namespace gh {

namespace DisplayMath {
int Reduced(int side) {
  // nearbyint rounds halves to even in the default rounding mode.
  return static_cast<int>(std::nearbyint(static_cast<double>(side) / 1.4));
}
// 69.333336 is 39 * 16 / 9, so width times angle per height stays constant: 2400 by 1080 gives
// about 31.2 degrees. An empty screen size gets the 16:9 answer instead of a division by zero.
float FitFieldOfView(int width, int height) {
  if (width <= 0 || height <= 0) return 39.0f;
  return 69.333336f / (static_cast<float>(width) / static_cast<float>(height));
}
}  // namespace DisplayMath

namespace {
void SetFrameRateFromPrefs() { Time::SetTargetFrameRate(Prefs::GetInt("FPS", 120)); }
}  // namespace

void CameraFOV::OnStart() {
  if (camera) camera->fieldOfView = DisplayMath::FitFieldOfView(Screen::width(), Screen::height());
  deviceWidth = Screen::width();
  deviceHeight = Screen::height();
  SetFrameRateFromPrefs();
  if (!SaveDataManager::resolutionIsReducedAlready) Percent80();
}

void CameraFOV::Percent80() { StartSequence(Reduce()); }

Sequence CameraFOV::Reduce() {
  co_await Wait(reduceDelay);
  // A second game scene of the same run may have started its own wait meanwhile.
  if (SaveDataManager::resolutionIsReducedAlready) co_return;
  // Set before the switch and tested both in OnStart and after the wait, so of several pending
  // waits just the first one changes the resolution.
  SaveDataManager::resolutionIsReducedAlready = true;
  Screen::SetResolution(DisplayMath::Reduced(deviceWidth), DisplayMath::Reduced(deviceHeight), true);
}

void ResolutionSetter::OnStart() {
  deviceWidth = Screen::width();
  deviceHeight = Screen::height();
  SetFrameRateFromPrefs();
}

void ResolutionSetter::Percent100() {
  Screen::SetResolution(deviceWidth, deviceHeight, true);
  Trace::Emit(TraceEvents::SettingChanged, {{"name", "resolution"}, {"value", 100}});
}
void ResolutionSetter::Percent80() {
  Screen::SetResolution(DisplayMath::Reduced(deviceWidth), DisplayMath::Reduced(deviceHeight), true);
  Trace::Emit(TraceEvents::SettingChanged, {{"name", "resolution"}, {"value", 80}});
}
void ResolutionSetter::Percent50() {
  // Integer division drops the half pixel of an odd side: 1125 becomes 562.
  Screen::SetResolution(deviceWidth / 2, deviceHeight / 2, true);
  Trace::Emit(TraceEvents::SettingChanged, {{"name", "resolution"}, {"value", 50}});
}

}  // namespace gh
