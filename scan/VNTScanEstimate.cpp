#include "scan/VNTScanEstimate.h"

#include <algorithm>

namespace {

// Past this share of the expected count the expectation follows the scan
// up, keeping it this far from the end: a grown folder reads 95 % for as
// long as it grows rather than freezing at 99.
constexpr double kFollowShare = 0.95;
// The pace is taken once a second and a few hundred entries have gone by.
constexpr double kPaceSeconds = 1.0;
constexpr uint64_t kPaceEntries = 256;

} // namespace

uint64_t VNTScanEstimate::expectedAt(uint64_t entries) const
{
    const double followed = static_cast<double>(entries) / kFollowShare;
    return std::max(expected_, static_cast<uint64_t>(followed) + 1);
}

VNTScanEstimate::Reading VNTScanEstimate::read(uint64_t entries, double elapsedSeconds) const
{
    Reading reading;
    if (!known())
        return reading;
    const uint64_t expected = expectedAt(entries);
    const double share = static_cast<double>(entries) / static_cast<double>(expected);
    reading.percent = std::clamp(static_cast<int>(share * 100.0), 0, 99);
    if (elapsedSeconds >= kPaceSeconds && entries >= kPaceEntries) {
        const double perSecond = static_cast<double>(entries) / elapsedSeconds;
        reading.secondsLeft = static_cast<double>(expected - entries) / perSecond;
    }
    return reading;
}
