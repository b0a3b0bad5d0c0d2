// What the drives section reads of the application's settings. The
// application installs the readers at start-up; the section does not know
// where they come from. Plain values; read on the main thread.
#pragma once

#include "platform/Launcher.h"

#include <cstdint>
#include <functional>

struct TALVENDrivePreferences {
    // The old-system flag: cells are loaded one by one instead of registered.
    std::function<bool()> run10p7Mode;
    // Non-zero: the bars turn yellow and red as a drive fills.
    std::function<int32_t()> diskGraphColorPreference;
    // Whether the disk utility (the Disk Utility button's) is installed, and
    // what to install when not. Asked at each listing of the drives.
    std::function<Launcher::Availability()> diskUtility;

    // The answers when nothing is installed: a current system, and the
    // colour preference's default, on.
    bool oldSystem() const { return run10p7Mode ? run10p7Mode() : false; }
    int32_t graphColor() const { return diskGraphColorPreference ? diskGraphColorPreference() : 1; }
    // Installed, when nothing says otherwise.
    Launcher::Availability diskUtilityAvailability() const { return diskUtility ? diskUtility() : Launcher::Availability{}; }
};
