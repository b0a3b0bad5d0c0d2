// The numbers of the window's own full screen: the content size, the
// presentation options, the frame it ends at, the two phases' frames and
// their durations. Pure functions in device-independent pixels, in Qt's
// coordinates as they stand (y downwards); any thread.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>

class TALVENFullScreenGeometry {
public:
    // The full-screen window is this much narrower and lower than the screen.
    static constexpr double kInset = 120.0;
    // The duration the window hands to both animations, in seconds.
    static constexpr double kAnimationDuration = 0.5;
    // Hide the dock (2), hide the menu bar until the pointer reaches it (4),
    // full screen (1024), hide the toolbar until then (2048). Kept for the
    // delegate's answer; on Linux only the full-screen state itself follows.
    static constexpr uint32_t kPresentationOptions = 0xC06;

    // The proposed size less the inset each way.
    static QSizeF contentSize(const QSizeF& proposed);
    // Whatever is proposed: kPresentationOptions.
    static uint32_t presentationOptions(uint32_t proposed);

    // The frame the window ends at in full screen: `content` centred on the
    // screen, the offsets rounded down.
    static QRectF targetFrame(const QRectF& screen, const QSizeF& content);
    // The first phase of entering: the window keeps its size and slides to
    // where it is centred in the content size, counted from the screen's
    // origin; not rounded.
    static QRectF enterPhaseFrame(const QRectF& screen, const QSizeF& content, const QSizeF& windowSize);
    // The first phase of leaving: the saved size, centred in the current
    // frame's size, counted from the screen's origin; not rounded.
    static QRectF exitPhaseFrame(const QPointF& screenOrigin, const QRectF& current, const QRectF& saved);

    // Entering: a long slide then a short growth; leaving: the other way round.
    static double enterFirstPhaseDuration(double duration) { return duration; }
    static double enterSecondPhaseDuration(double duration) { return 0.25 * duration; }
    static double exitFirstPhaseDuration(double duration) { return 0.25 * duration; }
    static double exitSecondPhaseDuration(double duration) { return duration; }

    // True when every coordinate is zero: no frame has been saved.
    static bool isZero(const QRectF& frame);
};
