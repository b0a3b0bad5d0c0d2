// The base of the cells a TableView shows: a plain widget with the identifier
// under which the table pools it for reuse.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// Main thread only, like every widget.
class TableCellView : public QWidget {
    Q_OBJECT
    // A property, so that an interface file can set it on a cell it defines.
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)

public:
    explicit TableCellView(QWidget* parent = nullptr);
    ~TableCellView() override;

    QString identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }

    // The texts of the labels inside the cell, in the order they were made,
    // rich text reduced to plain text; hidden and empty labels are left out.
    // Screen readers and type-select read the cell through this.
    QStringList labelTexts() const;

private:
    QString identifier_;
};
