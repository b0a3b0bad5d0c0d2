// Preferences installed for as long as they live, with only the 10.7 flag
// that the history section reads (set unless told) and every other answer
// false or 0.
#pragma once

#include "platform/AppPreferences.h"

#include <cstdint>

namespace vantory::test {

class OldSystemPreferences : public AppPreferences {
public:
    explicit OldSystemPreferences(bool run10p7 = true) : run10p7_(run10p7) { install(this); }
    ~OldSystemPreferences() override { uninstall(this); }
    bool run10p7Mode() const override { return run10p7_; }
    bool run10p8Mode() const override { return false; }
    int32_t hiddenItemPreference() const override { return 0; }
    int32_t largeFilePreference() const override { return 0; }
    int32_t showNotificationPreference() const override { return 0; }
    int32_t notificationSoundPreference() const override { return 0; }
    int32_t diskGraphColorPreference() const override { return 0; }
    int32_t folderGraphColorPreference() const override { return 0; }

private:
    bool run10p7_;
};

} // namespace vantory::test
