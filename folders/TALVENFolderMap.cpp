// The folder sections' map: where it goes in the page, and its toggle.
#include "folders/TALVENFolderMap.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPushButton>
#include <QSplitter>
#include <QVariant>

#include "controls/TALVENTreemapView.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "scan/VNTTreeStorage.h"

namespace {

// The box layout that holds `widget`, searched from `layout` down.
QBoxLayout* boxHolding(QLayout* layout, QWidget* widget)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(widget) >= 0)
        return qobject_cast<QBoxLayout*>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        if (QBoxLayout* found = boxHolding(layout->itemAt(i)->layout(), widget))
            return found;
    }
    return nullptr;
}

} // namespace

QString TALVENFolderMap::shownKey()
{
    return QStringLiteral("showTreemap");
}

TALVENFolderMap::TALVENFolderMap(QFrame* tableFrame, QWidget* buttonBeside, UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
{
    const QVariant stored = defaults_.objectForKey(shownKey());
    shown_ = !stored.isValid() || defaults_.integerForKey(shownKey()) != 0;
    if (!tableFrame || !tableFrame->parentWidget())
        return;
    QBoxLayout* pageLayout = boxHolding(tableFrame->parentWidget()->layout(), tableFrame);
    if (!pageLayout)
        return;
    const int index = pageLayout->indexOf(tableFrame);
    const int stretch = pageLayout->stretch(index);
    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setObjectName(QStringLiteral("mapSplitter"));
    splitter_->setChildrenCollapsible(false);
    // The page's spare height goes where it went without the map: to the
    // rows (a horizontal splitter on its own keeps its preferred height).
    splitter_->setSizePolicy(tableFrame->sizePolicy());
    pageLayout->insertWidget(index, splitter_, stretch);
    splitter_->addWidget(tableFrame);
    view_ = new TALVENTreemapView;
    view_->setObjectName(QStringLiteral("mapView"));
    splitter_->addWidget(view_);
    // The rows keep the larger part, for their names, sizes and bars; the
    // page asks for no more width than it did without the map.
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);

    if (buttonBeside && buttonBeside->parentWidget()) {
        if (QBoxLayout* row = boxHolding(buttonBeside->parentWidget()->layout(), buttonBeside)) {
            button_ = new QPushButton;
            button_->setObjectName(QStringLiteral("mapButton"));
            button_->setCheckable(true);
            button_->setMinimumSize(buttonBeside->minimumSize());
            row->insertWidget(row->indexOf(buttonBeside) + 1, button_);
            connect(button_, &QPushButton::toggled, this, &TALVENFolderMap::setShown);
        }
    }
    apply();
}

void TALVENFolderMap::setShown(bool shown)
{
    if (shown == shown_)
        return;
    shown_ = shown;
    defaults_.setInteger(shown ? 1 : 0, shownKey());
    apply();
    emit shownChanged(shown);
}

void TALVENFolderMap::apply()
{
    if (view_) {
        view_->setVisible(shown_);
        // A hidden map draws nothing; it gets the level when it is shown.
        if (shown_)
            view_->setLevel(level_, path_);
        else
            view_->setLevel(nullptr, QString());
    }
    if (button_) {
        const QSignalBlocker quiet(button_);
        button_->setChecked(shown_);
        button_->setText(shown_ ? QStringLiteral("Hide Map") : QStringLiteral("Show Map"));
        button_->setAccessibleName(button_->text());
    }
}

void TALVENFolderMap::showLevel(std::shared_ptr<const VNTFileContainer> level, const QString& path)
{
    // The level replaced may hold the last reference to a large tree.
    if (level_ && level_.use_count() == 1 && VNTTreeStorage::of(level_.get()).bytesReserved() > (std::size_t(4) << 20))
        runInBackground([old = std::move(level_)]() mutable { old.reset(); });
    level_ = std::move(level);
    path_ = path;
    if (view_ && shown_)
        view_->setLevel(level_, path_);
}
