// How far a scan has come and how long it has left, judged from the entry
// count of an earlier result of the same folder. The earlier count is only a
// guess at the new one: once the scan has found nearly as many entries, the
// expected count grows with it, so the share found stays below 100 % (at
// most 99) until the scan has ended, and a folder that shrank simply ends
// early.
#pragma once

#include <cstdint>
#include <optional>

class VNTScanEstimate {
public:
    // `expectedEntries` 0: nothing is known, and no estimate is made.
    explicit VNTScanEstimate(uint64_t expectedEntries) : expected_(expectedEntries) {}

    bool known() const { return expected_ > 0; }

    struct Reading {
        int percent = 0;                    // 0 to 99
        std::optional<double> secondsLeft;  // none until the pace is known
    };
    // The reading after `entries` found in `elapsedSeconds` of scanning.
    Reading read(uint64_t entries, double elapsedSeconds) const;

    // The count the scan is now expected to reach: the earlier one, or a
    // little more than `entries` once the scan is close to it or past it.
    uint64_t expectedAt(uint64_t entries) const;

private:
    uint64_t expected_;
};
