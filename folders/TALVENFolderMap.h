// The map beside a folder section's table: the map view in a splitter with
// the table, the button that shows and hides it, and the user default that
// keeps the choice. While a scan runs it shows the first level as far as the
// walk has measured it.
// Main thread only.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QFrame;
class QPushButton;
class QSplitter;
class QWidget;
class TALVENTreemapView;
class UserDefaults;
class VNTFileContainer;

class TALVENFolderMap : public QObject {
    Q_OBJECT

public:
    // Puts a splitter where `tableFrame` is in its parent's layout, with the
    // table on the left and the map on the right, and a toggle button after
    // `buttonBeside` in its row. Either may be null (an interface file
    // without them): then there is no map.
    TALVENFolderMap(QFrame* tableFrame, QWidget* buttonBeside, UserDefaults& defaults, QObject* parent);

    // The user default that keeps whether the map is shown (a boolean;
    // shown when absent).
    static QString shownKey();

    bool isShown() const { return shown_; }
    // Shows or hides the map and keeps the choice; emits shownChanged when
    // it changes.
    void setShown(bool shown);

    TALVENTreemapView* view() const { return view_; }
    QPushButton* toggleButton() const { return button_; }

    // The level on screen; while hidden it is only remembered.
    void showLevel(std::shared_ptr<const VNTFileContainer> level, const QString& path);

signals:
    void shownChanged(bool shown);

private:
    void apply();

    UserDefaults& defaults_;
    QSplitter* splitter_ = nullptr;
    TALVENTreemapView* view_ = nullptr;
    QPushButton* button_ = nullptr;
    bool shown_ = true;
    std::shared_ptr<const VNTFileContainer> level_;
    QString path_;
};
