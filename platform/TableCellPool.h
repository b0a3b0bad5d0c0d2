// The free cells of one table, per identifier, and what makes new ones: a
// function or an interface file registered for the identifier. The table
// hands cells that scroll away back here and takes them out again for other
// rows. It holds plain pointers: the cells belong to the table's viewport,
// and the table removes a cell from here when it goes.
// Main thread only, like the table.
#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class QObject;
class TableCellView;

class TableCellPool {
public:
    // Makes a new cell for an identifier whose pool is empty.
    using CellFactory = std::function<TableCellView*(QObject* owner)>;
    // Loads the first cell of an interface file, with the given owner.
    using NibCellLoader = std::function<TableCellView*(const QString& nibName, QObject* owner)>;

    // Cells for `identifier` are loaded from the interface file `nibName`
    // (through the nib cell loader) whenever that identifier's pool is empty;
    // an empty name unregisters.
    void registerNib(const QString& nibName, const QString& identifier);
    // The same with a function instead of a file; an empty function unregisters.
    void registerCellFactory(const QString& identifier, CellFactory factory);
    // How registerNib() loads a file; empty: through the interface-file loader.
    void setNibCellLoader(NibCellLoader loader) { nibCellLoader_ = std::move(loader); }

    // A pooled cell of `identifier`, taken out of the pool; nullptr when none.
    TableCellView* take(const QString& identifier);
    // A new cell from what is registered for `identifier`, with `owner`;
    // nullptr when nothing is registered or it made none.
    TableCellView* make(const QString& identifier, QObject* owner) const;
    // Pools `cell` under its identifier unless it has none or that pool
    // already holds `capacity` cells; false when it was not kept.
    bool put(TableCellView* cell, std::size_t capacity);
    // Pools a cell an interface file put inside the table, however many its
    // pool holds.
    void adopt(TableCellView* cell);
    // Takes `cell` out of every pool (it is shown again, or gone).
    void remove(const QObject* cell);

private:
    TableCellView* loadFromNib(const QString& nibName, QObject* owner) const;

    QHash<QString, std::vector<TableCellView*>> pools_;
    QHash<QString, CellFactory> factories_;
    NibCellLoader nibCellLoader_;
};
