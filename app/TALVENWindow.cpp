// The frameless main window's own title-bar behaviour: dragging the strip
// moves the window, a double click maximises, presses at the edges resize,
// all handed to the window system through QWindow where it can. Its full
// screen is in TALVENWindowFullScreen.cpp.

#include "app/TALVENWindow.h"

#include "app/TALVENFullScreenGeometry.h"
#include "app/TALVENWindowDelegate.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>

namespace {

// Around the inner frame while in full screen.
const QColor kBackdropColor(18, 18, 18);

// Tests the corners before the sides, since a corner also has a left or right edge set: left with
// top gives the "\" diagonal, left alone the horizontal arrow. Whatever is left gets the vertical
// arrow, an empty set too, so updateEdgeCursor() asks only for a set that has an edge.
Qt::CursorShape cursorForEdges(Qt::Edges edges)
{
    const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
    const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
    if ((left && top) || (right && bottom))
        return Qt::SizeFDiagCursor;
    if ((right && top) || (left && bottom))
        return Qt::SizeBDiagCursor;
    if (left || right)
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

} // namespace

// Closing only hides the window, as WA_DeleteOnClose is off. The single-shot timer bounds the wait
// for full screen: when it runs out, the check is made as the last chance and a refusal counts as
// final.
TALVENWindow::TALVENWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    grantTimer_ = new QTimer(this);
    grantTimer_->setSingleShot(true);
    grantTimer_->setInterval(kFullScreenGrantMilliseconds);
    connect(grantTimer_, &QTimer::timeout, this, [this] { checkFullScreenGranted(GrantCheck::LastChance); });
}

// The override cursor belongs to the whole application, so a window destroyed with the pointer at
// its edge would leave the resize arrow behind.
TALVENWindow::~TALVENWindow()
{
    updateEdgeCursor({});
}

// A negative height becomes 0, with which isTitleDragArea() answers false everywhere.
void TALVENWindow::setTitleBarHeight(int height)
{
    titleBarHeight_ = std::max(0, height);
}

// Without a screen, or while the constraint is suspended, the frame comes back untouched. The size
// is bounded first, so a shift to one side cannot push the opposite side out. On an area of
// 1920x1040 at the origin, an 800x600 frame at (1800, 100) has its right side at 2599; moved back
// to 1919, it starts at x = 1120.
QRect TALVENWindow::constrainFrameRect(const QRect& frame, const QScreen* screen) const
{
    if (constrainingToScreenSuspended_ || !screen)
        return frame;
    const QRect area = screen->availableGeometry();
    // Placed at the size the window will take: never below its minimum (a
    // smaller stored frame, placed as it stands, would be widened past the
    // screen's edge afterwards), never above the screen.
    QRect fitted(frame.topLeft(), frame.size().expandedTo(minimumSize()).boundedTo(area.size()));
    if (fitted.right() > area.right())
        fitted.moveRight(area.right());
    if (fitted.bottom() > area.bottom())
        fitted.moveBottom(area.bottom());
    if (fitted.left() < area.left())
        fitted.moveLeft(area.left());
    if (fitted.top() < area.top())
        fitted.moveTop(area.top());
    return fitted;
}

// Null only when there is no screen at all, which constrainFrameRect() accepts.
QScreen* TALVENWindow::screenForFrame(const QRect& frame)
{
    if (QScreen* under = QGuiApplication::screenAt(frame.center()))
        return under;
    return QGuiApplication::primaryScreen();
}

void TALVENWindow::setConstrainedFrame(const QRect& frame)
{
    setGeometry(constrainFrameRect(frame, screenForFrame(frame)));
}

// A 1000x700 window on a 1920x1040 area at the origin lands at (460, 170). The size is bounded
// before the centring, so a larger window covers the area exactly.
void TALVENWindow::center()
{
    const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target)
        return;
    const QRect area = target->availableGeometry();
    QRect frame(QPoint(), size().boundedTo(area.size()));
    frame.moveCenter(area.center());
    setGeometry(frame);
}

