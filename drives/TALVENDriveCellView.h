// The cell of one row in the drive table: icon, name, free, used and total
// sizes, the fill bar, and the eject (or unmount) button. The cell keeps the
// row's mount point as bytes and every action uses it; eject and unmount run
// without blocking and a failure is reported in a sheet on the window.
// Main thread only, like every widget.
#pragma once

#include "controls/TALVENProgressBar.h"
#include "platform/TableCellView.h"

#include <QLabel>
#include <QString>
#include <QToolButton>

#include <cstdint>
#include <string>

class TALVENDriveObject;

class FileManager;

class TALVENDriveCellView : public TableCellView {
    Q_OBJECT
    Q_PROPERTY(QLabel* driveName MEMBER driveName_)
    Q_PROPERTY(QLabel* driveFree MEMBER driveFree_)
    Q_PROPERTY(QLabel* driveUsed MEMBER driveUsed_)
    Q_PROPERTY(QLabel* driveTotal MEMBER driveTotal_)
    Q_PROPERTY(TALVENProgressBar* driveGraph MEMBER driveGraph_)
    Q_PROPERTY(QLabel* driveImage MEMBER driveImage_)
    Q_PROPERTY(QToolButton* ejectButton MEMBER ejectButton_)
    Q_PROPERTY(QLabel* ejectLabel MEMBER ejectLabel_)

public:
    explicit TALVENDriveCellView(QWidget* parent = nullptr);
    ~TALVENDriveCellView() override;

    // The first cell of the interface file `name`, made with `owner`, or
    // nullptr when the file does not load or holds no such cell.
    static TALVENDriveCellView* tableCellViewWithNibNamed(const QString& name, QObject* owner);

    // A name's bytes as shown: UTF-8 decoded (bad bytes as U+FFFD), on one
    // line as PlainText::singleLine() shows it (a line feed as its mark), and
    // the C1 control characters as U+FFFD.
    static QString displayName(const std::string& bytes);
    // What eject failures say before the service's own message.
    static QString failureText(bool removable);

    enum class BarColor { Green, Yellow, Red };
    // Green, unless the colour preference is on: at least 0.8 and below 0.9
    // is yellow, 0.9 and more red (the float widened, then compared). A
    // fraction that is not a number stays green (and draws no fill).
    static BarColor barColor(float fraction, int32_t diskGraphColorPreference);
    // The bar's tooltip: "%2.0f%%" of the fraction, or for an unreadable
    // volume (no fraction) "Size unknown".
    static QString barToolTip(float fraction);
    // The icon's theme name for the row, and the icon itself, with a
    // stand-in when the theme has none.
    static QString iconNameFor(const TALVENDriveObject& row);

    // Sets every part of the cell from the row: texts, bar, icon, tooltips,
    // the eject button, the flags, the mount point and the accessible names.
    // A part the cell lacks (an empty cell made without its file) is skipped.
    void fill(const TALVENDriveObject& row, int32_t diskGraphColorPreference);

    bool isRemoveable() const { return isRemoveable_; }
    void setIsRemoveable(bool v) { isRemoveable_ = v; }
    bool isUnmountable() const { return isUnmountable_; }
    void setIsUnmountable(bool v) { isUnmountable_ = v; }
    int32_t diskType() const { return diskType_; }
    void setDiskType(int32_t v) { diskType_ = v; }
    // The row's mount point, exactly as the mount table gives it.
    const std::string& mountPoint() const { return mountPoint_; }
    void setMountPoint(std::string bytes) { mountPoint_ = std::move(bytes); }
    // The row's name as shown (for the log and the accessible names).
    const QString& volumeName() const { return volumeName_; }
    // Where the context menu's requests go; not owned, and it outlives the
    // cell. Without one the menu does nothing past its log line.
    void setFileManager(const FileManager* fileManager) { fileManager_ = fileManager; }

    QLabel* driveName() const { return driveName_; }
    void setDriveName(QLabel* v) { driveName_ = v; }
    QLabel* driveFree() const { return driveFree_; }
    void setDriveFree(QLabel* v) { driveFree_ = v; }
    QLabel* driveUsed() const { return driveUsed_; }
    void setDriveUsed(QLabel* v) { driveUsed_ = v; }
    QLabel* driveTotal() const { return driveTotal_; }
    void setDriveTotal(QLabel* v) { driveTotal_ = v; }
    TALVENProgressBar* driveGraph() const { return driveGraph_; }
    void setDriveGraph(TALVENProgressBar* v) { driveGraph_ = v; }
    QLabel* driveImage() const { return driveImage_; }
    void setDriveImage(QLabel* v) { driveImage_ = v; }
    QToolButton* ejectButton() const { return ejectButton_; }
    void setEjectButton(QToolButton* v) { ejectButton_ = v; }
    QLabel* ejectLabel() const { return ejectLabel_; }
    void setEjectLabel(QLabel* v) { ejectLabel_ = v; }

public slots:
    // The eject button: the removable path when the row is removable (also
    // when it is unmountable too), else an unmount; nothing with neither.
    void ejectDrive();
    // The context menu: reveal the mount point, or open its properties.
    void showInFinder();
    void showInfo();

signals:
    // An eject or unmount request has ended; `kind` is the
    // VolumeEject::Outcome::Kind as a number. For tests.
    void ejectRequestFinished(int kind);

private:
    bool isRemoveable_ = false;
    bool isUnmountable_ = false;
    int32_t diskType_ = 0;
    std::string mountPoint_;
    QString volumeName_;
    const FileManager* fileManager_ = nullptr;
    QLabel* driveName_ = nullptr;
    QLabel* driveFree_ = nullptr;
    QLabel* driveUsed_ = nullptr;
    QLabel* driveTotal_ = nullptr;
    TALVENProgressBar* driveGraph_ = nullptr;
    QLabel* driveImage_ = nullptr;
    QToolButton* ejectButton_ = nullptr;
    QLabel* ejectLabel_ = nullptr;
};
