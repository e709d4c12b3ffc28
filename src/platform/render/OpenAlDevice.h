#pragma once
// The sound card behind the Audio service, through OpenAL Soft. The window installs it with
// Audio::Get().SetDevice(...) when a device opens; otherwise the game stays on the null device.
#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"

namespace gh {

// nullptr with *error when no output device can be opened.
std::unique_ptr<AudioDevice> CreateOpenAlDevice(std::string* error);

}  // namespace gh
