// A TableView data source for tests and demos: a number of rows, each shown
// by a reusable cell with a name label and a detail label, and a log of what
// the table asked.
#pragma once

#include "platform/TableCellView.h"
#include "platform/TableView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace vantory::test {

class LabelledCell : public TableCellView {
public:
    explicit LabelledCell(QWidget* parent = nullptr)
        : TableCellView(parent)
        , name(new QLabel(this))
        , detail(new QLabel(this))
    {
        name->setObjectName(QStringLiteral("name"));
        detail->setObjectName(QStringLiteral("detail"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->addWidget(name, 1);
        layout->addWidget(detail);
    }

    QLabel* name;
    QLabel* detail;
};

// A QObject, so that the table forgets it when it is destroyed.
class LabelledRowsDataSource : public QObject, public TableViewDataSource {
public:
    static inline const QString kIdentifier = QStringLiteral("LabelledCell");

    explicit LabelledRowsDataSource(int rows = 0)
        : rows_(rows)
    {
    }

    void setRowCount(int rows) { rows_ = rows; }
    void setText(std::function<QString(int row)> text) { text_ = std::move(text); }
    // Registers a factory for the cells with the table and remembers how
    // many cells it made.
    void registerCells(TableView* table)
    {
        table->registerCellFactory(kIdentifier, [this](QObject* owner) -> TableCellView* {
            ++cellsMade;
            lastOwner = owner;
            return new LabelledCell;
        });
    }

    QString nameOf(int row) const { return text_ ? text_(row) : QStringLiteral("Row %1").arg(row); }
    static QString detailOf(int row) { return QStringLiteral("%1 KB").arg(row); }

    int numberOfRowsInTableView(TableView*) override
    {
        ++countRequests;
        return rows_;
    }

    QWidget* viewForTableColumn(TableView* table, int column, int row) override
    {
        requestedRows.push_back(row);
        if (table->firstVisibleRow() > row || table->lastVisibleRow() < row)
            ++requestsOffScreen;
        if (column != 0)
            ++requestsOffColumn;
        auto* cell = static_cast<LabelledCell*>(table->makeViewWithIdentifier(kIdentifier, this));
        if (!cell) {
            cell = new LabelledCell;
            cell->setIdentifier(kIdentifier);
        }
        cell->name->setText(nameOf(row));
        cell->detail->setText(detailOf(row));
        return cell;
    }

    int countRequests = 0;
    int cellsMade = 0;
    int requestsOffScreen = 0;
    int requestsOffColumn = 0;
    QObject* lastOwner = nullptr;
    std::vector<int> requestedRows;

private:
    int rows_;
    std::function<QString(int)> text_;
};

} // namespace vantory::test
