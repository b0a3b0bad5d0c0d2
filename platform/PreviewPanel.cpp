// The shared preview panel: its window, its pages, paging and the hand-over
// of control along the responder chain.

#include "platform/ImageView.h"
#include "platform/PreviewPanel.h"

#include "platform/FileManager.h"
#include "platform/PreviewContent.h"
#include "platform/PreviewImageView.h"
#include "platform/PlainText.h"
#include "scan/VNTSizeText.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Runs one shared tool window that previews the item its data source names at the current index.
// The responders are asked in order, and the first that accepts becomes the controller, told when
// its control begins and ends. Changes of index, data source, controller or visibility only
// schedule a refresh; refreshNow() then asks for the count and the item, loads a PreviewContent
// and lets showContent() choose the page. The panel pointer, the chain function and the inserted
// responders are static state without locks, so it all belongs on the main thread.
PreviewPanel* g_sharedPanel = nullptr;

constexpr int kIconSize = 128;
constexpr int kNameGap = 24;

QLabel* makeLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // What the panel's labels show comes from file names and file types:
    // plain text, never markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // This must follow the interaction flags: QLabel gives itself click focus when its text
    // becomes selectable, and a focused label could take keys before the panel's keyPressEvent()
    // sees them.
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

// Takes file sizes only: the -1 that stands for a folder or a missing item would become
// 18446744073709551615 in the unsigned cast.
QString sizeText(int64_t bytes)
{
    return QString::fromStdString(VNTSizeText(VNTNumber::fromUnsigned(static_cast<uint64_t>(bytes)), "--"));
}

