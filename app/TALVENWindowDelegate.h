// What the main window asks of its delegate about full screen: the content
// size and presentation options it is to use, which windows take part in
// its own animation, the two animations, and the failures. Main thread only.
#pragma once

#include <QList>
#include <QSizeF>

#include <cstdint>

class TALVENWindow;

class TALVENWindowDelegate {
public:
    virtual ~TALVENWindowDelegate() = default;

    virtual QSizeF willUseFullScreenContentSize(TALVENWindow* window, const QSizeF& proposedSize) = 0;
    virtual uint32_t willUseFullScreenPresentationOptions(TALVENWindow* window, uint32_t proposedOptions) = 0;
    // A list holding the window makes it run the delegate's animation;
    // anything else makes it take and leave full screen at once.
    virtual QList<TALVENWindow*> customWindowsToEnterFullScreenForWindow(TALVENWindow* window) = 0;
    virtual QList<TALVENWindow*> customWindowsToExitFullScreenForWindow(TALVENWindow* window) = 0;
    // Run once the window is in the full-screen state (entering) or before
    // it leaves it (leaving); each ends by calling the window's
    // endFullScreenTransition().
    virtual void startCustomAnimationToEnterFullScreenWithDuration(TALVENWindow* window, double duration) = 0;
    virtual void startCustomAnimationToExitFullScreenWithDuration(TALVENWindow* window, double duration) = 0;
    virtual void windowDidFailToEnterFullScreen(TALVENWindow* window) = 0;
    virtual void windowDidFailToExitFullScreen(TALVENWindow* window) = 0;
};
