// One row of the comparison page: the entry's name, its state (and where a
// moved folder went or came from), its size then and now, the difference,
// and a bar from the middle that grows right for growth and left for
// shrinkage, as a share of the level's largest change. Drawn in one pass;
// a screen reader reads the whole row as the cell's name. A click on a
// folder row asks to open it. Main thread only.
#pragma once

#include "platform/TableCellView.h"

#include <QString>

class TALVENCompareCellView : public TableCellView {
    Q_OBJECT

public:
    struct Content {
        QString name;
        QString state;  // "Grown", "New", …, with where to or from
        QString then;   // size texts; "—" where the entry is absent
        QString now;
        QString difference;
        float barFraction = 0.0f; // 0..1
        bool shrank = false;
        bool isFolder = false;
        bool unknown = false; // its change is not known (unreadable)
    };

    explicit TALVENCompareCellView(QWidget* parent = nullptr);
    ~TALVENCompareCellView() override;

    void setContent(Content content);
    const Content& content() const { return content_; }

    // "Music, folder, Grown, then 1.00 GB, now 1.50 GB, difference +500.00 MB".
    static QString accessibleText(const Content& content);

    QSize sizeHint() const override;

signals:
    // A click on a folder row.
    void openRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Content content_;
};
