// Refresh in a folder section: F5 or Ctrl+R on the level, or "Refresh" in a
// row's context menu (that folder; the level for a file row), scans that folder again on a background thread (VNTFolderRefresh) while the rest
// of the result stays browsable, and puts the new tree in place at the same
// level once it is done: every folder above, and the level's total, change
// at once. A folder that is gone leaves the tree, and the section shows the
// nearest folder above it that is still there. Escape on the table, or a
// scan of the section starting, cancels a refresh: the old tree stays.
//
// Threading: main thread only; the refresh's scan runs on a thread of its own.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QMenu;
class QWidget;
class TALVENFolderSection;
class VNTFolderRefresh;
class VNTFileContainer;

class TALVENFolderRefresher : public QObject {
    Q_OBJECT

public:
    TALVENFolderRefresher(TALVENFolderSection& section, QWidget* view);
    ~TALVENFolderRefresher() override;

    bool isRefreshing() const { return running_ != nullptr; }

    // The note while a refresh runs, and when it could not be done.
    static QString refreshingText(const QString& folder);
    static QString failedText(const QString& folder, const QString& reason);

public slots:
    // Refreshes the folder of the level on screen; nothing while the
    // section scans or a refresh already runs.
    void refreshLevel();
    // Refreshes the folder of that row of the level; a file row refreshes the level.
    void refreshRow(int row);
    // Adds "Refresh" for `row` to the rows' context menu (the section's one
    // menu, which the trash actions open).
    void addToMenu(QMenu& menu, int row);
    void cancel();

signals:
    // A refresh has ended: its tree is on screen, or it was cancelled or failed.
    void refreshEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshBelowLevel(const std::string& name);

    TALVENFolderSection& section_;
    std::shared_ptr<VNTFolderRefresh> running_;
};
