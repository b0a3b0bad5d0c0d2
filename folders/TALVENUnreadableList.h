// The list behind the note "N folders could not be read.": one row per such
// folder of the result on screen, its path and why, as a window-modal sheet
// over the section. Return or a double click on a row hands that folder to
// `open` (the section drills there) and closes the list. Main thread.
#pragma once

#include "scan/VNTUnreadableMarks.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QTreeWidget;

class TALVENUnreadableList : public QDialog {
    Q_OBJECT

public:
    using Open = std::function<void(const VNTUnreadableMarks::Entry&)>;

    TALVENUnreadableList(std::vector<VNTUnreadableMarks::Entry> entries, Open open, QWidget* parent);

    QTreeWidget* table() const { return table_; }
    // Opens the row at `index` as a double click does.
    void openRow(int index);

    // Why a folder could not be read, as far as can be told now: the
    // system's reason for not opening it ("Permission denied"), or that it
    // could not be read when it was scanned.
    static QString reasonFor(const QString& path);

private:
    std::vector<VNTUnreadableMarks::Entry> entries_;
    Open open_;
    QTreeWidget* table_ = nullptr;
};
