// Preferences a test sets as it likes: every flag false and every value 0
// until set, which is what the sections read when they are handed none.
// Any thread may read and set them.
#pragma once

#include "platform/AppPreferences.h"

#include <atomic>
#include <cstdint>

namespace vantory::test {

class TestPreferences : public AppPreferences {
public:
    bool run10p7Mode() const override { return run10p7.load(); }
    bool run10p8Mode() const override { return run10p8.load(); }
    int32_t hiddenItemPreference() const override { return hiddenItem.load(); }
    int32_t largeFilePreference() const override { return largeFile.load(); }
    int32_t showNotificationPreference() const override { return showNotification.load(); }
    int32_t notificationSoundPreference() const override { return notificationSound.load(); }
    int32_t diskGraphColorPreference() const override { return diskGraphColor.load(); }
    int32_t folderGraphColorPreference() const override { return folderGraphColor.load(); }
    int32_t sizeMeasurePreference() const override { return sizeMeasure.load(); }

    std::atomic<bool> run10p7{false};
    std::atomic<bool> run10p8{false};
    std::atomic<int32_t> hiddenItem{0};
    std::atomic<int32_t> largeFile{0};
    std::atomic<int32_t> showNotification{0};
    std::atomic<int32_t> notificationSound{0};
    std::atomic<int32_t> diskGraphColor{0};
    std::atomic<int32_t> folderGraphColor{0};
    std::atomic<int32_t> sizeMeasure{0};
};

} // namespace vantory::test
