// What the preview panel asks of the object that supplies its items: how many
// there are, and the file URL or the path bytes of each.
#pragma once

#include <QUrl>

#include <string>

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

    // The item as an absolute path in bytes, exactly as on disk, for names a
    // URL's text cannot carry (bytes that are not UTF-8). Asked first; an
    // empty answer, the default, means "use previewItemAtIndex".
    virtual std::string previewItemPathAtIndex(PreviewPanel* panel, int index)
    {
        (void)panel;
        (void)index;
        return {};
    }
};