// The type's description with a capital, as a label starts: "Plain text document".
QString kindText(const PreviewContent& content)
{
    // This is the general type for bytes of no known format, so a plain phrase replaces its
    // description. Other types show their description, or the bare type name when there is none;
    // the result may be empty, hence the check before the first character is touched.
    if (content.typeName() == QLatin1String("application/octet-stream"))
        return PreviewPanel::tr("Binary data");
    QString text = content.typeDescription().isEmpty() ? content.typeName() : content.typeDescription();
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

PreviewPanel::ResponderChain& PreviewPanel::responderChain()
{
    // Made on first use, so it is ready even for a call during static initialisation. Until
    // setResponderChain() is called it holds no function, which responders() tests for.
    static ResponderChain chain;
    return chain;
}

bool PreviewPanel::sharedPreviewPanelExists()
{
    return g_sharedPanel != nullptr;
}

// The panel has no parent, so no other widget deletes it. If it is destroyed, its destructor
// clears the pointer and the next call here builds a new one; callers that only want to know
// whether it exists ask sharedPreviewPanelExists(), which creates nothing.
PreviewPanel* PreviewPanel::sharedPreviewPanel()
{
    if (!g_sharedPanel)
        g_sharedPanel = new PreviewPanel;
    return g_sharedPanel;
}

void PreviewPanel::toggleSharedPreviewPanel()
{
    if (sharedPreviewPanelExists() && g_sharedPanel->isVisible())
        g_sharedPanel->orderOut();
    else
        sharedPreviewPanel()->makeKeyAndOrderFront();
}

bool PreviewPanel::handleSpaceBar(const QKeyEvent* event)
{
    if (!event || event->key() != Qt::Key_Space || event->type() != QEvent::KeyPress)
        return false;
    // Holding the bar down repeats the press; only the first one counts, or
    // the panel would open and close for as long as the key is held.
    if (!event->isAutoRepeat())
        toggleSharedPreviewPanel();
    // A repeated press also answers true although it toggles nothing, so the caller treats the key
    // as used and does not pass it on.
    return true;
}

void PreviewPanel::setResponderChain(ResponderChain chain)
{
    responderChain() = std::move(chain);
}

QList<PreviewPanelController*>& PreviewPanel::insertedResponders()
{
    static QList<PreviewPanelController*> inserted;
    return inserted;
}

void PreviewPanel::insertResponderAfterFirst(PreviewPanelController* controller)
{
    if (!controller)
        return;
    // Removing before prepending keeps each controller in the list once, with the latest insertion
    // first: inserting A, then B, then A again gives A, B.
    insertedResponders().removeAll(controller);
    insertedResponders().prepend(controller);
    // A visible panel asks the chain again, as one coming to the front would.
    if (g_sharedPanel && g_sharedPanel->isVisible())
        g_sharedPanel->updateController();
}

// The controller must still be able to take a call here, because endControl() tells it that its
// control is over. The chain is not asked for a successor; the panel stays without a controller
// until the next updateController().
void PreviewPanel::removeResponder(PreviewPanelController* controller)
{
    insertedResponders().removeAll(controller);
    // A controller on its way out must not stay in charge of the panel.
    if (g_sharedPanel && g_sharedPanel->controller_ == controller && controller)
        g_sharedPanel->endControl();
}

// Builds the order in which updateController() asks: the chain's first responder, then the
// inserted ones, then the rest of the chain. An inserted controller that the chain already holds
// keeps its place there, so it is not asked twice: chain A, B with inserted C, B gives A, C, B.
// With an empty chain the inserted ones stand alone.
QList<PreviewPanelController*> PreviewPanel::responders()
{
    QList<PreviewPanelController*> chain;
    if (const ResponderChain& function = responderChain())
        chain = function();
    const QList<PreviewPanelController*>& inserted = insertedResponders();
    if (inserted.isEmpty())
        return chain;
    QList<PreviewPanelController*> all;
    all.reserve(chain.size() + inserted.size());
    if (!chain.isEmpty())
        all.append(chain.first());
    for (PreviewPanelController* controller : inserted)
        if (!chain.contains(controller))
            all.append(controller);
    for (qsizetype i = 1; i < chain.size(); ++i)
        all.append(chain[i]);
    return all;
}

// The panel itself takes the keyboard focus and its children refuse it, so that keyPressEvent() is
// the one place where keys are handled. A new child that accepts focus would break paging, closing
// and scrolling by key.
PreviewPanel::PreviewPanel() : QWidget(nullptr, Qt::Tool)
{
    setObjectName(QStringLiteral("previewPanel"));
    setWindowTitle(tr("Preview"));
    setFocusPolicy(Qt::StrongFocus);
    resize(760, 580);

    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("previewStack"));
    stack_->setFocusPolicy(Qt::NoFocus);

    emptyPage_ = makeLabel(QStringLiteral("emptyPage"), stack_);
    emptyPage_->setText(tr("No items"));
    emptyPage_->setAlignment(Qt::AlignCenter);
    // A disabled label is drawn in the style's muted text colour; the text note and the counter
    // use the same means.
    emptyPage_->setEnabled(false);
    stack_->addWidget(emptyPage_);

    imagePage_ = new PreviewImageView(stack_);
    imagePage_->setObjectName(QStringLiteral("imagePage"));
    stack_->addWidget(imagePage_);

    textPage_ = new QWidget(stack_);
    textPage_->setObjectName(QStringLiteral("textPage"));
    textView_ = new QPlainTextEdit(textPage_);
    textView_->setObjectName(QStringLiteral("previewText"));
    textView_->setReadOnly(true);
    textView_->setUndoRedoEnabled(false);
    textView_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without focus the text view gets no keys of its own; keyPressEvent() moves its scroll bar
    // instead, which leaves Left, Right, Space and Escape to the panel.
    textView_->setFocusPolicy(Qt::NoFocus);
    textView_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textNote_ = makeLabel(QStringLiteral("textNote"), textPage_);
    textNote_->setEnabled(false);
    auto* textLayout = new QVBoxLayout(textPage_);
    textLayout->setContentsMargins(0, 0, 0, 4);
    textLayout->addWidget(textView_, 1);
    textLayout->addWidget(textNote_, 0, Qt::AlignHCenter);
    stack_->addWidget(textPage_);

    infoPage_ = new QWidget(stack_);
    infoPage_->setObjectName(QStringLiteral("infoPage"));
    infoIcon_ = makeLabel(QStringLiteral("infoIcon"), infoPage_);
    infoIcon_->setFixedSize(kIconSize, kIconSize);
    infoName_ = makeLabel(QStringLiteral("infoName"), infoPage_);
    QFont nameFont = infoName_->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    infoName_->setFont(nameFont);
    infoKind_ = makeLabel(QStringLiteral("infoKind"), infoPage_);
    infoSize_ = makeLabel(QStringLiteral("infoSize"), infoPage_);
    infoDate_ = makeLabel(QStringLiteral("infoDate"), infoPage_);
    auto* facts = new QVBoxLayout;
    // The stretches before and after the labels keep the facts centred vertically beside the icon,
    // also when the size line is hidden.
    facts->addStretch();
    for (QLabel* label : {infoName_, infoKind_, infoSize_, infoDate_})
        facts->addWidget(label);
    facts->addStretch();
    auto* infoLayout = new QHBoxLayout(infoPage_);
    infoLayout->addStretch();
    infoLayout->addWidget(infoIcon_, 0, Qt::AlignVCenter);
    infoLayout->addSpacing(kNameGap);
    infoLayout->addLayout(facts, 0);
    infoLayout->addStretch();
    stack_->addWidget(infoPage_);

    previousButton_ = new QToolButton(this);
    previousButton_->setObjectName(QStringLiteral("previousButton"));
    previousButton_->setIcon(QIcon::fromTheme(QStringLiteral("go-previous"), style()->standardIcon(QStyle::SP_ArrowLeft)));
    previousButton_->setToolTip(tr("Previous item"));
    // An icon alone says nothing to a screen reader.
    previousButton_->setAccessibleName(tr("Previous item"));
    nextButton_ = new QToolButton(this);
    nextButton_->setObjectName(QStringLiteral("nextButton"));
    nextButton_->setIcon(QIcon::fromTheme(QStringLiteral("go-next"), style()->standardIcon(QStyle::SP_ArrowRight)));
    nextButton_->setToolTip(tr("Next item"));
    nextButton_->setAccessibleName(tr("Next item"));
    for (QToolButton* button : {previousButton_, nextButton_}) {
        // A focused button would take the space bar as a click, and the bar is what closes the
        // panel.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        button->setIconSize(QSize(16, 16));
        button->setFixedSize(30, 26);
    }
    connect(previousButton_, &QToolButton::clicked, this, [this] { page(-1); });
    connect(nextButton_, &QToolButton::clicked, this, [this] { page(+1); });
    caption_ = makeLabel(QStringLiteral("itemCaption"), this);
    // Shortened to the room it has, so no name widens the panel.
    PlainText::setFittedLabelText(caption_, QString());
    counter_ = makeLabel(QStringLiteral("itemCounter"), this);
    counter_->setEnabled(false);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 6);
    bar->addWidget(previousButton_);
    bar->addWidget(nextButton_);
    bar->addSpacing(8);
    // The caption takes all the width that the buttons and the counter leave. As a fitted label it
    // asks for none itself, so without this stretch factor it could be squeezed to nothing.
    bar->addWidget(caption_, 1);
    bar->addWidget(counter_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(stack_, 1);
    layout->addLayout(bar);
}

