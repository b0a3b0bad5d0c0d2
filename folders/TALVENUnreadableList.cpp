/*
 * Builds a window-modal sheet with one row per folder and hands the chosen one back to the caller.
 * The rows are added in the order of the entries, so a row's index is also its entry's index;
 * activating a row passes that index to openRow, which closes the sheet and then runs the
 * callback. The reasons come from trying to open each folder again while the rows are built.
 */
#include "folders/TALVENUnreadableList.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <utility>

TALVENUnreadableList::TALVENUnreadableList(std::vector<VNTUnreadableMarks::Entry> entries, Open open,
                                           QWidget* parent)
    : QDialog(parent), entries_(std::move(entries)), open_(std::move(open))
{
    setWindowTitle(QStringLiteral("Folders that could not be read"));
    setWindowModality(Qt::WindowModal);
    // Closing deletes the dialog, so it has to be made with new.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Their contents are not counted. Open one to go there."), this);
    layout->addWidget(caption);
    table_ = new QTreeWidget(this);
    table_->setAccessibleName(QStringLiteral("Folders that could not be read"));
    table_->setRootIsDecorated(false);
    table_->setColumnCount(2);
    table_->setHeaderLabels({QStringLiteral("Folder"), QStringLiteral("Reason")});
    table_->header()->setStretchLastSection(false);
    table_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    for (const VNTUnreadableMarks::Entry& entry : entries_) {
        const QString path = QString::fromUtf8(entry.path.data(), static_cast<qsizetype>(entry.path.size()));
        auto* row = new QTreeWidgetItem({path, reasonFor(path)});
        row->setToolTip(0, path);
        table_->addTopLevelItem(row);
    }
    // With a current row, Return works without a click first.
    if (table_->topLevelItemCount() > 0)
        table_->setCurrentItem(table_->topLevelItem(0));
    connect(table_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { openRow(table_->indexOfTopLevelItem(item)); });
    layout->addWidget(table_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 360);
}

void TALVENUnreadableList::openRow(int index)
{
    // indexOfTopLevelItem gives -1 for an item that is not a top-level row.
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return;
    // Entry and callback are copied to the stack first: accept() closes a dialog that deletes
    // itself on close, so nothing after it may rely on the members.
    const VNTUnreadableMarks::Entry entry = entries_[static_cast<std::size_t>(index)];
    Open open = open_;
    accept();
    if (open)
        open(entry);
}

QString TALVENUnreadableList::reasonFor(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    DIR* folder = ::opendir(bytes.constData());
    if (!folder)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::closedir(folder);
    // Reached when the folder opens now, for instance because its permissions have changed since
    // the scan.
    return QStringLiteral("Could not be read when scanned");
}
