// An object that can take control of the preview panel. The application gives
// the panel an ordered chain of them; when the panel is brought to the front
// it asks each in turn and hands control to the first that accepts.
#pragma once

class PreviewPanel;

// Called on the main thread only.
class PreviewPanelController {
public:
    virtual ~PreviewPanelController() = default;

    virtual bool acceptsPreviewPanelControl(PreviewPanel* panel) = 0;
    // The controller now owns the panel: it typically sets itself as the
    // panel's data source and delegate here.
    virtual void beginPreviewPanelControl(PreviewPanel* panel) = 0;
    // Control ends when the panel is hidden or another controller takes over;
    // the controller typically clears the data source and delegate here.
    virtual void endPreviewPanelControl(PreviewPanel* panel) = 0;
};
