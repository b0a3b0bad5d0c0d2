// What the window benchmarks share to measure the main thread: running its
// event loop without QTest's sleeps (which would count as stalls), and the
// longest gap between ticks of a 1 ms main-thread timer, with how much of
// that gap the main thread itself was running (the rest it waited for a core).
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <ctime>
#include <functional>

namespace vantory::bench {

// Runs the main thread's event loop until `done` answers true or the time
// is up.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

inline void spinFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    spinUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

inline double threadCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

class StallMeter {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        worst_ = 0;
        worstBusy_ = 0;
        clock_.start();
        cpu_ = threadCpuMillis();
        timer_.start();
    }
    double stop()
    {
        timer_.stop();
        tick();
        return worst_;
    }
    double busyInWorst() const { return worstBusy_; }

private:
    void tick()
    {
        const double gap = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMillis();
        if (gap > worst_) {
            worst_ = gap;
            worstBusy_ = cpu - cpu_;
        }
        clock_.restart();
        cpu_ = cpu;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    double cpu_ = 0;
    double worst_ = 0;
    double worstBusy_ = 0;
};

} // namespace vantory::bench
