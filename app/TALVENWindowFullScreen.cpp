// The main window's full screen: a backdrop with the content in an inner
// frame, animated in two phases between the window's place and the frame
// the delegate gives, with the desktop asked for the full-screen state.

#include "app/TALVENWindow.h"

#include "app/TALVENFullScreenGeometry.h"
#include "app/TALVENWindowDelegate.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>

// Entering: the content is laid in an inner frame at the window's old place,
// the desktop is asked for the full-screen state, and once it has granted it
// (the window covers its screen) the delegate hears that the window will
// enter and animates the inner frame. Leaving: the delegate hears that the
// window will leave and animates the frame back; endFullScreenTransition()
// then hands the window back to the desktop at that frame.

bool TALVENWindow::onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void TALVENWindow::toggleFullScreen()
{
    if (transitionRunning_)
        return;
    if (fullScreenMode_)
        exitFullScreen();
    else
        enterFullScreen();
}

void TALVENWindow::enterFullScreen()
{
    transitionRunning_ = true;
    entering_ = true;
    // The options have no effect here beyond the full-screen state itself.
    if (delegate_)
        (void)delegate_->willUseFullScreenPresentationOptions(this, TALVENFullScreenGeometry::kPresentationOptions);
    customAnimation_ = delegate_ && delegate_->customWindowsToEnterFullScreenForWindow(this).contains(this);
    wasMaximized_ = isMaximized();
    preFullScreenGeometry_ = geometry();
    contentFrame_ = QRectF(geometry());

    // Full screen is on the primary screen, where the platform lets the
    // window choose. Wayland tells no window where it is: the first phase
    // starts from the old size, centred.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        const QRect screenFrame = primary->geometry();
        if (onWayland()) {
            QRect centred(QPoint(), size());
            centred.moveCenter(screenFrame.center());
            contentFrame_ = QRectF(centred);
        } else if (!screenFrame.intersects(geometry())) {
            move(screenFrame.topLeft());
        }
        if (windowHandle() && windowHandle()->screen() != primary)
            windowHandle()->setScreen(primary);
    }

    fullScreenMode_ = true;
    granted_ = false;
    waitingForGrant_ = true;
    if (layout())
        normalMargins_ = layout()->contentsMargins();
    requestFullScreenState();
    grantTimer_->start();
    checkFullScreenGranted(GrantCheck::MayWaitMore);
}

void TALVENWindow::requestFullScreenState()
{
    showFullScreen();
}

bool TALVENWindow::fullScreenStateStands() const
{
    return windowHandle() && (windowHandle()->windowStates() & Qt::WindowFullScreen);
}

void TALVENWindow::checkFullScreenGranted(GrantCheck check)
{
    if (!waitingForGrant_)
        return;
    QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect screenFrame = on ? on->geometry() : geometry();
    const bool stateKept = fullScreenStateStands();
    const bool covers = size() == screenFrame.size();
    if (!(stateKept && covers)) {
        if (check == GrantCheck::MayWaitMore)
            return;
        if (!stateKept) {
            // The desktop refused: nothing has changed.
            waitingForGrant_ = false;
            fullScreenMode_ = false;
            transitionRunning_ = false;
            entering_ = false;
            layOutContent();
            if (delegate_)
                delegate_->windowDidFailToEnterFullScreen(this);
            return;
        }
    }
    waitingForGrant_ = false;
    grantTimer_->stop();
    if (!(stateKept && covers)) {
        // The state stands but nobody sized the window (a bare X server
        // has no window manager to do it): being frameless, it covers the
        // screen itself. Its resize comes back here and finds the wait over.
        setGeometry(screenFrame);
    }
    granted_ = true;
    layOutContent();
    updateZoomButton();
    update();
    emit windowWillEnterFullScreen();
    if (customAnimation_) {
        delegate_->startCustomAnimationToEnterFullScreenWithDuration(this, TALVENFullScreenGeometry::kAnimationDuration);
    } else {
        setContentFrame(QRectF(geometry()));
        endFullScreenTransition();
    }
}

