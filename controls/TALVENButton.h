// The push button of the sections' button bars: a background image that
// changes while the button is pressed, with a white title; on a 10.7 system
// it falls back to the standard rounded push button. Main thread only.
#pragma once

#include <QColor>
#include <QPushButton>

class QPainter;

class TALVENButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(bool run10p7Mode READ run10p7Mode WRITE setRun10p7Mode)

public:
    // How the button came to be. One made from an interface file starts with
    // a white title; one made in code keeps the standard title colour until
    // its first setTitle().
    enum class Origin { InterfaceFile, Code };

    // The bezel style values: the image look, and the standard rounded push
    // button of 10.7 mode.
    static constexpr int kImageBezelStyle = 0;
    static constexpr int kRoundedBezelStyle = 1;

    explicit TALVENButton(QWidget* parent = nullptr, Origin origin = Origin::InterfaceFile);

    // Sets the text and, outside 10.7 mode, makes it white again, so that
    // every title change keeps the white title.
    void setTitle(const QString& title);
    QString title() const { return text(); }

    // Makes the whole title white.
    void setColorWhite();

    // The title's colour; invalid while the standard colour applies.
    QColor titleColor() const { return titleColor_; }

    // Enters 10.7 mode for good: the standard rounded bezel, the standard
    // title colour for this and every later title.
    void set10p7Mode();
    bool run10p7Mode() const { return run10p7Mode_; }
    void setRun10p7Mode(bool on) { run10p7Mode_ = on; }

    int bezelStyle() const { return bezelStyle_; }

    // True while the image look is used, i.e. outside 10.7 mode.
    bool wantsUpdateLayer() const { return !run10p7Mode_; }

    // The image the image look shows now: "_vy_butp.png" while the button is
    // pressed, "_vy_but.png" otherwise.
    QString layerImageName() const;

    // Paints the image look: the background image over the whole button,
    // drawn from its SVG at the painter's device pixels, the title centred
    // over it.
    void updateLayer(QPainter& painter) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawStandardLook(QPainter& painter) const;

    bool run10p7Mode_ = false;
    int bezelStyle_ = kImageBezelStyle;
    QColor titleColor_;
};