PreviewPanel::~PreviewPanel()
{
    if (g_sharedPanel == this)
        g_sharedPanel = nullptr;
}

void PreviewPanel::makeKeyWindow()
{
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void PreviewPanel::makeKeyAndOrderFront()
{
    // The controller is settled before the window appears. A refresh this schedules is queued, so
    // it runs after show() below and finds the panel visible.
    updateController();
    // Only the first showing places the panel; later ones leave it where the user moved it. It is
    // centred on the active window, else on the primary screen. At its first size of 760 by 580,
    // over a window frame at (100, 100) that is 1000 by 800, its top left lands at (220, 210).
    // With neither window nor screen the position is left to the window system.
    if (!placed_) {
        placed_ = true;
        const QWidget* anchor = QApplication::activeWindow();
        const QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
        const QRect area = anchor ? anchor->frameGeometry() : (screen ? screen->availableGeometry() : QRect());
        if (area.isValid()) {
            QRect frame(QPoint(0, 0), size());
            frame.moveCenter(area.center());
            move(frame.topLeft());
        }
    }
    show();
    makeKeyWindow();
}

void PreviewPanel::orderOut()
{
    hide();
    // hideEvent ends control for a visible panel; a hidden one may still hold it.
    endControl();
}

void PreviewPanel::setCurrentPreviewItemIndex(int index)
{
    // Only the lower bound can be checked here, since the data source may be set or reloaded
    // later. refreshNow() applies the upper one: index 9 with 4 items becomes 3.
    index_ = std::max(0, index);
    scheduleRefresh();
}

void PreviewPanel::reloadData()
{
    scheduleRefresh();
}

void PreviewPanel::setDataSource(PreviewPanelDataSource* dataSource)
{
    // The panel does not own the data source and calls it at each refresh and page step, so it
    // must stay alive until another one, or null, is set here.
    dataSource_ = dataSource;
    scheduleRefresh();
}

void PreviewPanel::setDelegate(PreviewPanelDelegate* delegate)
{
    delegate_ = delegate;
}

// Hands control to the first responder that accepts it, or to none. If that is the present
// controller nothing happens at all: no end, no begin and no refresh, so a controller whose items
// have changed has to call reloadData().
void PreviewPanel::updateController()
{
    PreviewPanelController* next = nullptr;
    for (PreviewPanelController* candidate : responders()) {
        if (candidate && candidate->acceptsPreviewPanelControl(this)) {
            next = candidate;
            break;
        }
    }
    if (next == controller_)
        return;
    // The old controller is released before the new one begins, so that whatever it undoes on the
    // panel cannot undo the new one's set-up. Nothing here resets the data source or the delegate;
    // both stay as last set.
    endControl();
    controller_ = next;
    if (controller_)
        controller_->beginPreviewPanelControl(this);
    scheduleRefresh();
}

void PreviewPanel::endControl()
{
    if (PreviewPanelController* old = controller_) {
        // Cleared before the call, so a controller that hides the panel from inside
        // endPreviewPanelControl() finds nothing left to end and is told once. This is also why
        // orderOut() can call endControl() after hideEvent() has done so.
        controller_ = nullptr;
        old->endPreviewPanelControl(this);
    }
}

void PreviewPanel::keyPressEvent(QKeyEvent* event)
{
    // The panel's own keys come first, on whatever page is showing, and never reach the delegate.
    // Left and Right count as handled even at the first or last item, where page() does nothing.
    switch (event->key()) {
    case Qt::Key_Left:
        page(-1);
        return;
    case Qt::Key_Right:
        page(+1);
        return;
    case Qt::Key_Escape:
        orderOut();
        return;
    case Qt::Key_Space:
        handleSpaceBar(event);
        return;
    default:
        break;
    }
    // Only the text page scrolls. On the other pages these keys go on to the delegate, which can
    // use Up and Down to move a selection, for example.
    if (stack_->currentWidget() == textPage_) {
        QScrollBar* bar = textView_->verticalScrollBar();
        switch (event->key()) {
        case Qt::Key_Up: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); return;
        case Qt::Key_Down: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); return;
        case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); return;
        case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); return;
        case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); return;
        case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); return;
        default: break;
        }
    }
    if (delegate_ && delegate_->handleEvent(this, event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PreviewPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitName();
}

// The name in large type on one line, shortened in the middle to the room
// beside the icon; the whole name is in the tooltip and the window title.
void PreviewPanel::fitName()
{
    if (!infoName_)
        return;
    const QMargins margins = infoPage_->layout() ? infoPage_->layout()->contentsMargins() : QMargins();
    // Worked out from the panel's width, not the label's, because the label's own width follows
    // from the text being fitted. At 760 pixels with side margins of 11, the name gets 760 - 22 -
    // 128 - 24 - 16 = 570. In a very narrow panel it still gets 128.
    const int room = std::max(kIconSize, width() - margins.left() - margins.right() - kIconSize - kNameGap - 16);
    infoName_->setMaximumWidth(room);
    const QString line = PlainText::singleLine(shownName_);
    const QString shown = PlainText::elided(line, infoName_->fontMetrics(), room);
    infoName_->setText(shown);
    infoName_->setToolTip(shown == line ? QString() : PlainText::toolTip(shownName_));
}

void PreviewPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A refresh that ran while the panel was hidden showed nothing, so each showing asks for a new
    // one.
    scheduleRefresh();
}

