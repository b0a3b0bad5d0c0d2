// The folder cell's requests: every one that needs the item's path forms it
// the same way, from the section's folder path and the row's name bytes.

#include "folders/TALVENFolderCellView.h"

#include "controls/TALVENProgressBar.h"
#include "folders/TALVENViewController.h"
#include "platform/FileManager.h"
#include "platform/NibLoader.h"
#include "platform/SystemLog.h"

#include <QEvent>

TALVENFolderCellView::TALVENFolderCellView(QWidget* parent)
    : TableCellView(parent)
{
}

TALVENFolderCellView::~TALVENFolderCellView() = default;

TALVENFolderCellView* TALVENFolderCellView::tableCellViewWithNibNamed(const QString& name, QObject* owner)
{
    return ::tableCellViewWithNibNamed<TALVENFolderCellView>(name, owner);
}

void TALVENFolderCellView::setAllowsClickDrill(bool allowsClickDrill)
{
    allowsClickDrill_ = allowsClickDrill;
    if (quickLookMenu_)
        quickLookMenu_->setVisible(!allowsClickDrill);
}

void TALVENFolderCellView::setFolderNameBytes(const std::string& nameBytes)
{
    nameBytes_ = nameBytes;
    fullName_ = TALVENViewController::displayText(nameBytes);
    shownName_.clear();
    nameFitted_ = false;
}

void TALVENFolderCellView::setItemName(const std::string& nameBytes)
{
    setFolderNameBytes(nameBytes);
    if (!folderName_)
        return;
    if (watchedName_ != folderName_) {
        watchedName_ = folderName_;
        folderName_->installEventFilter(this);
    }
    fitName();
}

// A push button clips its text at the edge, mid-letter; the name is shortened
// in the middle instead, where the end (often the type) stays readable.
void TALVENFolderCellView::fitName()
{
    const int room = folderName_->contentsRect().width();
    shownName_ = room > 0 ? folderName_->fontMetrics().elidedText(fullName_, Qt::ElideMiddle, room) : fullName_;
    // Too narrow for even "…": the whole name, clipped, says more than nothing.
    if (shownName_.isEmpty())
        shownName_ = fullName_;
    nameFitted_ = true;
    folderName_->setText(shownName_);
}

bool TALVENFolderCellView::eventFilter(QObject* watched, QEvent* event)
{
    // Refit on a new width, unless the text has since been set another way.
    if (watched == folderName_ && event->type() == QEvent::Resize && nameFitted_ &&
        folderName_->text() == shownName_)
        fitName();
    return TableCellView::eventFilter(watched, event);
}

std::string TALVENFolderCellView::itemName() const
{
    const QString text = folderName_ ? folderName_->text() : QString();
    // A reused cell may still hold the bytes of its previous row.
    if (!nameBytes_.empty() && (text == fullName_ || (nameFitted_ && text == shownName_)))
        return nameBytes_;
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string TALVENFolderCellView::itemPath() const
{
    if (!myViewController_)
        return {};
    return myViewController_->folderPath() + "/" + itemName();
}

void TALVENFolderCellView::clickedFolder()
{
    clicked();
}

void TALVENFolderCellView::clickedName()
{
    clicked();
}

void TALVENFolderCellView::clicked()
{
    if (!myViewController_)
        return;
    if (allowsClickDrill_)
        myViewController_->drillDownOneLevel(itemName());
    else
        myViewController_->quickLookItem(itemPath());
}

void TALVENFolderCellView::showQuickLook()
{
    if (myViewController_)
        myViewController_->quickLookItem(itemPath());
}

void TALVENFolderCellView::showInFinder()
{
    // The whole name, also while the button shows it shortened.
    QString name = folderName_ ? folderName_->text() : QString();
    if (nameFitted_ && name == shownName_)
        name = fullName_;
    SystemLog::write(QStringLiteral("name: %1").arg(name));
    if (myViewController_)
        FileManager::revealItem(itemPath());
}

void TALVENFolderCellView::showInfo()
{
    if (myViewController_)
        FileManager::showItemProperties(itemPath());
}
