// A window with one TableView of labelled cells, for driving through AT-SPI
// the way a screen reader would; it quits by itself after a while.

#include "platform/TableView.h"
#include "tests/support/qt/LabelledRowsDataSource.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantory-table-demo"));

    const char* seconds = std::getenv("VANTORY_DEMO_SECONDS");
    QTimer::singleShot((seconds ? std::atoi(seconds) : 60) * 1000, &app, &QApplication::quit);

    static const char* const names[] = {"Documents", "Music", "Pictures", "Movies", "Downloads", ".Trash"};
    vantory::test::LabelledRowsDataSource source(1000);
    source.setText([](int row) {
        return row < 6 ? QString::fromLatin1(names[row]) : QStringLiteral("Row %1").arg(row);
    });

    QWidget window;
    window.setWindowTitle(QStringLiteral("Table demo"));
    auto* layout = new QVBoxLayout(&window);
    auto* table = new TableView(&window);
    table->setAccessibleName(QStringLiteral("Folders"));
    source.registerCells(table);
    table->setDataSource(&source);
    layout->addWidget(table);
    window.resize(400, 300);
    window.show();
    table->selectRowIndexes(1);
    table->setFocus();
    return app.exec();
}
