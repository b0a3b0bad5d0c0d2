// The full-screen frames and durations as plain arithmetic, so that they can
// be checked number for number without a window.

#include "app/TALVENFullScreenGeometry.h"

#include <cmath>

QSizeF TALVENFullScreenGeometry::contentSize(const QSizeF& proposed)
{
    return QSizeF(proposed.width() - kInset, proposed.height() - kInset);
}

uint32_t TALVENFullScreenGeometry::presentationOptions(uint32_t proposed)
{
    (void)proposed;
    return kPresentationOptions;
}

QRectF TALVENFullScreenGeometry::targetFrame(const QRectF& screen, const QSizeF& content)
{
    return QRectF(screen.x() + std::floor((screen.width() - content.width()) / 2),
                  screen.y() + std::floor((screen.height() - content.height()) / 2), content.width(),
                  content.height());
}

QRectF TALVENFullScreenGeometry::enterPhaseFrame(const QRectF& screen, const QSizeF& content, const QSizeF& windowSize)
{
    // The primary screen need not lie at (0, 0) here, so its origin is added.
    return QRectF(screen.x() + (content.width() - windowSize.width()) / 2,
                  screen.y() + (content.height() - windowSize.height()) / 2, windowSize.width(),
                  windowSize.height());
}

QRectF TALVENFullScreenGeometry::exitPhaseFrame(const QPointF& screenOrigin, const QRectF& current, const QRectF& saved)
{
    return QRectF(screenOrigin.x() + (current.width() - saved.width()) / 2,
                  screenOrigin.y() + (current.height() - saved.height()) / 2, saved.width(), saved.height());
}

bool TALVENFullScreenGeometry::isZero(const QRectF& frame)
{
    return frame.x() == 0 && frame.y() == 0 && frame.width() == 0 && frame.height() == 0;
}