void PreviewPanel::hideEvent(QHideEvent* event)
{
    // Every way of hiding the panel passes here, also a close by the window system, so the
    // controller learns of it without orderOut() being called.
    QWidget::hideEvent(event);
    // Being minimised is not being closed.
    if (!event->spontaneous() || !isMinimized())
        endControl();
}

int PreviewPanel::itemCount() const
{
    if (!dataSource_)
        return 0;
    // Asked afresh each time, as the number may change between calls. A negative answer counts as
    // no items, which keeps the upper bound of the clamps in page() and refreshNow() from falling
    // below zero. The cast is there because the data source takes a non-const panel.
    return std::max(0, dataSource_->numberOfPreviewItemsInPreviewPanel(const_cast<PreviewPanel*>(this)));
}

void PreviewPanel::page(int step)
{
    const int count = itemCount();
    if (count == 0)
        return;
    // The index may lie past the end if items have gone since the last refresh, so the step starts
    // from the nearest real item: index 9 with 4 items and a step of -1 goes from 3 to 2. At index
    // 3 a step of +1 stays at 3, and returning below saves loading the same item again.
    const int from = std::clamp(index_, 0, count - 1);
    const int to = std::clamp(from + step, 0, count - 1);
    if (to == index_)
        return;
    index_ = to;
    scheduleRefresh();
}

