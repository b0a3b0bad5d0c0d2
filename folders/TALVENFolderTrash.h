// Moving entries of a folder section's level to the trash, and back: the
// table's context menu (right click, the Menu key) and the Delete key act on
// the selected rows; a confirmation names what goes (one entry by name and
// path, several by count) with its size, Cancel being the default; the
// moves run on a background thread, checked against what was at each path
// when the menu opened (type, device, inode, size); an entry leaves the tree
// only once it is gone from its place, and the tree on screen is replaced
// by a copy without it, built on that thread, so every folder above, the
// level total and the rows change at once. What no trash can take is
// offered for a permanent deletion behind a second confirmation. Undo puts
// the last move's entries back.
//
// Main thread only; owned by its section.
#pragma once

#include "folders/TALVENTrashServices.h"
#include "platform/Trash.h"
#include "scan/VNTFileContainer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QPoint;
class TALVENFolderSection;

class TALVENFolderTrash : public QObject {
    Q_OBJECT

public:
    // One entry chosen to go: where it is, what it was when chosen, and
    // where it sits in the tree.
    struct Chosen {
        std::string path;
        std::string name;
        std::vector<std::string> names; // from the tree's root down to the entry
        bool isFolder = false;
        uint64_t size = 0; // as the result measures it
        Trash::Identity identity;
    };

    // Without a trash the actions say that there is none.
    TALVENFolderTrash(TALVENFolderSection& section, TALVENTrashServices trash);
    ~TALVENFolderTrash() override;

    // "Move to Trash" (Delete) on the table and in its context menu.
    QAction* moveAction() const { return moveAction_; }
    // When the last move that can be undone happened (a count over all
    // sections, growing), 0 for none: the window's Edit > Undo Move to
    // Trash undoes the section with the highest.
    uint64_t undoStamp() const;
    bool isBusy() const { return busy_; }

    // Puts "Move to Trash" at the end of a row cell's own context menu and
    // has a right click on the cell choose its row first (once per cell).
    void adoptCell(QWidget* cell);
    // The same for the level's map: its context menu (right click, the Menu
    // key) and the Delete key move what it has chosen, which is the table's
    // selection.
    void adoptMap(QWidget* map);

    // The selected rows, checked now, then the confirmation.
    void moveSelectedToTrash();
    void undoMoveToTrash();

    // Texts.
    static QString confirmationTitle(const std::vector<Chosen>& chosen);
    static QString confirmationDetail(const std::vector<Chosen>& chosen, bool diskUsage);
    static QString scanRunningText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A move, a deletion or an undo has ended and its tree (if any) is on screen.
    void finished();

private:
    struct Undo;
    struct Report;

    void showContextMenu(const QPoint& position);
    std::optional<std::vector<Chosen>> choose(QString* refusal) const;
    void confirm(std::vector<Chosen> chosen);
    void run(std::vector<Chosen> chosen, bool permanently);
    void offerPermanentDeletion(std::vector<Chosen> chosen, const QString& reason);
    void finish(const Report& report);
    void tell(const QString& title, const QString& detail);
    QWidget* window() const;
    // The root of the tree on screen, sharing its ownership.
    std::shared_ptr<VNTFileContainer> rootOnScreen() const;

    TALVENFolderSection& section_;
    std::shared_ptr<const Trash> trash_;
    std::function<bool(const std::string& path)> scanRunningOver_;
    QAction* moveAction_ = nullptr;
    QPointer<QWidget> map_;
    std::shared_ptr<Undo> undo_;
    bool busy_ = false;
};
