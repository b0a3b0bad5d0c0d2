// How the scan's pool threads are scheduled against the rest of the process.
#pragma once

#include <cstdint>

enum class VNTWorkerPriority : uint8_t {
    // As the thread that starts the scan: all a core can give (the CLI).
    Normal,
    // Niced below the process's other threads (nice +10 on each pool thread),
    // so that a thread that wakes to draw a window gets a core at once while
    // the scan still has every core the window does not use.
    Lowered,
    // SCHED_BATCH at nice +10: as Lowered, and the scheduler also never lets
    // a pool thread preempt on waking.
    Batch,
    // SCHED_IDLE: a pool thread runs only on a core nothing else wants.
    Idle,
};
