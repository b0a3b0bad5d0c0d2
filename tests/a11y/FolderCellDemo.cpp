// A window with a folder table of real folder cells (a folder, files, and
// names that look like markup), for reading through AT-SPI what a screen
// reader says of the cells' buttons; it quits by itself after a while.

#include "folders/FoldersRegistration.h"
#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENScanCellFiller.h"
#include "platform/TableView.h"
#include "platform/TableViewDataSource.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Rows of a name and a folder flag go through a data source into a table, which asks for the row
// count and then for a view per row. Each view is built under the "FolderCell" identifier and
// filled with a size of 1000 against the same 4000 total. main registers the nib under that
// identifier before it attaches the source, then selects row 0 and gives the table the focus once
// the window is shown.
struct Row {
    std::string name;
    bool isFolder;
};

class FolderRows : public QObject, public TableViewDataSource {
public:
    std::vector<Row> rows;

    int numberOfRowsInTableView(TableView*) override { return int(rows.size()); }

    QWidget* viewForTableColumn(TableView* table, int, int row) override
    {
        auto* cell = static_cast<TALVENFolderCellView*>(table->makeViewWithIdentifier(QStringLiteral("FolderCell"), this));
        if (!cell)
            return nullptr;
        const Row& r = rows[std::size_t(row)];
        TALVENScanCellFiller::fill(*cell, TALVENFolderObject(r.name, r.name, VNTNumber::fromUnsigned(1000), r.isFolder),
                                   4000.0f, 0, nullptr);
        return cell;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantory-folder-cell-demo"));
    registerFolderClasses();

    const char* seconds = std::getenv("VANTORY_DEMO_SECONDS");
    // Without the variable the demo runs for 60 * 1000 ms; text that does not start with a number
    // counts as 0, so it quits as soon as the loop runs.
    QTimer::singleShot((seconds ? std::atoi(seconds) : 60) * 1000, &app, &QApplication::quit);

    // Declared before the window, so it outlives the table that keeps asking it for rows.
    FolderRows source;
    source.rows = {{"Music", true}, {"notes.txt", false}, {"<b>Tom & Jerry</b>", false}};

    QWidget window;
    window.setWindowTitle(QStringLiteral("Folder cell demo"));
    auto* layout = new QVBoxLayout(&window);
    auto* table = new TableView(&window);
    table->setAccessibleName(QStringLiteral("Folder contents"));
    table->registerNib(QStringLiteral("TALVENFolderCell"), QStringLiteral("FolderCell"));
    table->setDataSource(&source);
    layout->addWidget(table);
    window.resize(500, 300);
    window.show();
    table->selectRowIndexes(0);
    table->setFocus();
    return app.exec();
}
