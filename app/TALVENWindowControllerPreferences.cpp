// The window controller's preference sheet: loaded once, set from the
// delegate's values, shown as a sheet on the main window; every control
// changes its preference at once (delegate, user defaults, tables).

#include "app/TALVENWindowController.h"

#include "platform/NibLoader.h"
#include "platform/Sheet.h"
#include "platform/UserDefaults.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>

#include <initializer_list>
#include <vector>

namespace {

constexpr int kMatrixRows = 5;

} // namespace

void TALVENWindowController::loadPreferenceSheet()
{
    // The file fills the sheet's outlets and sends a later awakeFromNib,
    // which on 10.7 turns the notification check boxes off.
    const QList<QObject*> made = NibLoader::loadNibNamed(QStringLiteral("VantoryPreferences"), this, window_);
    if (!preferenceSheet_) {
        qDeleteAll(made);
        return;
    }
    // The close button is the sheet's one default button: Return on any
    // other button must not press that button instead.
    const QList<QPushButton*> buttons = preferenceSheet_->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        button->setAutoDefault(false);
        button->setDefault(button->objectName() == QLatin1String("closeButton"));
    }
    preferenceSheet_->installEventFilter(this);
}

void TALVENWindowController::showPreferenceSheet()
{
    if (!preferenceSheet_)
        loadPreferenceSheet();
    if (!preferenceSheet_ || !appDelegate_)
        return;

    // The controls follow their checked state, so setting them to the stored
    // values would send their actions; nothing changes by showing the sheet.
    std::vector<QSignalBlocker> quiet;
    for (QObject* control : std::initializer_list<QObject*>{hiddenItemMatrix_, largeFileMatrix_, sizeMeasureMatrix_,
                                                            showNotificationCheck_, notificationSoundCheck_,
                                                            diskGraphCheck_, folderGraphCheck_}) {
        if (control)
            quiet.emplace_back(control);
    }
    setMatrixRow(hiddenItemMatrix_, appDelegate_->hiddenItemPreference());
    setMatrixRow(largeFileMatrix_, appDelegate_->largeFilePreference());
    setMatrixRow(sizeMeasureMatrix_, appDelegate_->sizeMeasurePreference());
    if (showNotificationCheck_)
        showNotificationCheck_->setChecked(appDelegate_->showNotificationPreference() != 0);
    if (notificationSoundCheck_) {
        notificationSoundCheck_->setChecked(appDelegate_->notificationSoundPreference() != 0);
        // Otherwise the box keeps the enabled state it has (off on 10.7).
        if (appDelegate_->showNotificationPreference() == 0)
            notificationSoundCheck_->setEnabled(false);
    }
    if (diskGraphCheck_)
        diskGraphCheck_->setChecked(appDelegate_->diskGraphColorPreference() != 0);
    if (folderGraphCheck_)
        folderGraphCheck_->setChecked(appDelegate_->folderGraphColorPreference() != 0);
    quiet.clear();

    Sheet::beginSheet(preferenceSheet_, window_, [this](int returnCode) { didEndPreferenceSheet(returnCode); });
}

void TALVENWindowController::setMatrixRow(QButtonGroup* matrix, int32_t row)
{
    if (!matrix)
        return;
    const QList<QAbstractButton*> rows = matrix->buttons();
    if (row >= 0 && row < rows.size()) {
        rows[row]->setChecked(true);
        return;
    }
    // No row stands for such a value: none is on. An exclusive group keeps
    // one button checked, so it lets go for a moment.
    const bool exclusive = matrix->exclusive();
    matrix->setExclusive(false);
    for (QAbstractButton* button : rows)
        button->setChecked(false);
    matrix->setExclusive(exclusive);
}

int32_t TALVENWindowController::selectedRow(const QButtonGroup* matrix)
{
    if (!matrix)
        return -1;
    return static_cast<int32_t>(matrix->buttons().indexOf(matrix->checkedButton()));
}

void TALVENWindowController::closePreferenceSheet()
{
    Sheet::endSheet(preferenceSheet_);
}

void TALVENWindowController::didEndPreferenceSheet(int returnCode)
{
    (void)returnCode;
    if (preferenceSheet_)
        preferenceSheet_->hide();
}

bool TALVENWindowController::keyDown(QKeyEvent* event)
{
    if (!event)
        return false;
    const bool closingKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (closingKey && preferenceSheet_ && preferenceSheet_->isVisible()) {
        closePreferenceSheet();
        return true;
    }
    return false;
}

bool TALVENWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The sheet's controls have had their keys first: a key that reaches the
    // sheet itself was left by them (the space bar on a check box was not).
    // None goes on to the dialog, whose Escape would close it.
    if (watched == preferenceSheet_ && event->type() == QEvent::KeyPress) {
        keyDown(static_cast<QKeyEvent*>(event));
        return true;
    }
    if (watched == window_ && handleWindowDrop(event))
        return true;
    return QObject::eventFilter(watched, event);
}

void TALVENWindowController::writePreference(const char* key, int32_t value)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(value, QString::fromLatin1(key));
    defaults.synchronize();
}

void TALVENWindowController::HiddenItemMatrixChanged()
{
    const int32_t value = selectedRow(hiddenItemMatrix_);
    if (value < 0 || value >= kMatrixRows || !appDelegate_)
        return;
    appDelegate_->setHiddenItemPreference(value);
    writePreference("hiddenItemPreference", value);
    refreshTables();
}

void TALVENWindowController::LargeFileMatrixChanged()
{
    const int32_t value = selectedRow(largeFileMatrix_);
    if (value < 0 || value >= kMatrixRows || !appDelegate_)
        return;
    appDelegate_->setLargeFilePreference(value);
    writePreference("largeFilePreference", value);
    refreshTables();
}

void TALVENWindowController::SizeMeasureMatrixChanged()
{
    // Shown results keep the measure they were made with: nothing to redraw.
    const int32_t value = selectedRow(sizeMeasureMatrix_);
    if (value < 0 || value > 1 || !appDelegate_)
        return;
    appDelegate_->setSizeMeasurePreference(value);
    writePreference("sizeMeasurePreference", value);
}

void TALVENWindowController::showNotificationChecked()
{
    if (!showNotificationCheck_ || !appDelegate_)
        return;
    const int32_t value = showNotificationCheck_->isChecked() ? 1 : 0;
    appDelegate_->setShowNotificationPreference(value);
    if (notificationSoundCheck_)
        notificationSoundCheck_->setEnabled(value != 0);
    writePreference("showNotificationPreference", value);
}

void TALVENWindowController::notificationSoundChecked()
{
    if (!notificationSoundCheck_ || !appDelegate_)
        return;
    const int32_t value = notificationSoundCheck_->isChecked() ? 1 : 0;
    appDelegate_->setNotificationSoundPreference(value);
    writePreference("notificationSoundPreference", value);
}

void TALVENWindowController::diskGraphColorChecked()
{
    if (!diskGraphCheck_ || !appDelegate_)
        return;
    const int32_t value = diskGraphCheck_->isChecked() ? 1 : 0;
    appDelegate_->setDiskGraphColorPreference(value);
    writePreference("diskGraphColorPreference", value);
    refreshTable();
}

void TALVENWindowController::folderGraphColorChecked()
{
    if (!folderGraphCheck_ || !appDelegate_)
        return;
    const int32_t value = folderGraphCheck_->isChecked() ? 1 : 0;
    appDelegate_->setFolderGraphColorPreference(value);
    writePreference("folderGraphColorPreference", value);
    refreshTables();
}
