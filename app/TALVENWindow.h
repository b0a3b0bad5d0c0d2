// The main window: frameless, its title strip drawn by the application, so
// it moves, resizes, maximises and enters full screen through its own code.
// Main thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class QScreen;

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
    // Enters full screen, or leaves it.
    void toggleFullScreen();

signals:
    void windowWillEnterFullScreen();
    void windowWillExitFullScreen();
    void windowDidResize();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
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
};
