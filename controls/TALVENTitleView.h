// The window's drawn title bar: a dark two-part shading across the strip at
// the top of the view with the application's name in white.
// Main thread only.
#pragma once

#include <QWidget>

class QPainter;

class TALVENTitleView : public QWidget {
    Q_OBJECT

public:
    // The height of a standard title bar, used until setTitleBarHeight().
    static constexpr int kDefaultTitleBarHeight = 22;

    explicit TALVENTitleView(QWidget* parent = nullptr);
    explicit TALVENTitleView(const QRect& frame, QWidget* parent = nullptr);

    // The height H of the strip that is painted, at the top of the view; the
    // rest of the view is left alone. A window that draws its own title bar
    // sets it from its layout.
    int titleBarHeight() const { return titleBarHeight_; }
    void setTitleBarHeight(int height);

    // The painted strip in the view's coordinates: the full width, H high,
    // at the top.
    QRect titleRect() const;

    // Draws text with the title attributes in rect moved 20 to the right and
    // 4 down, its size unchanged: centred on a line 20 right of the rect's
    // centre, top aligned, cut at its end with an ellipsis when too wide.
    static void drawString(QPainter& painter, const QString& text, const QRectF& rect);

    // The name drawn in the bar.
    static QString titleText();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int titleBarHeight_ = kDefaultTitleBarHeight;
};
