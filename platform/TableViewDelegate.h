// What a TableView tells, and may ask, the object that reacts to its selection
// and its keys. Every method has a default, so a delegate overrides only what
// it needs.
#pragma once

#include <QString>

class QKeyEvent;
class TableView;

// Called on the main thread only.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;

    // The selected row changed, by a click, a key or selectRowIndexes().
    virtual void tableViewSelectionDidChange(TableView* table) { (void)table; }

    // Asked first for every key press, with the type-select text typed so
    // far (empty once the typing pause has passed). True when the delegate
    // has acted on it (opening a row, going back, a preview): the table then
    // does nothing more with it, neither navigation nor type-select.
    virtual bool tableViewHandleKeyPress(TableView* table, QKeyEvent* event, const QString& searchString)
    {
        (void)table;
        (void)event;
        (void)searchString;
        return false;
    }

    // Asked for every key press the delegate has not handled, with the
    // type-select text typed so far. Navigation keys work whatever the answer;
    // for a printable key, false stops type-select from using it.
    virtual bool shouldTypeSelectForEvent(TableView* table, QKeyEvent* event, const QString& searchString)
    {
        (void)table;
        (void)event;
        (void)searchString;
        return true;
    }

    // The text type-select matches against for a row. A null string means
    // "use the texts of the row's cell", which only rows on screen have.
    virtual QString typeSelectStringForRow(TableView* table, int row)
    {
        (void)table;
        (void)row;
        return QString();
    }
};
