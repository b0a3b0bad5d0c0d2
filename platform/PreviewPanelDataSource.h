// What the preview panel asks of the object that supplies its items: how many
// there are, and the file URL of each.
#pragma once

#include <QUrl>

class PreviewPanel;

// Called on the main thread only, each time the panel shows an item.
class PreviewPanelDataSource {
public:
    virtual ~PreviewPanelDataSource() = default;

    // A negative answer counts as no items.
    virtual int numberOfPreviewItemsInPreviewPanel(PreviewPanel* panel) = 0;

    // Asked only for 0 <= index < the number of items. A URL that is not a
    // file URL, or names nothing, shows as a missing item.
    virtual QUrl previewItemAtIndex(PreviewPanel* panel, int index) = 0;
};
