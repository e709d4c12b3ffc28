#pragma once
// The sound card behind the Audio service, through OpenAL Soft. The window installs it when it
// opens; otherwise the game stays on the null device.
#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"

namespace gh {

// nullptr with *error when no output device can be opened. The sound library's own complaints
// are kept off stderr (unless ALSOFT_LOGLEVEL asks for them).
std::unique_ptr<AudioDevice> CreateOpenAlDevice(std::string* error);

// Opens the sound card and gives it to the engine's audio; without one, says so in one line on
// stderr and the game plays silently. True when there is sound.
bool InstallOpenAlDevice();

}  // namespace gh
