// A panel for choosing a folder or a file, shown as a sheet on a window
// (window-modal, the call returns at once): the desktop's own chooser where
// the desktop offers one, else Qt's own dialog. Main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

// OpenPanel is a handle: copies share one panel, so a completion that
// captures the panel by value reads the chosen URL through it. The dialog
// belongs to its window; if the window goes first, the completion is never
// called.
//
// Choosing folders only shows folders; choosing files only lets a file be
// opened (several with setAllowsMultipleSelection); choosing both shows files
// but answers a folder, as Qt's dialog has no mode for "either".
//
// The desktop's chooser is Qt's native dialog through the platform theme:
// GNOME's or KDE's, or the FileChooser portal of xdg-desktop-portal inside a
// sandbox and with the portal theme. What it answers is always a local path:
// a path in the portal's document store is resolved to the real one where
// the document portal says it, else the user is told it cannot be used and
// the completion gets false.
class OpenPanel {
public:
    OpenPanel();
    static OpenPanel openPanel() { return OpenPanel(); }

    void setDirectoryURL(const QUrl& url);
    void setDirectoryURL(const QString& path) { setDirectoryURL(QUrl::fromLocalFile(path)); }
    void setCanChooseDirectories(bool can);
    void setCanChooseFiles(bool can);
    void setAllowsMultipleSelection(bool allows);
    void setPrompt(const QString& prompt);     // the text of the OK button
    void setMessage(const QString& message);   // the panel's title

    QUrl directoryURL() const;
    bool canChooseDirectories() const;
    bool canChooseFiles() const;
    bool allowsMultipleSelection() const;
    QString prompt() const;

    // Shows the panel on `window` (application-modal for a null window) and
    // returns before it is answered; the completion gets true for OK, false
    // for Cancel, once the panel has closed.
    void beginSheetModalForWindow(QWidget* window, std::function<void(bool ok)> completion) const;

    // The chosen file URL after OK (the first one), empty otherwise.
    QUrl URL() const;
    QList<QUrl> URLs() const;

    // False (Qt's own dialog) on the offscreen and minimal platforms, when
    // the environment variable VANTORY_QT_FILE_DIALOG is 1, or when the user
    // default "useQtFileDialog" is true; else true (the desktop's chooser).
    static bool usesDesktopChooser();
    // The same for the Qt platform named `platformName` ("xcb", "wayland").
    static bool usesDesktopChooser(const QString& platformName);

    // `path` as the local path it stands for: itself, or for a path below
    // the document portal's mount point ($XDG_RUNTIME_DIR/doc/ID/NAME...)
    // the host path that org.freedesktop.portal.Documents gives for ID, with
    // the rest of the path after it. Empty, with `why`, when the portal does
    // not say.
    static QString localPathOfChosen(const QString& path, QString* why = nullptr);

    // The panel showing on `window` (or with no window), or nullptr: how
    // tests answer it. Found only when it is Qt's own dialog.
    static QFileDialog* visiblePanel(QWidget* window = nullptr);
    // Chooses `path` in the visible panel and presses OK; false when there
    // is no panel or it refuses the path (a file where a folder is wanted).
    static bool chooseInVisiblePanel(QWidget* window, const QString& path);
    static bool cancelVisiblePanel(QWidget* window);

private:
    struct State;
    std::shared_ptr<State> state_;
};