// Several changes in a row (a new controller, an index, a reload) show the
// item once, on the next pass of the event loop.
void PreviewPanel::scheduleRefresh()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    // The queued call is tied to this object, so Qt drops it if the panel is destroyed before it
    // runs.
    QMetaObject::invokeMethod(this, &PreviewPanel::refreshNow, Qt::QueuedConnection);
}

void PreviewPanel::refreshNow()
{
    // Reset before anything else, so that a change made during this refresh, by the data source or
    // by a slot of currentPreviewItemChanged(), schedules another one instead of being swallowed.
    refreshPending_ = false;
    if (!isVisible())
        return; // showEvent asks again

    const int count = itemCount();
    previousButton_->setEnabled(count > 0 && index_ > 0);
    nextButton_->setEnabled(count > 0 && index_ < count - 1);
    if (count == 0) {
        // Starting again from 0 means that items which arrive later are shown from the first one,
        // not from a stale position.
        index_ = 0;
        shownItem_ = QUrl();
        shownPath_.clear();
        stack_->setCurrentWidget(emptyPage_);
        PlainText::setFittedLabelText(caption_, QString());
        counter_->clear();
        setWindowTitle(tr("Preview"));
        emit currentPreviewItemChanged();
        return;
    }
    index_ = std::clamp(index_, 0, count - 1);
    previousButton_->setEnabled(index_ > 0);
    nextButton_->setEnabled(index_ < count - 1);
    // The data source can name an item in two ways. The path as bytes is preferred, because it
    // also reaches files whose names cannot be decoded; an empty path means that the item's URL is
    // asked for instead.
    shownPath_ = dataSource_->previewItemPathAtIndex(this, index_);
    if (!shownPath_.empty()) {
        // The URL is made from the bytes, percent-encoded, so it names the
        // same file even where its text cannot.
        const QByteArray native(shownPath_.data(), static_cast<qsizetype>(shownPath_.size()));
        shownItem_ = QUrl::fromEncoded(FileManager::fileUriForPath(shownPath_));
        showContent(PreviewContent::loadNativePath(native, imageBound()));
    } else {
        shownItem_ = dataSource_->previewItemAtIndex(this, index_);
        // A URL that is not a local file is loaded as an empty path; showContent() then uses the
        // URL's text wherever the content has no name.
        const QString path = shownItem_.isLocalFile() ? shownItem_.toLocalFile() : QString();
        showContent(PreviewContent::load(path, imageBound()));
    }
    // The index counts from 0 and the text from 1, so index 0 of 4 reads "1 of 4". Passing both
    // numbers in one arg() call replaces both marks in a single pass.
    counter_->setText(tr("%1 of %2").arg(QLocale().toString(index_ + 1), QLocale().toString(count)));
    // Sent after every refresh of a visible panel, also when the same item is shown again after a
    // reload.
    emit currentPreviewItemChanged();
}

