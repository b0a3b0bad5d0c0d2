// The main window: frameless, its title strip drawn by the application, so
// it moves, resizes, maximises and enters full screen through its own code.
// Main thread only.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <functional>

class QScreen;
class QTimer;
class QVariantAnimation;
class TALVENWindowDelegate;

class TALVENWindow : public QWidget {
    Q_OBJECT
    // The height of the strip at the top that drags the window; the main
    // interface file sets it.
    Q_PROPERTY(int titleBarHeight READ titleBarHeight WRITE setTitleBarHeight)

public:
    // How far inside each edge a press resizes the window.
    static constexpr int kResizeMargin = 5;

    explicit TALVENWindow(QWidget* parent = nullptr);
    ~TALVENWindow() override;

    int titleBarHeight() const { return titleBarHeight_; }
    void setTitleBarHeight(int height);

    // While true the window takes any frame given to it, also one partly off
    // the screen's available area; otherwise constrainFrameRect() moves and
    // shrinks a frame onto it.
    bool constrainingToScreenSuspended() const { return constrainingToScreenSuspended_; }
    void setConstrainingToScreenSuspended(bool suspended) { constrainingToScreenSuspended_ = suspended; }
    QRect constrainFrameRect(const QRect& frame, const QScreen* screen) const;
    // The screen a frame belongs on: the one under its centre, else the
    // primary screen (a frame left by a monitor that is gone).
    static QScreen* screenForFrame(const QRect& frame);
    // Sets the window's frame through constrainFrameRect().
    void setConstrainedFrame(const QRect& frame);

    // Full screen. The window takes the desktop's full-screen state, paints
    // a dark backdrop and lays its content (title strip and split view) in
    // an inner frame that the delegate animates with animateFrame().
    void setDelegate(TALVENWindowDelegate* delegate) { delegate_ = delegate; }
    TALVENWindowDelegate* delegate() const { return delegate_; }
    // From a request to enter full screen until the window has left it
    // again, or the desktop has refused it.
    bool inFullScreenMode() const { return fullScreenMode_; }
    // Once the desktop has granted the state: the backdrop shows and the
    // content lies in the inner frame.
    bool fullScreenGranted() const { return fullScreenMode_ && granted_; }
    // From a request to enter or leave until its animation has ended; other
    // requests meanwhile are ignored.
    bool fullScreenTransitionRunning() const { return transitionRunning_; }
    // The window's frame in global coordinates: its geometry, or in full
    // screen the inner frame its content is laid in.
    QRectF frame() const;
    // Where the content lies in the window's own coordinates: the whole
    // window, or in full screen the inner frame.
    QRect contentRect() const;
    // Animates the frame (in full screen: the inner frame) to `frame` over
    // `seconds`, then calls `completion`; an animation still running is
    // stopped where it is. Zero seconds sets the frame at once.
    void animateFrame(const QRectF& frame, double seconds, std::function<void()> completion);
    // Ends a transition: after entering, the window is in full screen;
    // after leaving, it leaves the full-screen state and takes the frame it
    // was animated to (maximised again if it was maximised), through the
    // constraint.
    void endFullScreenTransition();
    // How long the desktop is given to grant the full-screen state.
    static constexpr int kFullScreenGrantMilliseconds = 400;

    // Centres the window on its screen's available area (the primary screen
    // before it is shown), shrunk to fit when it is larger.
    void center();

    // Puts the close, minimise and maximise buttons at the start of the title
    // strip (close first) or at its end (close last).
    void setWindowButtonsOnLeft(bool onLeft);
    bool windowButtonsOnLeft() const { return buttonsOnLeft_; }

    // The edges a press at `pos` (window coordinates) resizes; none in the
    // middle, and none while maximised or in full screen.
    Qt::Edges resizeEdgesAt(const QPoint& pos) const;
    // Whether a press at `pos` grabs the title strip (not one of its controls).
    bool isTitleDragArea(const QPoint& pos) const;

public slots:
    // The maximise button: maximises, or restores a maximised window.
    void performZoom();
    // Enters full screen, or leaves it; ignored while a transition runs.
    void toggleFullScreen();

signals:
    void windowWillEnterFullScreen();
    void windowWillExitFullScreen();
    void windowDidResize();
    // The inner frame moved (full screen only).
    void contentFrameChanged(const QRectF& frame);
    // One animateFrame() call: where it starts and ends, and its length.
    void frameAnimationStarted(const QRectF& from, const QRectF& to, double seconds);
    void frameAnimationFinished(const QRectF& frame);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Asks the desktop for the full-screen state, and whether the state
    // stands; a test replaces them to play a desktop that refuses it or one
    // with nobody to size the window.
    virtual void requestFullScreenState();
    virtual bool fullScreenStateStands() const;

private:
    void enterFullScreen();
    void exitFullScreen();
    // Whether the desktop has granted full screen yet; at the last chance
    // (the grant timer ran out) a refusal is taken as final.
    enum class GrantCheck { MayWaitMore, LastChance };
    void checkFullScreenGranted(GrantCheck check);
    void leaveFullScreenMode();
    void setContentFrame(const QRectF& frame);
    void layOutContent();
    static bool onWayland();
    void watchWindowHandle();
    bool handleMouse(QEvent* event);
    void updateEdgeCursor(Qt::Edges edges);
    void updateZoomButton();
    void resizeManually(const QPoint& global);

    int titleBarHeight_ = 28;
    bool constrainingToScreenSuspended_ = false;
    bool buttonsOnLeft_ = false;
    bool watching_ = false;
    // A drag of the title strip or an edge that the window system did not
    // take over (no window manager): the window follows the pointer itself.
    bool manualMove_ = false;
    QPoint manualMoveOffset_;
    Qt::Edges manualResizeEdges_;
    QRect manualResizeStart_;
    QPoint manualResizeOrigin_;
    Qt::Edges cursorEdges_;

    TALVENWindowDelegate* delegate_ = nullptr;
    bool fullScreenMode_ = false;
    bool granted_ = false;
    bool waitingForGrant_ = false;
    bool transitionRunning_ = false;
    bool entering_ = false;
    bool customAnimation_ = false;
    bool wasMaximized_ = false;
    QRectF contentFrame_;
    QRect preFullScreenGeometry_;
    QMargins normalMargins_;
    QTimer* grantTimer_ = nullptr;
    QPointer<QVariantAnimation> animation_;
    // The frame to take again once the desktop has let go of full screen
    // (a window manager may put back a frame of its own when it does).
    QRect pendingNormalFrame_;
};
