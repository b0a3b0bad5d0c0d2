// One row of the history table: a recorded scan's folder, total and date.
// Its image loads the recorded scan (through the installed
// TALVENHistoryRequests); its delete button removes the record from the
// store. The image is reached with Tab as well and answers Enter and the
// space bar; a click leaves the keyboard where it was.
// Main thread only, like every widget.
#pragma once

#include "platform/TableCellView.h"

#include <QLabel>
#include <QString>
#include <QToolButton>

class TALVENHistoryStore;

class TALVENHistoryCellView : public TableCellView {
    Q_OBJECT
    Q_PROPERTY(QToolButton* imageView READ imageView WRITE setImageView)
    Q_PROPERTY(QLabel* scanPath MEMBER scanPath_)
    Q_PROPERTY(QLabel* scanTotal MEMBER scanTotal_)
    Q_PROPERTY(QLabel* scanDate MEMBER scanDate_)
    Q_PROPERTY(QLabel* storedSize MEMBER storedSize_)
    Q_PROPERTY(QToolButton* deleteButton MEMBER deleteButton_)

public:
    explicit TALVENHistoryCellView(QWidget* parent = nullptr);
    ~TALVENHistoryCellView() override;

    // The first cell of the interface file `name`, made with `owner`, or
    // nullptr when the file does not load or holds no such cell.
    static TALVENHistoryCellView* tableCellViewWithNibNamed(const QString& name, QObject* owner);
    // Lets interface files make this class by name. Safe to call more than once.
    static void registerInterfaceClass();

    // The outlets the file fills; the cell's own widgets.
    QToolButton* imageView() const { return imageView_; }
    void setImageView(QToolButton* view);
    QLabel* scanPath() const { return scanPath_; }
    QLabel* scanTotal() const { return scanTotal_; }
    QLabel* scanDate() const { return scanDate_; }
    // What the record's result file takes on disk.
    QLabel* storedSize() const { return storedSize_; }
    QToolButton* deleteButton() const { return deleteButton_; }

    // The key of the record shown.
    QString scanKey() const { return scanKey_; }
    void setScanKey(const QString& key) { scanKey_ = key; }

    // The store the delete button removes from; not owned, and it outlives
    // the cell. The shared store when none is set.
    void setHistoryStore(TALVENHistoryStore* store) { store_ = store; }
    TALVENHistoryStore& historyStore() const;

    // Shows `path` on one line, shortened in the middle while it does not
    // fit; the tooltip holds the whole line.
    void setPathText(const QString& path);
    // The whole one-line form setPathText shows a part of.
    QString fullPathText() const { return fullPath_; }

    // `text` on one line: line breaks shown as "⏎", tabs as "⇥", any other
    // control character as the replacement character.
    static QString oneLineText(const QString& text);
    // A tooltip showing `text` exactly, markup included.
    static QString plainToolTip(const QString& text);

public slots:
    // The image: load the recorded scan of scanKey.
    void imageClicked();
    // The delete button: remove the record of scanKey, at once.
    void deleteClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitPath();

    // The outlets are the cell's own children, so plain pointers serve.
    QToolButton* imageView_ = nullptr;
    QLabel* scanPath_ = nullptr;
    QLabel* scanTotal_ = nullptr;
    QLabel* scanDate_ = nullptr;
    QLabel* storedSize_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QLabel* watchedPath_ = nullptr;

    QString scanKey_;
    QString fullPath_;
    TALVENHistoryStore* store_ = nullptr;
};