// The buttons are found by object name. If one is missing, or their parent has no box layout,
// neither the row nor the remembered side changes.
void TALVENWindow::setWindowButtonsOnLeft(bool onLeft)
{
    auto* close = findChild<QAbstractButton*>(QStringLiteral("closeButton"));
    auto* minimize = findChild<QAbstractButton*>(QStringLiteral("minimizeButton"));
    auto* zoom = findChild<QAbstractButton*>(QStringLiteral("zoomButton"));
    if (!close || !minimize || !zoom || !close->parentWidget())
        return;
    auto* row = qobject_cast<QBoxLayout*>(close->parentWidget()->layout());
    if (!row)
        return;
    buttonsOnLeft_ = onLeft;
    // All three leave the layout before one is put back, so that the positions 0, 1 and 2, or the
    // appended order, come out right. Removing a widget from a layout neither deletes nor
    // reparents it.
    for (QWidget* button : {static_cast<QWidget*>(close), static_cast<QWidget*>(minimize), static_cast<QWidget*>(zoom)})
        row->removeWidget(button);
    if (onLeft) {
        row->insertWidget(0, close);
        row->insertWidget(1, minimize);
        row->insertWidget(2, zoom);
    } else {
        row->addWidget(minimize);
        row->addWidget(zoom);
        row->addWidget(close);
    }
}

// With a width of 800 and a margin of 5, x from 0 to 4 is the left edge and 795 to 799 the right;
// a corner yields two edges. fullScreenMode_ is tested besides isFullScreen() because it is set
// from the request on, before the desktop has answered.
Qt::Edges TALVENWindow::resizeEdgesAt(const QPoint& pos) const
{
    Qt::Edges edges;
    if (isMaximized() || isFullScreen() || fullScreenMode_ || !rect().contains(pos))
        return edges;
    if (pos.x() < kResizeMargin)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - kResizeMargin)
        edges |= Qt::RightEdge;
    if (pos.y() < kResizeMargin)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - kResizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

bool TALVENWindow::isTitleDragArea(const QPoint& pos) const
{
    if (pos.y() < 0 || pos.y() >= titleBarHeight_ || !rect().contains(pos))
        return false;
    // Controls in the strip keep their clicks; the strip itself, labels and
    // the drawn title view move the window.
    for (QWidget* w = childAt(pos); w && w != this; w = w->parentWidget()) {
        // The walk goes from the deepest child up to the window, so a press on something inside a
        // control, such as the line edit of a combo box, counts as a press on that control.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QMenuBar*>(w) || qobject_cast<QLineEdit*>(w)
            || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            return false;
    }
    return true;
}

void TALVENWindow::performZoom()
{
    if (isFullScreen() || fullScreenMode_)
        return;
    isMaximized() ? showNormal() : showMaximized();
}

// Until full screen is granted the window paints as usual. Afterwards the backdrop covers
// everything first and the inner frame is filled over it.
void TALVENWindow::paintEvent(QPaintEvent* event)
{
    if (!fullScreenGranted()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), kBackdropColor);
    painter.fillRect(contentRect(), palette().color(QPalette::Window));
}

// The QWindow exists only once the native window has been created, so both events that can follow
// its creation try to install the filter.
bool TALVENWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
        watchWindowHandle();
    return QWidget::event(event);
}

void TALVENWindow::watchWindowHandle()
{
    if (watching_ || !windowHandle())
        return;
    watching_ = true;
    // The window's own events come before any child widget sees them, so
    // presses on the edges and the strip are caught whatever lies there.
    windowHandle()->installEventFilter(this);
}

