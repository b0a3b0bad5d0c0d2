// What assistive technology learns of the map: a list of the level's largest
// tiles, each item read as its name, size and share, the selected one marked.
// Main thread only; QAccessible makes and caches the interfaces.
#pragma once

#include <QAccessibleWidget>
#include <QVector>

class TALVENTreemapView;
class TALVENTreemapItemAccessible;

class TALVENTreemapViewAccessible : public QAccessibleWidget {
public:
    explicit TALVENTreemapViewAccessible(QWidget* view);
    ~TALVENTreemapViewAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text type) const override;

    TALVENTreemapView* view() const;

private:
    // The items, made again whenever the map on screen changes.
    void refresh() const;

    mutable QVector<TALVENTreemapItemAccessible*> items_;
    mutable int frame_ = -1;
};
