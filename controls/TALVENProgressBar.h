// The share bar of the drive and folder tables: a light track across the view
// and over it a coloured fill whose length is a fraction of the track.
// Main thread only: the properties are set and the bar is drawn there.
#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

class TALVENProgressBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(float barPercent READ barPercent WRITE setBarPercent)
    Q_PROPERTY(QColor fColor READ fColor WRITE setFColor)
    Q_PROPERTY(QColor bColor READ bColor WRITE setBColor)

public:
    explicit TALVENProgressBar(QWidget* parent = nullptr);
    explicit TALVENProgressBar(const QRect& frame, QWidget* parent = nullptr);

    // The colour schemes. Each replaces both colours.
    void setColorsBlue();
    void setColorsGreen();
    void setColorsOrange();
    void setColorsRed();
    void setColorsYellow();

    // An invalid QColor is the empty colour: an empty fill colour draws no
    // fill, an empty background colour draws the default track.
    QColor fColor() const { return fColor_; }
    void setFColor(const QColor& color) { fColor_ = color; }
    QColor bColor() const { return bColor_; }
    void setBColor(const QColor& color) { bColor_ = color; }

    // The part of the track to fill; 1.0 fills it exactly. Not clamped: a
    // larger value runs past the track and is cut at the view's edge.
    // Setting a property does not repaint; callers configure a row before
    // it is drawn, or call update() themselves.
    float barPercent() const { return barPercent_; }
    void setBarPercent(float fraction) { barPercent_ = fraction; }

    // Draws the bar with the painter's origin at the view's top left, using
    // the view's current size. Usable with any painter, e.g. on an image.
    void drawInContext(QPainter& painter) const;

    // The track shows bColor; this is the grey every scheme gives it, also
    // used while no scheme has been chosen.
    static QColor defaultTrackColor();

    // The tooltip text the tables give a bar for a fraction: 100 times the
    // fraction, as a float product, printed with "%2.0f%%". A fraction that
    // is not a number (a share of a zero total) reads as 0: " 0%".
    static QString toolTipForFraction(float fraction);

    // The percentage a fraction stands for, as the tooltip and the
    // accessible value give it: 100 times the fraction, 0 for not a number.
    static float percentOfFraction(float fraction);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float barPercent_ = 0.5f;
    QColor fColor_;
    QColor bColor_;
};
