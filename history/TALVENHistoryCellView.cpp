// The history cell: its two actions, the one-line path shortened in the
// middle, and the keyboard on its image.

#include "history/TALVENHistoryCellView.h"

#include "history/TALVENHistoryRequests.h"
#include "history/TALVENHistoryStore.h"
#include "platform/NibLoader.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTextDocument>

TALVENHistoryCellView::TALVENHistoryCellView(QWidget* parent)
    : TableCellView(parent)
{
}

TALVENHistoryCellView::~TALVENHistoryCellView() = default;

TALVENHistoryCellView* TALVENHistoryCellView::tableCellViewWithNibNamed(const QString& name, QObject* owner)
{
    return ::tableCellViewWithNibNamed<TALVENHistoryCellView>(name, owner);
}

void TALVENHistoryCellView::registerInterfaceClass()
{
    NibLoader::registerWidgetClass<TALVENHistoryCellView>(QStringLiteral("TALVENHistoryCellView"));
}

void TALVENHistoryCellView::setImageView(QToolButton* view)
{
    if (imageView_)
        imageView_->removeEventFilter(this);
    imageView_ = view;
    if (imageView_)
        imageView_->installEventFilter(this);
}

QString TALVENHistoryCellView::oneLineText(const QString& text)
{
    // Symbols the common desktop fonts have: "⏎" for a line break, "⇥" for
    // a tab, the replacement character for any other control character.
    QString line = text;
    for (QChar& c : line) {
        const char16_t code = c.unicode();
        if (code == u'\n' || code == u'\r' || code == 0x0B || code == 0x0C || code == 0x85 || code == 0x2028 ||
            code == 0x2029)
            c = QChar(char16_t(0x23CE));
        else if (code == u'\t')
            c = QChar(char16_t(0x21E5));
        else if (code < 0x20 || code == 0x7F)
            c = QChar(char16_t(0xFFFD));
    }
    return line;
}

QString TALVENHistoryCellView::plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return QString();
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void TALVENHistoryCellView::setPathText(const QString& path)
{
    fullPath_ = oneLineText(path);
    if (!scanPath_)
        return;
    scanPath_->setTextFormat(Qt::PlainText);
    scanPath_->setToolTip(plainToolTip(fullPath_));
    if (watchedPath_ != scanPath_) {
        watchedPath_ = scanPath_;
        scanPath_->installEventFilter(this);
    }
    fitPath();
}

// A label cuts a long line at its end; a path is shortened in the middle
// instead, so that its start and its last folder stay readable.
void TALVENHistoryCellView::fitPath()
{
    const int room = scanPath_->contentsRect().width();
    QString shown = room > 0 ? scanPath_->fontMetrics().elidedText(fullPath_, Qt::ElideMiddle, room) : fullPath_;
    if (shown.isEmpty())
        shown = fullPath_;
    scanPath_->setText(shown);
}

void TALVENHistoryCellView::imageClicked()
{
    if (requests_)
        requests_->loadHistoryItem(scanKey_);
}

void TALVENHistoryCellView::deleteClicked()
{
    if (store_)
        store_->removeItemWithKey(scanKey_);
}

bool TALVENHistoryCellView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scanPath_ && scanPath_ && event->type() == QEvent::Resize)
        fitPath();
    // A tool button answers the space bar by itself; Enter loads the scan too.
    if (watched == imageView_ && imageView_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain) {
            imageView_->click();
            return true;
        }
    }
    return TableCellView::eventFilter(watched, event);
}
