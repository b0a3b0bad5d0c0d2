// The cell of one row in the folder tables: icon, name, size and share bar.
// A click on the icon or the name drills into a folder or previews a file;
// the context menu previews, reveals the item or opens its properties.
// Main thread only, like every widget.
#pragma once

#include "controls/TALVENProgressBar.h"
#include "folders/TALVENViewController.h"
#include "platform/TableCellView.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QToolButton>

#include <string>

class TALVENFolderCellView : public TableCellView {
    Q_OBJECT
    Q_PROPERTY(QToolButton* iconImage MEMBER iconImage_)
    Q_PROPERTY(QPushButton* folderName MEMBER folderName_)
    Q_PROPERTY(QLabel* folderSize MEMBER folderSize_)
    Q_PROPERTY(TALVENProgressBar* folderGraph MEMBER folderGraph_)
    Q_PROPERTY(QAction* quickLookMenu MEMBER quickLookMenu_)

public:
    explicit TALVENFolderCellView(QWidget* parent = nullptr);
    ~TALVENFolderCellView() override;

    // The first cell of the interface file `name`, made with `owner`, or
    // nullptr when the file does not load or holds no such cell.
    static TALVENFolderCellView* tableCellViewWithNibNamed(const QString& name, QObject* owner);

    // True for a folder row: a click drills down and the Quick Look menu item
    // is hidden. False for a file row: a click previews. The icon button is
    // named for what a click does ("Open the folder Music", "Preview the file
    // notes.txt"), the name button and the cell for the whole name.
    bool allowsClickDrill() const { return allowsClickDrill_; }
    void setAllowsClickDrill(bool allowsClickDrill);

    // The outlets the file fills; the cell's own widgets.
    QToolButton* iconImage() const { return iconImage_; }
    void setIconImage(QToolButton* view) { iconImage_ = view; }
    QPushButton* folderName() const { return folderName_; }
    void setFolderName(QPushButton* field) { folderName_ = field; }
    QLabel* folderSize() const { return folderSize_; }
    void setFolderSize(QLabel* field) { folderSize_ = field; }
    TALVENProgressBar* folderGraph() const { return folderGraph_; }
    void setFolderGraph(TALVENProgressBar* bar) { folderGraph_ = bar; }
    QAction* quickLookMenu() const { return quickLookMenu_; }
    void setQuickLookMenu(QAction* item) { quickLookMenu_ = item; }

    // The section that owns the table; not owned, and it outlives the cell.
    TALVENViewController* myViewController() const { return myViewController_; }
    void setMyViewController(TALVENViewController* controller) { myViewController_ = controller; }

    // The row's name exactly as on disk, kept beside folderName's text, which
    // may not be able to say it. Set it along with that text, each time the
    // cell is filled.
    void setFolderNameBytes(const std::string& nameBytes);
    // Sets both the bytes and folderName's text: the bytes' display form on
    // one line (control characters as marks, "&" doubled so that it is no
    // mnemonic), shortened in the middle with "…" while the name does not
    // fit. The buttons' accessible names follow (see setAllowsClickDrill).
    // The tooltip is left to the section.
    void setItemName(const std::string& nameBytes);
    // The bytes while folderName shows them; when its text has been set some
    // other way since, that text.
    std::string itemName() const;
    // The owning section's folder path, "/", and itemName(); empty without
    // a section.
    std::string itemPath() const;
    // The row's size text and share of the level ("42%"), which the row's
    // accessible name reads after the name, as the drive rows do; the
    // share bar is named by the share.
    void setSizeAndShare(const QString& sizeText, const QString& shareText);
    // With `inChain` the icon and name buttons take the keyboard focus from
    // Tab and come right after `table` in the Tab chain (the selected row's
    // cell); without, they take no focus (every other row's).
    void setButtonsInTabChain(bool inChain, QWidget* table);

public slots:
    // The icon's and the name's action: drill down or preview.
    void clickedFolder();
    void clickedName();
    // The context menu's actions.
    void showQuickLook();
    void showInFinder();
    void showInfo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clicked();
    void fitName();
    void updateAccessibleNames();

    // The outlets are the cell's own children, so plain pointers serve.

    bool allowsClickDrill_ = false;
    QToolButton* iconImage_ = nullptr;
    QPushButton* folderName_ = nullptr;
    QLabel* folderSize_ = nullptr;
    TALVENProgressBar* folderGraph_ = nullptr;
    QAction* quickLookMenu_ = nullptr;
    QPointer<TALVENViewController> myViewController_;
    std::string nameBytes_;
    // The display form setItemName gave, and what folderName shows of it.
    QString fullName_;
    QString shownName_;
    // shownName_ as the button's text: "&" doubled.
    QString shownText_;
    QString sizeText_;
    QString shareText_;
    bool nameFitted_ = false;
    QPushButton* watchedName_ = nullptr;
};
