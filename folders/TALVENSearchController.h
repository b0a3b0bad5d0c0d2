// The search field of a folder section. Ctrl+F shows it; every change of its
// text filters the section's newest result on a background thread
// (VNTTreeFilter), a newer text cancelling the filter of an older one, and
// the section shows the matching tree in place of the result at the level
// on screen. Escape clears the text (the whole result comes back); Escape
// in an empty field hides it. A new result is filtered again by the text
// in the field.
//
// Threading: main thread only; the filter runs on a thread of its own and
// hands its tree back through runOnMainThread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;
class TALVENFolderSection;
class VNTFileContainer;

class TALVENSearchController : public QObject {
    Q_OBJECT

public:
    // Puts the field (hidden until asked for) into `layout` at `index`;
    // Ctrl+F in the window opens it while `view` is shown.
    TALVENSearchController(TALVENFolderSection& section, QWidget* view, QBoxLayout* layout, int index);
    ~TALVENSearchController() override;

    QLineEdit* field() const { return field_; }
    // The line beside the field: how many entries match, or that none does.
    QLabel* countLabel() const { return countLabel_; }
    // True while a filter of the text in the field is still running.
    bool isSearching() const { return running_ != nullptr; }
    // The filtered tree on screen; none when the whole result is shown.
    std::shared_ptr<VNTFileContainer> filteredTree() const { return filtered_; }

    static QString matchesText(uint64_t matches);

public slots:
    void openField();
    // Empties the field: the whole result is shown again.
    void clearField();
    // Filters the section's newest result again (a new result was installed).
    void resultChanged();

signals:
    // What the field asks for is on screen: the matching tree, or the whole
    // result for an empty field.
    void searchShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Run {
        std::atomic<bool> cancel{false};
    };

    void startSearch();
    void cancelRunning();
    // The whole result that the field filters: the newest one, or while a
    // scan runs the one whose level is on screen.
    std::shared_ptr<VNTFileContainer> sourceTree() const;

    TALVENFolderSection& section_;
    QWidget* bar_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* countLabel_ = nullptr;
    std::shared_ptr<Run> running_;
    std::shared_ptr<VNTFileContainer> base_;
    std::shared_ptr<VNTFileContainer> filtered_;
};
