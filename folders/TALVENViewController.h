// The common base of the two folder sections: the field naming the folder
// level on screen, the byte thresholds of the display preferences, the size
// and date texts of the labels, and the space bar that opens the preview.
// The thresholds and the texts may be asked for on any thread; everything
// else, the field and the folder path included, belongs to the main thread.
#pragma once

#include "platform/TableViewDelegate.h"
#include "platform/ViewController.h"
#include "scan/VNTNumber.h"
#include "scan/VNTSizeMeasure.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <string>

class TALVENViewController : public ViewController, public TableViewDelegate {
    Q_OBJECT
    Q_PROPERTY(QLabel* folderNameField READ folderNameField WRITE setFolderNameField)

public:
    // The date and time styles of formatDate; NoStyle leaves that part out.
    enum class DateStyle { NoStyle, ShortStyle, MediumStyle, LongStyle, FullStyle };

    explicit TALVENViewController(const QString& nibName, QObject* parent = nullptr);
    ~TALVENViewController() override;

    // Shows the path of the folder level on screen, shortened in the middle
    // when it is too long, the whole path in its tooltip; an outlet, not owned.
    QLabel* folderNameField() const { return folderNameField_; }
    void setFolderNameField(QLabel* field) { folderNameField_ = field; }

    // The shown folder's path as bytes, exactly as on disk. Sets the field's
    // text to the path's display form as well.
    void setFolderPath(const std::string& pathBytes);
    // The bytes given to setFolderPath while the field still shows them
    // (shortened or not); when the field's text has been set some other
    // way since, that text.
    // Empty without a field. Item paths are this, "/", and the item's name.
    std::string folderPath() const;

    // A folder's name, to drill down into it, and an item's full path, to
    // preview it; both bytes. The sections replace these; here they do nothing.
    virtual void drillDownOneLevel(const std::string& name);
    virtual void quickLookItem(const std::string& path);

    // True within the double-click interval after a drill: a click on a
    // row then is the rest of a double click, whose row belongs to the new
    // level, and the cells ignore it.
    bool clickFollowsDrill() const;

    // Byte thresholds for hidden items (names beginning with ".") and for the
    // other files, read from the installed preferences afresh
    // on each call; 0 when none are installed.
    uint64_t compareHiddenItem() const;
    uint64_t compareLargeFile() const;
    // What a scan started now counts, read from the installed preferences
    // (file sizes when none are installed or the value is unknown).
    VNTSizeMeasure scanMeasure() const;
    // A size of a tree in that tree's measure: buildString's text, then
    // " on disk" for disk usage.
    static QString buildString(const VNTNumber& number, VNTSizeMeasure measure);
    // The tables behind them: values 0 to 4, anything else 0.
    static uint64_t hiddenItemThreshold(int32_t preference);
    static uint64_t largeFileThreshold(int32_t preference);

    // The date in the user's locale: formatDate(date) uses the short style
    // for both the date and the time.
    static QString formatDate(const QDateTime& date, DateStyle dateStyle, DateStyle timeStyle);
    static QString formatDate(const QDateTime& date, DateStyle style);
    static QString formatDate(const QDateTime& date);

    // The labels' size text: "" for the marker -1, "Canceled" for the marker
    // -2, else the size in decimal units ("1.50 KB"), for every byte count.
    static QString buildString(const VNTNumber& number);

    // How a name or path in bytes is shown: UTF-8, anything else replaced.
    static QString displayText(const std::string& bytes);

    // Always true, so type-select goes on; the space bar that previews is
    // handled by the sections' tableViewHandleKeyPress before this.
    bool shouldTypeSelectForEvent(TableView* table, QKeyEvent* event, const QString& searchString) override;

protected:
    // A new level has been asked for by a drill: the interval starts.
    void noteDrill();

private:
    QPointer<QLabel> folderNameField_;
    QElapsedTimer sinceClickDrill_;
    std::string folderPath_;
};
