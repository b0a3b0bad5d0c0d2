// The window controller as the main window's delegate for full screen: the
// geometry it answers, the two-phase animations in and out, and the frame
// kept before full screen, also across launches.

#include "app/TALVENWindowController.h"

#include "app/TALVENFullScreenGeometry.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVariantList>

#include <cmath>

namespace {

// Entering full screen saves the window's frame in frameForNonFullScreenMode_ and writes it under
// this key. At start restoreWindowFrame() reads it back through frameFromStoredValue(), and
// leaving full screen animates to it, or to defaultFrame_ while it is zero. Each transition chains
// two animateFrame() calls, the second started by the first's callback, and then calls
// endFullScreenTransition().
const QString kFrameKey = QStringLiteral("frameForNonFullScreenMode");

// The whole screen, including what panels reserve, because geometry() is asked and not
// availableGeometry(); an empty rectangle when there is no screen.
QRectF primaryScreenFrame()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? QRectF(primary->geometry()) : QRectF();
}

} // namespace

QSizeF TALVENWindowController::willUseFullScreenContentSize(TALVENWindow* window, const QSizeF& proposedSize)
{
    (void)window;
    return TALVENFullScreenGeometry::contentSize(proposedSize);
}

uint32_t TALVENWindowController::willUseFullScreenPresentationOptions(TALVENWindow* window, uint32_t proposedOptions)
{
    (void)window;
    return TALVENFullScreenGeometry::presentationOptions(proposedOptions);
}

QList<TALVENWindow*> TALVENWindowController::customWindowsToEnterFullScreenForWindow(TALVENWindow* window)
{
    return {window};
}

QList<TALVENWindow*> TALVENWindowController::customWindowsToExitFullScreenForWindow(TALVENWindow* window)
{
    return {window};
}

void TALVENWindowController::startCustomAnimationToEnterFullScreenWithDuration(TALVENWindow* window, double duration)
{
    if (!window)
        return;
    // Must come before the first animateFrame(), which changes the frame: saved later, an
    // intermediate frame would be what leaving full screen returns to.
    setFrameForNonFullScreenMode(window->frame());
    invalidateRestorableState();

    // The primary screen's geometry, whatever screen the window was on.
    const QRectF screen = primaryScreenFrame();
    const QSizeF content = willUseFullScreenContentSize(window, screen.size());
    const QRectF target = TALVENFullScreenGeometry::targetFrame(screen, content);
    const QRectF slide = TALVENFullScreenGeometry::enterPhaseFrame(screen, content, window->frame().size());

    // The callbacks run later, when the window may be gone. They copy the target and duration and
    // hold nothing of the controller, so entering can finish without it.
    QPointer<TALVENWindow> guarded(window);
    window->animateFrame(slide, TALVENFullScreenGeometry::enterFirstPhaseDuration(duration), [guarded, target, duration] {
        if (!guarded)
            return;
        guarded->animateFrame(target, TALVENFullScreenGeometry::enterSecondPhaseDuration(duration), [guarded] {
            if (guarded)
                guarded->endFullScreenTransition();
        });
    });
}

void TALVENWindowController::startCustomAnimationToExitFullScreenWithDuration(TALVENWindow* window, double duration)
{
    if (!window)
        return;
    window->setConstrainingToScreenSuspended(true);

    // No frame saved (none stored, or one read back as zero) would shrink
    // the window to nothing: the interface file's frame stands in.
    auto savedFrame = [this] {
        // defaultFrame_ is set by restoreWindowFrame(), which therefore has to run before the
        // window first leaves full screen.
        return TALVENFullScreenGeometry::isZero(frameForNonFullScreenMode_) ? QRectF(defaultFrame_)
                                                                             : frameForNonFullScreenMode_;
    };
    const QRectF shrink = TALVENFullScreenGeometry::exitPhaseFrame(primaryScreenFrame().topLeft(), window->frame(),
                                                                   savedFrame());

    QPointer<TALVENWindow> guarded(window);
    // savedFrame captures a bare this, so the callback must test self before calling it.
    QPointer<TALVENWindowController> self(this);
    window->animateFrame(shrink, TALVENFullScreenGeometry::exitFirstPhaseDuration(duration),
                         [guarded, self, savedFrame, duration] {
                             if (!guarded || !self)
                                 return;
                             // Read again: the saved frame as it is now.
                             guarded->animateFrame(savedFrame(),
                                                   TALVENFullScreenGeometry::exitSecondPhaseDuration(duration),
                                                   [guarded] {
                                                       if (!guarded)
                                                           return;
                                                       guarded->endFullScreenTransition();
                                                       guarded->setConstrainingToScreenSuspended(false);
                                                   });
                         });
}

void TALVENWindowController::windowDidFailToEnterFullScreen(TALVENWindow* window)
{
    (void)window;
}

void TALVENWindowController::windowDidFailToExitFullScreen(TALVENWindow* window)
{
    (void)window;
}

// invalidateRestorableState() writes its key directly and does not walk this list; a key added
// here needs its own write there.
QStringList TALVENWindowController::restorableStateKeyPaths()
{
    return {kFrameKey};
}

void TALVENWindowController::invalidateRestorableState()
{
    const QRectF& f = frameForNonFullScreenMode_;
    UserDefaults& defaults = context().defaults();
    // The order is what frameFromStoredValue() expects: a 1200 by 700 window at 100, 80 is stored
    // as 100, 80, 1200, 700. A frame still zero is stored as four zeros, which the reader refuses
    // for their width.
    defaults.setObject(QVariantList{f.x(), f.y(), f.width(), f.height()}, kFrameKey);
    defaults.synchronize();
}

std::optional<QRectF> TALVENWindowController::frameFromStoredValue(const QVariant& value)
{
    // Tested before toList(), which would also convert a string list.
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList numbers = value.toList();
    if (numbers.size() != 4)
        return std::nullopt;
    double parts[4];
    for (int i = 0; i < 4; ++i) {
        const int type = numbers[i].typeId();
        if (type != QMetaType::Double && type != QMetaType::LongLong && type != QMetaType::ULongLong
            && type != QMetaType::Int && type != QMetaType::UInt)
            return std::nullopt;
        parts[i] = numbers[i].toDouble();
        // NaN needs the isfinite() test, since comparing it with the limit yields false. The limit
        // also keeps the later toRect() within int range.
        if (!std::isfinite(parts[i]) || std::abs(parts[i]) > 1e6)
            return std::nullopt;
    }
    // Only the size has a lower bound: an origin of -1920, 0 is valid for a screen left of the
    // primary one, while a width of 0.4 could round to nothing.
    if (parts[2] < 1 || parts[3] < 1)
        return std::nullopt;
    return QRectF(parts[0], parts[1], parts[2], parts[3]);
}

void TALVENWindowController::restoreWindowFrame()
{
    if (!window_)
        return;
    // Taken before setConstrainedFrame() below, or the restored frame would be recorded as the
    // default.
    defaultFrame_ = window_->geometry();
    // A window that quit in full screen starts normal, at the frame it had
    // before; a frame off every screen is pulled onto the primary one.
    const auto stored = frameFromStoredValue(context().defaults().objectForKey(kFrameKey));
    if (!stored)
        return;
    // Keeps the frame as stored, so it can differ from the constrained one the window gets.
    frameForNonFullScreenMode_ = *stored;
    window_->setConstrainedFrame(stored->toRect());
}
