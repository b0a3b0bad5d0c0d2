// Sums of sizes that stop at the largest 64-bit value instead of wrapping:
// sparse files of 2^63 - 1 bytes each are possible (tmpfs allows them), and
// a total past 2^64 - 1 reads as that limit, "at least", never as a small
// number. Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

struct VNTSaturatingSum {
    static constexpr uint64_t kLimit = std::numeric_limits<uint64_t>::max();

    static uint64_t add(uint64_t a, uint64_t b)
    {
        uint64_t sum;
        return __builtin_add_overflow(a, b, &sum) ? kLimit : sum;
    }

    // add() into an atomic that other threads add to as well.
    static void addTo(std::atomic<uint64_t>& total, uint64_t value)
    {
        uint64_t old = total.load(std::memory_order_relaxed);
        while (!total.compare_exchange_weak(old, add(old, value), std::memory_order_relaxed))
            ;
    }
};
