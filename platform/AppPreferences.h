// What the sections read of the application's settings: the system-version
// flags and the six display and notification preferences. The application
// implements it and installs one at start-up; the sections ask current().
// Every getter may be called from any thread.
#pragma once

#include "platform/Installed.h"

#include <cstdint>

class AppPreferences : public Installed<AppPreferences> {
public:
    virtual ~AppPreferences();

    virtual bool run10p7Mode() const = 0;
    virtual bool run10p8Mode() const = 0;
    virtual int32_t hiddenItemPreference() const = 0;
    virtual int32_t largeFilePreference() const = 0;
    virtual int32_t showNotificationPreference() const = 0;
    virtual int32_t notificationSoundPreference() const = 0;
    virtual int32_t diskGraphColorPreference() const = 0;
    virtual int32_t folderGraphColorPreference() const = 0;
    // What the next scans count: 0 the files' sizes, 1 their space on disk.
    virtual int32_t sizeMeasurePreference() const { return 0; }

    // current() is nullptr before any is installed: readers then take
    // false and 0 for everything.
};
