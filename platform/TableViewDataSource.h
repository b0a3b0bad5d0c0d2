// What a TableView asks of the object that supplies its rows: how many there
// are, and a cell widget for each row that comes on screen.
#pragma once

class QWidget;
class TableView;

// Called on the main thread only, from inside the table's layout pass.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    // Asked on reloadData(); a negative answer counts as no rows.
    virtual int numberOfRowsInTableView(TableView* table) = 0;

    // Asked once for each row as it comes on screen (the table has a single
    // column, 0). Return a cell from table->makeViewWithIdentifier(...), a new
    // widget (give it an "identifier" property so it can be reused), or nullptr
    // for an empty row. The table takes ownership of the widget it is given.
    virtual QWidget* viewForTableColumn(TableView* table, int column, int row) = 0;
};