QSize PreviewPanel::imageBound() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return QSize(4096, 4096);
    // The bound is in device pixels: a screen area of 1920 by 1080 at a ratio of 2 gives 3840 by
    // 2160, so an image still looks sharp when the panel fills the screen, while a huge one is not
    // decoded in full. Without a screen a fixed bound is used.
    return (QSizeF(s->availableSize()) * s->devicePixelRatio()).toSize();
}

void PreviewPanel::showContent(const PreviewContent& content)
{
    const QString name = content.name().isEmpty() ? shownItem_.toString() : content.name();
    // Control characters become marks before the placeholder is escaped, so the title stays on one
    // line and a "[*]" in a file name is shown as such.
    setWindowTitle(PlainText::windowTitle(PlainText::singleLine(name)));
    QString caption = name;
    switch (content.kind()) {
    case PreviewContent::Kind::Image:
        imagePage_->setImage(content.image());
        stack_->setCurrentWidget(imagePage_);
        // The size given is the one the file holds, not that of the decoded image, which may have
        // been reduced to imageBound().
        caption += QStringLiteral("  \u2014  %1 \u00d7 %2")
                       .arg(QLocale().toString(content.imageSize().width()),
                            QLocale().toString(content.imageSize().height()));
        break;
    case PreviewContent::Kind::Text:
        textView_->setPlainText(content.text());
        // At most kHeadLimit bytes, 65536, are read for text, so a file of 1000000 bytes is
        // described as its first 65536 out of 1000000, each written as a size. The minimum keeps
        // the first figure from exceeding the second.
        textNote_->setText(content.textIsTruncated()
                               ? tr("Showing the start of the file: %1 of %2")
                                     .arg(sizeText(std::min(content.size(), PreviewContent::kHeadLimit)),
                                          sizeText(content.size()))
                               : QString());
        // Hidden rather than just empty, so the text view gets the note's room.
        textNote_->setVisible(content.textIsTruncated());
        stack_->setCurrentWidget(textPage_);
        break;
    case PreviewContent::Kind::Info:
    case PreviewContent::Kind::Missing:
        showInfo(content);
        stack_->setCurrentWidget(infoPage_);
        break;
    }
    // Drop what the other pages hold, so a large image or text is not kept.
    if (content.kind() != PreviewContent::Kind::Image)
        imagePage_->setImage(QImage());
    if (content.kind() != PreviewContent::Kind::Text)
        textView_->clear();
    // Set last, once the image case has added its dimensions to the name.
    PlainText::setFittedLabelText(caption_, caption);
}

void PreviewPanel::showInfo(const PreviewContent& content)
{
    // The icon comes from the type already found, not from the path: the icon
    // provider would read the file again to find its type, and it has no icon
    // at all for a named pipe or a device.
    static QFileIconProvider icons;
    const QIcon fallback = icons.icon(content.isFolder() ? QAbstractFileIconProvider::Folder
                                                         : QAbstractFileIconProvider::File);
    QIcon icon = fallback;
    // Tries the theme's icon for the exact type, then the one for its general family, then the
    // plain file or folder icon, so a theme with gaps still shows something.
    if (const QMimeType type = QMimeDatabase().mimeTypeForName(content.typeName()); type.isValid())
        icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
    infoIcon_->setPixmap(ImageView::pixmapAt(icon, QSize(kIconSize, kIconSize), devicePixelRatioF()));
    // Kept unshortened, because fitName() runs again at each resize and a wider panel must be able
    // to bring back what a narrow one left out.
    shownName_ = content.name().isEmpty() ? shownItem_.toString() : content.name();
    fitName();

    if (content.kind() == PreviewContent::Kind::Missing) {
        infoKind_->setText(tr("This item cannot be found."));
        infoSize_->clear();
        infoDate_->clear();
        return;
    }
    infoKind_->setText(kindText(content));
    // A folder's total is not known here; a folder shows no size line.
    infoSize_->setVisible(!content.isFolder());
    if (content.isFolder())
        infoSize_->clear();
    else
        infoSize_->setText(tr("%1 (%2 bytes)")
                               .arg(sizeText(content.size()),
                                    QLocale().toString(static_cast<qlonglong>(content.size()))));
    infoDate_->setText(
        tr("Modified %1").arg(QLocale().toString(content.modified().toLocalTime(), QLocale::ShortFormat)));
}
