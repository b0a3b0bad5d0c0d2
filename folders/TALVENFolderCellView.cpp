// The folder cell's requests: every one that needs the item's path forms it
// the same way, from the section's folder path and the row's name bytes.

#include "folders/TALVENFolderCellView.h"

#include "controls/TALVENProgressBar.h"
#include "folders/TALVENViewController.h"
#include "platform/Alert.h"
#include "platform/FileManager.h"
#include "platform/NibLoader.h"
#include "platform/PlainText.h"
#include "platform/SystemLog.h"

#include <QEvent>
#include <QPointer>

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
    updateAccessibleNames();
}

// A screen reader says what a click does and on what: "Open the folder
// Music", "Preview the file notes.txt"; the row and the name button read the
// whole name, also while the button shows it shortened.
void TALVENFolderCellView::updateAccessibleNames()
{
    const QString name = PlainText::singleLine(fullName_);
    // The row is read by its name, then its size and share (its labels
    // alone would give the size only).
    QStringList facts{name};
    for (const QString& fact : {sizeText_, shareText_}) {
        if (!fact.isEmpty())
            facts << fact;
    }
    setAccessibleName(facts.join(QStringLiteral(", ")));
    if (folderGraph_)
        folderGraph_->setAccessibleName(shareText_);
    const QString action = allowsClickDrill_ ? tr("Open the folder") : tr("Preview the file");
    if (iconImage_) {
        iconImage_->setAccessibleName(name.isEmpty() ? action : action + QLatin1Char(' ') + name);
        iconImage_->setAccessibleDescription(QString());
    }
    if (folderName_) {
        folderName_->setAccessibleName(name);
        folderName_->setAccessibleDescription(allowsClickDrill_ ? tr("Opens the folder") : tr("Previews the file"));
    }
}

void TALVENFolderCellView::setSizeAndShare(const QString& sizeText, const QString& shareText)
{
    sizeText_ = sizeText;
    shareText_ = shareText;
    if (folderSize_)
        folderSize_->setText(sizeText);
    updateAccessibleNames();
}

void TALVENFolderCellView::setButtonsInTabChain(bool inChain, QWidget* table)
{
    QWidget* previous = table;
    for (QWidget* button : {static_cast<QWidget*>(folderName_), static_cast<QWidget*>(iconImage_)}) {
        if (!button)
            continue;
        button->setFocusPolicy(inChain ? Qt::TabFocus : Qt::NoFocus);
        if (inChain && previous) {
            QWidget::setTabOrder(previous, button);
            previous = button;
        }
    }
}

void TALVENFolderCellView::setFolderNameBytes(const std::string& nameBytes)
{
    nameBytes_ = nameBytes;
    fullName_ = TALVENViewController::displayText(nameBytes);
    shownName_.clear();
    shownText_.clear();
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
    updateAccessibleNames();
}

// A push button clips its text at the edge, mid-letter; the name is shortened
// in the middle instead, where the end (often the type) stays readable. It
// is shown on one line, and an "&" in it is a letter, not a mnemonic.
void TALVENFolderCellView::fitName()
{
    shownName_ = PlainText::elided(PlainText::singleLine(fullName_), folderName_->fontMetrics(),
                                   folderName_->contentsRect().width());
    shownText_ = PlainText::withoutMnemonic(shownName_);
    nameFitted_ = true;
    folderName_->setText(shownText_);
}

bool TALVENFolderCellView::eventFilter(QObject* watched, QEvent* event)
{
    // Refit on a new width, unless the text has since been set another way.
    if (watched == folderName_ && event->type() == QEvent::Resize && nameFitted_ &&
        folderName_->text() == shownText_)
        fitName();
    return TableCellView::eventFilter(watched, event);
}

std::string TALVENFolderCellView::itemName() const
{
    const QString text = folderName_ ? folderName_->text() : QString();
    // A reused cell may still hold the bytes of its previous row.
    if (!nameBytes_.empty() && (text == fullName_ || (nameFitted_ && text == shownText_)))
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
    // The second click of a double click that opened a folder lands on a
    // row of the new level: it is left alone.
    if (!myViewController_ || myViewController_->clickFollowsDrill())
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
    if (nameFitted_ && name == shownText_)
        name = fullName_;
    SystemLog::write(QStringLiteral("name: %1").arg(name));
    if (myViewController_)
        FileManager::revealItem(itemPath());
}

void TALVENFolderCellView::showInfo()
{
    if (!myViewController_)
        return;
    // The cell may show another row by the time the answer comes.
    QPointer<QWidget> window = this->window();
    const QString name = TALVENViewController::displayText(itemPath());
    FileManager::showItemProperties(itemPath(), [window, name](const QString& cause) {
        Alert::showMessage(window, QStringLiteral("The properties of \u201c%1\u201d cannot be shown: %2").arg(name, cause));
    });
}
