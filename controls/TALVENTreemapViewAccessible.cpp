// The map's accessible list and its items.
#include "controls/TALVENTreemapViewAccessible.h"

#include <QPointer>

#include "controls/TALVENTreemapView.h"

// One of the largest tiles: a list item with the tile's text and place.
class TALVENTreemapItemAccessible : public QAccessibleInterface {
public:
    TALVENTreemapItemAccessible(TALVENTreemapViewAccessible* list, TALVENTreemapView* view,
                                TALVENTreemapView::Entry entry)
        : list_(list), view_(view), entry_(std::move(entry))
    {
    }

    // The interface may outlive the view for a while in the hands of assistive technology, so the
    // methods that read the view test the guarded pointer first.
    bool isValid() const override { return !view_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_->window(); }
    QAccessibleInterface* parent() const override { return list_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override
    {
        // Only the name carries text; other kinds, such as a description or value, answer empty.
        return type == QAccessible::Name ? entry_.text : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!view_)
            return {};
        // The entry keeps widget coordinates and the screen position is worked out at each call,
        // so moving the window does not require new items.
        return QRect(view_->mapToGlobal(entry_.rect.topLeft()), entry_.rect.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = !entry_.name.empty();
        // The name is tested for emptiness first because an empty selectedName() means no
        // selection; otherwise the gathered small items, whose name is empty, would read as
        // selected. The view is asked each time, so a new selection needs no refresh().
        state.selected = view_ && !entry_.name.empty() && view_->selectedName() == entry_.name;
        state.focusable = true;
        state.focused = state.selected && view_ && view_->hasFocus();
        state.invisible = entry_.rect.isEmpty();
        return state;
    }

private:
    // A plain pointer is enough, since the list deletes its items in its own destructor.
    TALVENTreemapViewAccessible* list_;
    QPointer<TALVENTreemapView> view_;
    TALVENTreemapView::Entry entry_;
};

TALVENTreemapViewAccessible::TALVENTreemapViewAccessible(QWidget* view)
    : QAccessibleWidget(view, QAccessible::List)
{
}

TALVENTreemapViewAccessible::~TALVENTreemapViewAccessible()
{
    // The items were registered with QAccessible, which owns them from then on, so they are
    // deleted through their id, which also takes them out of its cache.
    for (TALVENTreemapItemAccessible* item : items_)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
}

TALVENTreemapView* TALVENTreemapViewAccessible::view() const
{
    // The cast is unchecked: this interface must only be made for a TALVENTreemapView.
    return static_cast<TALVENTreemapView*>(widget());
}

void TALVENTreemapViewAccessible::refresh() const
{
    TALVENTreemapView* map = view();
    // The field starts at -1 and the view counts from 0, so the first query always builds the
    // list. Afterwards it is rebuilt only when another frame has been installed.
    if (frame_ == map->framesShown())
        return;
    // Item pointers returned earlier end here, so a caller must not keep one across a change of
    // the map.
    for (TALVENTreemapItemAccessible* item : items_)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
    items_.clear();
    frame_ = map->framesShown();
    auto* self = const_cast<TALVENTreemapViewAccessible*>(this);
    for (TALVENTreemapView::Entry& entry : map->largestEntries(TALVENTreemapView::kAccessibleEntries)) {
        auto* item = new TALVENTreemapItemAccessible(self, map, std::move(entry));
        QAccessible::registerAccessibleInterface(item);
        items_.push_back(item);
    }
}

int TALVENTreemapViewAccessible::childCount() const
{
    // Each query refreshes first, so that counts, indexes and children all refer to the frame now
    // on screen.
    refresh();
    return int(items_.size());
}

QAccessibleInterface* TALVENTreemapViewAccessible::child(int index) const
{
    refresh();
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

int TALVENTreemapViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    refresh();
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i] == child)
            return i;
    return -1;
}

QAccessibleInterface* TALVENTreemapViewAccessible::childAt(int x, int y) const
{
    refresh();
    // The point and the items' rectangles are both in screen coordinates.
    for (TALVENTreemapItemAccessible* item : items_)
        if (item->rect().contains(x, y))
            return item;
    return nullptr;
}

QString TALVENTreemapViewAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Description) {
        TALVENTreemapView* map = view();
        if (!map->level() || map->frame().status != VNTTreemapLayout::Status::Laid)
            return TALVENTreemapView::nothingToShowText();
        return QStringLiteral("The largest entries of the level by size");
    }
    // Other kinds come from the base class, which takes the name from the accessible name set in
    // the view's constructor.
    return QAccessibleWidget::text(type);
}
