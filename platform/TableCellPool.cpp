// The table's free cells by identifier and their factories.

#include "platform/TableCellPool.h"

#include "platform/NibLoader.h"
#include "platform/TableCellView.h"

#include <algorithm>

// The factory looks for a loader when a cell is made, so one set after registration still applies.
// It captures this pool's address, so the pool must stay where it is while the registration lasts.
void TableCellPool::registerNib(const QString& nibName, const QString& identifier)
{
    if (nibName.isEmpty()) {
        registerCellFactory(identifier, {});
        return;
    }
    registerCellFactory(identifier, [this, nibName](QObject* owner) { return loadFromNib(nibName, owner); });
}

void TableCellPool::registerCellFactory(const QString& identifier, CellFactory factory)
{
    if (factory)
        factories_.insert(identifier, std::move(factory));
    else
        factories_.remove(identifier);
}

TableCellView* TableCellPool::loadFromNib(const QString& nibName, QObject* owner) const
{
    if (nibCellLoader_)
        return nibCellLoader_(nibName, owner);
    return tableCellViewWithNibNamed<TableCellView>(nibName, owner);
}

TableCellView* TableCellPool::take(const QString& identifier)
{
    auto pool = pools_.find(identifier);
    if (pool == pools_.end() || pool->empty())
        return nullptr;
    // The cell pooled last goes out first. Once out, the pool no longer knows it until put() or
    // adopt() brings it back.
    TableCellView* cell = pool->back();
    pool->pop_back();
    return cell;
}

TableCellView* TableCellPool::make(const QString& identifier, QObject* owner) const
{
    const auto factory = factories_.constFind(identifier);
    return factory == factories_.constEnd() ? nullptr : (*factory)(owner);
}

bool TableCellPool::put(TableCellView* cell, std::size_t capacity)
{
    const QString identifier = cell ? cell->identifier() : QString();
    if (identifier.isEmpty())
        return false;
    std::vector<TableCellView*>& pool = pools_[identifier];
    // A cell already pooled counts as kept, even at capacity; a second entry would let take() hand
    // the same widget to two rows.
    if (std::find(pool.begin(), pool.end(), cell) != pool.end())
        return true;
    if (pool.size() >= capacity)
        return false;
    pool.push_back(cell);
    return true;
}

// Nothing is checked here: the cell must not be null and must not be pooled yet.
void TableCellPool::adopt(TableCellView* cell)
{
    pools_[cell->identifier()].push_back(cell);
}

void TableCellPool::remove(const QObject* cell)
{
    // Only addresses are compared, so the cell may already be in destruction.
    for (auto& pool : pools_)
        std::erase_if(pool, [cell](const TableCellView* pooled) { return pooled == cell; });
}
