// The image page of the preview panel: an image drawn centred, scaled down to
// fit the view (never up), on a dark ground. Main thread only.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

class PreviewImageView : public QWidget {
    Q_OBJECT

public:
    explicit PreviewImageView(QWidget* parent = nullptr);

    void setImage(QImage image);
    const QImage& image() const { return image_; }
    // Where the image is drawn, in the view's coordinates.
    QRect imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
    QPixmap scaled_; // image_ at imageRect()'s size, remade after a resize
};
