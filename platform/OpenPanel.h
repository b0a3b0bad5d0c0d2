// A panel for choosing a folder or a file, shown as a sheet on a window
// (window-modal, the call returns at once). Main thread only.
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

    // The panel showing on `window` (or with no window), or nullptr: how
    // tests answer it. Its dialog is always Qt's own, never the desktop's.
    static QFileDialog* visiblePanel(QWidget* window = nullptr);
    // Chooses `path` in the visible panel and presses OK; false when there
    // is no panel or it refuses the path (a file where a folder is wanted).
    static bool chooseInVisiblePanel(QWidget* window, const QString& path);
    static bool cancelVisiblePanel(QWidget* window);

private:
    struct State;
    std::shared_ptr<State> state_;
};
