// A view-based table of one column: it asks its data source for a cell widget
// for each row on screen and keeps widgets only for those rows, handing cells
// that scroll away back to a pool per identifier for reuse.
#pragma once

#include "platform/TableViewDataSource.h"
#include "platform/TableViewDelegate.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

class TableCellView;

// Main thread only, like every widget. The data source and delegate are not
// owned; one that is a QObject is forgotten when it is destroyed.
class TableView : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(int rowHeight READ rowHeight WRITE setRowHeight)

public:
    // Makes a new cell for an identifier whose pool is empty.
    using CellFactory = std::function<TableCellView*(QObject* owner)>;
    // Loads the first cell of an interface file, with the given owner.
    using NibCellLoader = std::function<TableCellView*(const QString& nibName, QObject* owner)>;

    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    void setDataSource(TableViewDataSource* dataSource);
    TableViewDataSource* dataSource() const { return dataSource_; }
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* delegate() const { return delegate_; }

    // Cells for `identifier` are loaded from the interface file `nibName`
    // whenever that identifier's pool is empty.
    void registerNib(const QString& nibName, const QString& identifier);
    // The same with a function instead of a file; an empty function unregisters.
    void registerCellFactory(const QString& identifier, CellFactory factory);
    // How registerNib() loads a file, for every table; an empty function puts
    // back the default, which goes through the interface-file loader.
    static void setNibCellLoader(NibCellLoader loader);
    // Lets interface files make TableView and TableCellView by class name.
    static void registerInterfaceClasses();

    // A free cell of `identifier`: one from the pool, else one made by what is
    // registered for the identifier (with `owner`, and given the identifier),
    // else nullptr.
    TableCellView* makeViewWithIdentifier(const QString& identifier, QObject* owner);

    // Asks the data source for the number of rows and again for every cell on
    // screen; the selection is kept when its row still exists.
    void reloadData();
    int numberOfRows() const;

    // The selected row the keys move from (the last one clicked); -1 when
    // no row is selected.
    int selectedRow() const { return selectedRow_; }
    // Every selected row, in row order: selectedRow() and, in a table that
    // allows several, the others chosen with Ctrl and Shift.
    std::vector<int> selectedRowIndexes() const;
    bool isRowSelected(int row) const { return row == selectedRow_ || alsoSelected_.count(row) != 0; }
    // Off by default: a click, Ctrl+click and Shift+click all choose one row.
    // On: Ctrl+click adds or takes out a row, Shift+click (and Shift with
    // the arrow keys) the range from the row clicked before.
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows);
    // Selects `row` and tells the delegate, exactly as a click would. A row
    // outside the table changes nothing; selecting the selected row again
    // tells nobody. With `extend` in a table that allows several, the row
    // joins the selection instead of replacing it.
    void selectRowIndexes(int row, bool extend = false);
    void deselectAll();

    void scrollToTop();
    void scrollRowToVisible(int row);

    int rowHeight() const { return rowHeight_; }
    void setRowHeight(int height);

    // Geometry in viewport coordinates.
    int rowAtPoint(const QPoint& viewportPoint) const;
    QRect rectOfRow(int row) const;
    // The rows that intersect the viewport; both -1 when there are none.
    int firstVisibleRow() const;
    int lastVisibleRow() const;

    // The cell on screen for `row`, or nullptr; and the row of a cell on
    // screen, or -1.
    QWidget* viewAtRow(int row) const;
    int rowForView(const QWidget* view) const;
    // The cells on screen, in row order.
    std::vector<QWidget*> visibleViews() const;
    // Every cell widget the table holds: on screen, pooled, or handed out.
    int cellWidgetCount() const;

signals:
    void selectionDidChange();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ensureLoaded() const;
    void layoutCells();
    void layoutPass();
    void applyPendingReload();
    void updateScrollBars();
    int64_t topPixel() const;
    int64_t maximumTopPixel() const;
    void setTopPixel(int64_t top);
    int rowsPerPage() const;
    int poolCapacity() const;

    void placeCell(QWidget* cell, int row);
    void releaseCell(QWidget* cell);
    void track(QWidget* cell);
    void forget(QObject* cell);
    void adoptInterfaceFileCells();
    void changeSelection(int row);
    void setSelection(int lead, std::set<int> others);
    bool navigate(int key);
    void typeSelect(const QString& text);
    QString typeSelectText(int row) const;

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* delegate_ = nullptr;
    QMetaObject::Connection dataSourceGuard_;
    QMetaObject::Connection delegateGuard_;

    int rowCount_ = 0;
    int rowHeight_ = 40;
    int selectedRow_ = -1;
    // The other selected rows (never selectedRow_), and where a Shift range starts.
    std::set<int> alsoSelected_;
    int anchorRow_ = -1;
    bool allowsMultipleSelection_ = false;
    bool extendByKey_ = false;
    // Scroll bar units in pixels: 1, or the row height when a pixel range
    // would not fit in the scroll bar's int.
    int64_t scrollUnit_ = 1;

    bool reloadPending_ = true;
    bool inLayout_ = false;
    bool relayoutPending_ = false;
    bool adoptPending_ = false;
    bool selectionLost_ = false;

    std::map<int, QWidget*> visible_;
    QHash<QString, std::vector<TableCellView*>> pools_;
    std::vector<QWidget*> handedOut_;
    QHash<QObject*, QMetaObject::Connection> tracked_;
    QHash<QString, CellFactory> factories_;

    QString searchString_;
    QElapsedTimer searchTimer_;
};
