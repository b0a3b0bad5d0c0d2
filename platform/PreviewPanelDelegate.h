// What the preview panel offers its delegate: the key presses it does not
// handle itself (everything but the arrows, Escape and the space bar).
#pragma once

class PreviewPanel;
class QEvent;

// Called on the main thread only.
class PreviewPanelDelegate {
public:
    virtual ~PreviewPanelDelegate() = default;

    // True claims the event: the panel then does nothing more with it.
    virtual bool handleEvent(PreviewPanel* panel, QEvent* event) = 0;
};
