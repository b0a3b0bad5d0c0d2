// The application's one controller of the preview panel: it lists the folder
// of the file asked for, puts that file first and shows the panel, and holds
// the bookmark access (home folder, recorded scan folder) that reading needs.
// Main thread only, except sharedStore(), which any thread may call first.
#pragma once

#include "platform/PreviewPanelController.h"
#include "platform/PreviewPanelDataSource.h"
#include "platform/PreviewPanelDelegate.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class UserDefaults;

class TALVENQuicklookController : public QObject,
                                  public PreviewPanelController,
                                  public PreviewPanelDataSource,
                                  public PreviewPanelDelegate {
    Q_OBJECT

public:
    // Thrown by the plain constructor: only sharedStore() makes the controller.
    class Singleton : public std::logic_error {
    public:
        Singleton();
    };

    // Refuses: always throws Singleton.
    TALVENQuicklookController();
    // The one controller, made on the first call (once, whichever threads
    // race to it) on the standard user defaults, and never destroyed.
    static TALVENQuicklookController& sharedStore();
    // A controller apart from the shared one, set up the same way on the given
    // defaults, which must outlive it. For tests.
    static std::unique_ptr<TALVENQuicklookController> makePrivate(UserDefaults& defaults);
    // Stops the access it holds and leaves the preview panel's chain.
    ~TALVENQuicklookController() override;

    // Previews the file at `path` (bytes) among the files of its folder.
    void quickLookItem(const std::string& path);
    // The same for a file of a recorded scan: first regains access to the
    // scanned folder through the bookmark stored under the scan's key; when
    // there is none, or it no longer resolves, shows nothing and answers
    // false.
    bool quickLookItem(const std::string& path, const QString& scanKey);
    // Lists the folder, puts `path` first (also when it is a folder, which
    // the listing leaves out) and shows the panel on it.
    void quickLookItems(const std::string& path);

    // The panel's items for `path`: the files of its folder in listing order
    // (no folders, no names beginning with "." other than `path`'s own),
    // rotated so that `path` comes first when it is among them. Each is the folder, "/" and the name
    // in bytes, so at the top of "/" they read "//name".
    static std::vector<std::string> previewListForPath(const std::string& path);

    const std::vector<std::string>& qlArray() const { return qlArray_; }
    const QUrl& homeURL() const { return homeURL_; }
    const QUrl& scanURL() const { return scanURL_; }

    bool acceptsPreviewPanelControl(PreviewPanel* panel) override;
    void beginPreviewPanelControl(PreviewPanel* panel) override;
    void endPreviewPanelControl(PreviewPanel* panel) override;

    int numberOfPreviewItemsInPreviewPanel(PreviewPanel* panel) override;
    QUrl previewItemAtIndex(PreviewPanel* panel, int index) override;
    std::string previewItemPathAtIndex(PreviewPanel* panel, int index) override;
    // Claims key presses, so the panel does nothing more with them; lets
    // every other event through.
    bool handleEvent(PreviewPanel* panel, QEvent* event) override;
    // The panel opens without zooming out of the table.
    QRect sourceFrameOnScreenForPreviewItem(PreviewPanel* panel, int index) const;

private:
    struct PrivateTag {};
    TALVENQuicklookController(PrivateTag, UserDefaults& defaults);

    UserDefaults* defaults_ = nullptr;
    std::vector<std::string> qlArray_;
    QUrl homeURL_;
    QUrl scanURL_;
};