// Answering true keeps the event from the child widgets. When the pointer leaves the window no
// further move arrives to clear the resize cursor, so Leave does it.
bool TALVENWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (handleMouse(event))
                return true;
            break;
        case QEvent::Leave:
            updateEdgeCursor({});
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Answers whether the event is used up. The cast holds because eventFilter() passes only the four
// mouse event types. The order matters: a running manual drag takes moves and the release before
// edges and strip are looked at.
bool TALVENWindow::handleMouse(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    const QPoint global = mouse->globalPosition().toPoint();

    if (event->type() == QEvent::MouseMove) {
        if (manualMove_) {
            move(global - manualMoveOffset_);
            return true;
        }
        if (manualResizeEdges_) {
            resizeManually(global);
            return true;
        }
        // Only a hovering pointer changes the cursor; a drag begun in a child widget may cross an
        // edge without effect. The move still goes on to the children.
        if (mouse->buttons() == Qt::NoButton)
            updateEdgeCursor(resizeEdgesAt(pos));
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        // The release is swallowed only if it ends a manual drag, so that buttons and other
        // children get theirs.
        const bool wasFollowing = manualMove_ || manualResizeEdges_;
        manualMove_ = false;
        manualResizeEdges_ = {};
        return wasFollowing;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;

    const Qt::Edges edges = resizeEdgesAt(pos);
    // Only a single press resizes. A double click within the top margin falls through to the strip
    // below and zooms.
    if (event->type() == QEvent::MouseButtonPress && edges) {
        if (!windowHandle()->startSystemResize(edges)) {
            manualResizeEdges_ = edges;
            manualResizeStart_ = geometry();
            manualResizeOrigin_ = global;
        }
        return true;
    }
    if (!isTitleDragArea(pos))
        return false;
    if (event->type() == QEvent::MouseButtonDblClick) {
        performZoom();
        return true;
    }
    // In full screen the strip swallows the press but moves nothing.
    if (isFullScreen() || fullScreenMode_)
        return true;
    if (!windowHandle()->startSystemMove()) {
        // Without a window manager that moves windows for us, follow the
        // pointer ourselves until the button is released.
        manualMove_ = true;
        // Grabbed at (510, 310) with the frame at (500, 300), the offset is (10, 10); a pointer at
        // (600, 400) then moves the window to (590, 390). frameGeometry() is used because move()
        // takes the frame's position.
        manualMoveOffset_ = global - frameGeometry().topLeft();
    }
    return true;
}

// Works from the frame and pointer at the press, not from the last step, so clamping adds up no
// error. Example: left 100, width 400, least width 300; 150 to the right would put the left edge
// at 250, but it stops at 200 and the right edge stays at 499.
void TALVENWindow::resizeManually(const QPoint& global)
{
    const QPoint delta = global - manualResizeOrigin_;
    const QSize least = minimumSize().expandedTo(minimumSizeHint()).expandedTo(QSize(1, 1));
    const QSize most = maximumSize();
    QRect frame = manualResizeStart_;
    // Each moved edge follows the pointer as far as the size limits let it;
    // the opposite edge stays where it was.
    if (manualResizeEdges_ & Qt::LeftEdge)
        frame.setLeft(std::clamp(frame.left() + delta.x(), frame.right() + 1 - most.width(),
                                 frame.right() + 1 - least.width()));
    if (manualResizeEdges_ & Qt::RightEdge)
        frame.setWidth(std::clamp(frame.width() + delta.x(), least.width(), most.width()));
    if (manualResizeEdges_ & Qt::TopEdge)
        frame.setTop(std::clamp(frame.top() + delta.y(), frame.bottom() + 1 - most.height(),
                                frame.bottom() + 1 - least.height()));
    if (manualResizeEdges_ & Qt::BottomEdge)
        frame.setHeight(std::clamp(frame.height() + delta.y(), least.height(), most.height()));
    setGeometry(frame);
}

// Keeps at most one entry of this window on the application's cursor stack: the old one is popped
// before a new one is pushed, and an unchanged set does nothing.
void TALVENWindow::updateEdgeCursor(Qt::Edges edges)
{
    if (edges == cursorEdges_)
        return;
    if (cursorEdges_)
        QGuiApplication::restoreOverrideCursor();
    cursorEdges_ = edges;
    if (edges)
        QGuiApplication::setOverrideCursor(cursorForEdges(edges));
}

// The grant is checked first, as a new size may be the sign that the desktop has granted full
// screen. The signal comes last, so that listeners reading contentRect() find the content laid
// out.
void TALVENWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    checkFullScreenGranted(GrantCheck::MayWaitMore);
    if (fullScreenMode_)
        layOutContent();
    emit windowDidResize();
}

// The inner frame is kept in global coordinates, so in full screen a move alone changes where the
// content lies within the window.
void TALVENWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (fullScreenGranted()) {
        layOutContent();
        emit windowDidResize();
    }
}

// A window maximised with the pointer at its edge no longer resizes there, and no mouse move need
// follow to clear the cursor.
void TALVENWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        updateEdgeCursor({});
        updateZoomButton();
        checkFullScreenGranted(GrantCheck::MayWaitMore);
    }
}

// The button's text is only a symbol, so the tool tip also serves as its name for screen readers.
// Without a button of that name nothing happens.
void TALVENWindow::updateZoomButton()
{
    auto* zoom = findChild<QAbstractButton*>(QStringLiteral("zoomButton"));
    if (!zoom)
        return;
    const bool maximized = isMaximized();
    zoom->setText(maximized ? QStringLiteral("❐") : QStringLiteral("□"));
    zoom->setToolTip(maximized ? tr("Restore") : tr("Maximize"));
    zoom->setAccessibleName(zoom->toolTip());
    // Nothing maximises a window in full screen.
    zoom->setEnabled(!fullScreenMode_);
}