void TALVENWindow::exitFullScreen()
{
    transitionRunning_ = true;
    entering_ = false;
    emit windowWillExitFullScreen();
    customAnimation_ = delegate_ && delegate_->customWindowsToExitFullScreenForWindow(this).contains(this);
    if (customAnimation_)
        delegate_->startCustomAnimationToExitFullScreenWithDuration(this, TALVENFullScreenGeometry::kAnimationDuration);
    else
        endFullScreenTransition();
}

void TALVENWindow::endFullScreenTransition()
{
    if (!transitionRunning_ || waitingForGrant_)
        return;
    if (!entering_)
        leaveFullScreenMode();
    entering_ = false;
    transitionRunning_ = false;
}

void TALVENWindow::leaveFullScreenMode()
{
    const QRect target = customAnimation_ ? contentFrame_.toRect() : preFullScreenGeometry_;
    fullScreenMode_ = false;
    granted_ = false;
    layOutContent();
    update();
    if (wasMaximized_) {
        showMaximized();
    } else {
        showNormal();
        if (onWayland()) {
            // The compositor places the window; only its size is ours, and
            // only once it has let go of the state: a size sent before that
            // would leave the window full screen, small, on a black screen.
            const QSize size = target.size();
            QTimer::singleShot(kFullScreenGrantMilliseconds, this, [this, size] {
                if (!fullScreenMode_ && !isMaximized() && !isFullScreen() && this->size() != size)
                    resize(size);
            });
        } else {
            setConstrainedFrame(target);
            // A window manager may put back a frame of its own once it has
            // let go of the state: take ours again.
            const QRect frame = geometry();
            QTimer::singleShot(kFullScreenGrantMilliseconds, this, [this, frame] {
                if (!fullScreenMode_ && !isMaximized() && !isFullScreen() && geometry() != frame)
                    setGeometry(frame);
            });
        }
    }
    updateZoomButton();
}

QRectF TALVENWindow::frame() const
{
    return fullScreenMode_ ? contentFrame_ : QRectF(geometry());
}

QRect TALVENWindow::contentRect() const
{
    if (!fullScreenMode_ || !granted_)
        return rect();
    // In full screen the window covers its screen; on Wayland it knows no
    // position of its own, so the screen's origin stands in for it.
    QPoint origin = geometry().topLeft();
    if (onWayland())
        origin = screen() ? screen()->geometry().topLeft() : QPoint();
    return contentFrame_.translated(-QPointF(origin)).toRect();
}

void TALVENWindow::animateFrame(const QRectF& frame, double seconds, std::function<void()> completion)
{
    if (animation_) {
        animation_->stop();
        delete animation_;
    }
    const QRectF from = this->frame();
    emit frameAnimationStarted(from, frame, seconds);
    auto finish = [this, frame, completion = std::move(completion)] {
        setContentFrame(frame);
        emit frameAnimationFinished(frame);
        if (completion)
            completion();
    };
    if (seconds <= 0) {
        finish();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(frame);
    animation->setDuration(static_cast<int>(seconds * 1000 + 0.5));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setContentFrame(value.toRectF()); });
    connect(animation, &QVariantAnimation::finished, this, finish);
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TALVENWindow::setContentFrame(const QRectF& frame)
{
    if (!fullScreenMode_) {
        setGeometry(frame.toRect());
        return;
    }
    contentFrame_ = frame;
    layOutContent();
    update();
    emit contentFrameChanged(frame);
}

void TALVENWindow::layOutContent()
{
    if (!layout())
        return;
    if (!fullScreenMode_ || !granted_) {
        layout()->setContentsMargins(normalMargins_);
        return;
    }
    // The margins put the layout's rectangle on the inner frame; they may be
    // negative while the frame reaches past the window (it slides in from
    // another screen).
    const QRect inner = contentRect();
    layout()->setContentsMargins(normalMargins_.left() + inner.left(), normalMargins_.top() + inner.top(),
                                 normalMargins_.right() + width() - inner.x() - inner.width(),
                                 normalMargins_.bottom() + height() - inner.y() - inner.height());
}
