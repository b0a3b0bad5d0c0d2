// The preference sheet on the launched main window: each control's
// preference (delegate, file on disk, the sound box's enabled state, which
// tables are rebuilt), the rows shown for stored values, the keys that close
// it and those that do not, the old-system path, and the row captions.

#include "tests/app/LaunchedMainWindow.h"

#include "folders/TALVENViewController.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>

#include <cstdlib>
#include <string>
#include <vector>

// Records each rebuild, with the delegate's value and the file's value of
// the preference being changed at that moment, to show that the value was
// set and written before the tables were rebuilt.
class RebuildSpyController : public TALVENWindowController {
    Q_OBJECT

public:
    using TALVENWindowController::TALVENWindowController;

    // One sample per refresh call. delegateValue is 0 and storedValue a null QJsonValue when the
    // test has not yet said which preference to watch.
    struct Rebuild {
        QString call;
        int32_t delegateValue;
        QJsonValue storedValue;
    };
    std::vector<Rebuild> rebuilds;
    // Both watch fields are empty until a test sets them, so a rebuild during launch is still
    // recorded, but without sampled values. The pointer is not owned; the tests here point it at a
    // string literal in their case table.
    const char* watchedKey = nullptr;
    std::function<int32_t()> watchedValue;

    // Neither override calls the base class, so no table is really rebuilt here: what the tests
    // see is that a refresh was asked for, how often and in which order.
    void refreshTables() override { record(QStringLiteral("refreshTables")); }
    void refreshTable() override { record(QStringLiteral("refreshTable")); }

    // Keeps the order and the repeats, so comparing it with an expected list also fails on a
    // doubled refresh.
    QStringList calls() const
    {
        QStringList names;
        for (const Rebuild& r : rebuilds)
            names << r.call;
        return names;
    }

private:
    void record(const QString& call)
    {
        // Both values are read inside the refresh call itself. Reading them after the click would
        // not tell whether the file was written before or after the tables were refreshed.
        rebuilds.push_back({call, watchedValue ? watchedValue() : 0,
                            watchedKey ? storedDefault(watchedKey) : QJsonValue()});
    }
};

namespace {

// Base of all the fixtures below. A test first stores any preferences it needs, then calls
// launchWithSpy(), then showSheet(); control() and the outlets of the sheet are of use from then
// on.
class PreferenceSheetTest : public LaunchedMainWindow {
protected:
    void launchWithSpy()
    {
        // The spy is registered under the name of the class it stands in for, so that the window's
        // loader creates the spy as the controller. This has to happen as part of the launch,
        // because the controller exists once the window is loaded.
        launch([] { NibLoader::registerObjectClass<RebuildSpyController>(QStringLiteral("TALVENWindowController")); });
        // The cast gives null if the loader made a plain TALVENWindowController. It depends on the
        // spy's own Q_OBJECT, which is why the file ends by including its .moc.
        spy = qobject_cast<RebuildSpyController*>(controller);
        ASSERT_TRUE(spy);
    }

    // Returns null if the sheet could not be loaded. Otherwise it waits until the window is
    // exposed, since the mouse clicks and focus changes that follow need a window that is really
    // on screen.
    QDialog* showSheet()
    {
        controller->showPreferenceSheet();
        // Taken before the wait: drive rows arriving meanwhile load cells of their own.
        sheetLoad = NibLoader::lastLoadResult();
        QDialog* sheet = controller->preferenceSheet();
        if (sheet) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        }
        return sheet;
    }

    // Looks the control up by object name and type below the sheet, so the sheet must have been
    // loaded. The result is null when the name exists but belongs to a widget of another type.
    template <class T>
    T* control(const char* name)
    {
        return controller->preferenceSheet()->findChild<T*>(QString::fromLatin1(name));
    }

    // The row is the button's position in the group, not its id. With nothing checked,
    // checkedButton() is null, indexOf() does not find it and the result is -1, the value
    // StoredCase uses for "no row on".
    static int checkedRow(QButtonGroup* matrix) { return matrix->buttons().indexOf(matrix->checkedButton()); }

    RebuildSpyController* spy = nullptr;
    NibLoadResult sheetLoad;
};

} // namespace

TEST_F(PreferenceSheetTest, isLoadedOnceAndShownWindowModalOnTheMainWindow)
{
    launchWithSpy();
    // The sheet is loaded on demand: there is none until it is first shown.
    EXPECT_FALSE(controller->preferenceSheet());
    QDialog* sheet = showSheet();
    ASSERT_TRUE(sheet);
    // Every outlet filled and every control's action (the home-folder
    // buttons' too) found on the window controller.
    EXPECT_EQ(sheetLoad.nibName, QStringLiteral("VantoryPreferences"));
    // Compared with an empty list rather than tested for emptiness, so that a failure prints the
    // problems themselves.
    EXPECT_EQ(sheetLoad.problems, QStringList());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(controller->hiddenItemMatrix() && controller->largeFileMatrix() && controller->showNotificationCheck()
                && controller->notificationSoundCheck() && controller->diskGraphCheck() && controller->folderGraphCheck());

    controller->closePreferenceSheet();
    EXPECT_FALSE(sheet->isVisible());
    showSheet();
    EXPECT_EQ(controller->preferenceSheet(), sheet) << "the file is loaded once and the sheet reused";
    EXPECT_TRUE(sheet->isVisible());
    controller->closePreferenceSheet();
}

// In each case before and expected differ, so a control that does nothing cannot pass.
struct ActionCase {
    const char* name;
    const char* control;        // what is clicked
    const char* key;            // the preference it changes
    int32_t before;             // the preference's value before the click
    int32_t expected;           // ... and after it
    bool soundEnabledAfter;     // the sound check box's enabled state afterwards
    QStringList rebuilds;       // the refresh calls made
};

// How the control is worked: a click on its indicator, or the action a
// screen reader, voice control or switch access sends (Toggle for a check box
// or radio button, which calls toggle() and makes no click).
enum class Activation { Click, AccessibleAction };

// Holds the check as a member so that both tests below run the same steps on each case, differing
// just in how the control is worked.
class PreferenceActionTest : public PreferenceSheetTest, public ::testing::WithParamInterface<ActionCase> {
protected:
    void checkControl(Activation how);
};

TEST_P(PreferenceActionTest, setsTheDelegateWritesTheKeyAndRebuildsItsTables)
{
    checkControl(Activation::Click);
}

TEST_P(PreferenceActionTest, theAccessibleToggleDoesTheSameAsAClick)
{
    checkControl(Activation::AccessibleAction);
}

// Follows one case from the stored value to the next showing of the sheet. For HiddenItemsRow2: 0
// is stored, the window launches with 0, hiddenItemMatrix_2 is activated, then the delegate and
// the file must both hold 2 and the spy must hold one refreshTables, with 2 in both of its
// samples.
void PreferenceActionTest::checkControl(Activation how)
{
    const ActionCase& c = GetParam();
    // Stored before the launch, so that the delegate starts with it; the assertion on valueOf()
    // below confirms that it did.
    UserDefaults::standardUserDefaults().setInteger(c.before, QString::fromLatin1(c.key));
    UserDefaults::standardUserDefaults().synchronize();
    launchWithSpy();

    // Asks the delegate anew on each call. The key is captured by value because the spy keeps a
    // copy of this lambda, which outlives the local variables here.
    auto valueOf = [this, key = QString::fromLatin1(c.key)]() -> int32_t {
        if (key == QLatin1String("hiddenItemPreference"))
            return delegate->hiddenItemPreference();
        if (key == QLatin1String("largeFilePreference"))
            return delegate->largeFilePreference();
        if (key == QLatin1String("showNotificationPreference"))
            return delegate->showNotificationPreference();
        if (key == QLatin1String("notificationSoundPreference"))
            return delegate->notificationSoundPreference();
        if (key == QLatin1String("diskGraphColorPreference"))
            return delegate->diskGraphColorPreference();
        // Any key not named above ends up here, so an ActionCase for a further preference needs a
        // branch of its own.
        return delegate->folderGraphColorPreference();
    };
    ASSERT_EQ(valueOf(), c.before);
    // Set before the sheet is shown, so that a refresh caused by the showing itself would be
    // sampled as well.
    spy->watchedKey = c.key;
    spy->watchedValue = valueOf;
    ASSERT_TRUE(showSheet());

    auto* button = control<QAbstractButton>(c.control);
    ASSERT_TRUE(button) << c.control;
    // A disabled button ignores clicks, and the later checks would then fail without saying why.
    ASSERT_TRUE(button->isEnabled());
    if (how == Activation::Click) {
        // On the indicator: a check box takes clicks on its box and caption only.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    } else {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(accessible && accessible->actionInterface());
        const QStringList actions = accessible->actionInterface()->actionNames();
        // Checked first because doAction() reports nothing for an action the control does not
        // offer; the message lists those it does.
        ASSERT_TRUE(actions.contains(QAccessibleActionInterface::toggleAction())) << actions.join(QLatin1Char(',')).toStdString();
        // This emits no clicked(), so a preference tied to that signal alone would keep its old
        // value and fail the next check.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    }

    EXPECT_EQ(valueOf(), c.expected);
    EXPECT_EQ(storedDefault(c.key), storedInteger(c.expected)) << "written and synchronised";
    // The sound box follows the notification preference, not its own: after SoundOff it is
    // unchecked but still enabled, while NotificationsOff disables it.
    EXPECT_EQ(controller->notificationSoundCheck()->isEnabled(), c.soundEnabledAfter);
    // The list was not cleared after the launch, so it also shows that neither the launch nor the
    // first showing refreshed a table.
    EXPECT_EQ(spy->calls(), c.rebuilds);
    // Does nothing for the notification cases, which expect no rebuild.
    for (const auto& rebuild : spy->rebuilds) {
        EXPECT_EQ(rebuild.delegateValue, c.expected) << "set before the rebuild";
        EXPECT_EQ(rebuild.storedValue, storedInteger(c.expected)) << "written before the rebuild";
    }
    EXPECT_TRUE(controller->preferenceSheet()->isVisible()) << "a change does not close the sheet";
    controller->closePreferenceSheet();

    // The next showing sets the control from the new value, and sends nothing.
    spy->rebuilds.clear();
    // The sheet is reused, so the button found earlier is still the one on show.
    ASSERT_TRUE(showSheet());
    // A radio button stands for its own value; a check box for on or off.
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    // HiddenItemsRow0 expects 0 and its radio button must be on, as that row stands for 0;
    // NotificationsOff also expects 0, but there the check box must be off.
    EXPECT_EQ(button->isChecked(), radio || c.expected != 0);
    EXPECT_EQ(valueOf(), c.expected);
    EXPECT_EQ(spy->calls(), QStringList()) << "showing the sheet changes no preference";
    controller->closePreferenceSheet();
}

// The name field becomes part of the test's name, so it has to be unique in the list and made of
// characters GoogleTest accepts there. The Row0 cases cover the value 0 being stored as a choice
// like any other.
INSTANTIATE_TEST_SUITE_P(
    Controls, PreferenceActionTest,
    ::testing::Values(
        ActionCase{"HiddenItemsRow2", "hiddenItemMatrix_2", "hiddenItemPreference", 0, 2, true, {"refreshTables"}},
        ActionCase{"HiddenItemsRow0", "hiddenItemMatrix_0", "hiddenItemPreference", 4, 0, true, {"refreshTables"}},
        ActionCase{"LargeFilesRow0", "largeFileMatrix_0", "largeFilePreference", 4, 0, true, {"refreshTables"}},
        ActionCase{"LargeFilesRow3", "largeFileMatrix_3", "largeFilePreference", 4, 3, true, {"refreshTables"}},
        ActionCase{"NotificationsOff", "showNotificationCheck", "showNotificationPreference", 1, 0, false, {}},
        ActionCase{"NotificationsOn", "showNotificationCheck", "showNotificationPreference", 0, 1, true, {}},
        ActionCase{"SoundOff", "notificationSoundCheck", "notificationSoundPreference", 1, 0, true, {}},
        ActionCase{"DriveColoursOff", "diskGraphCheck", "diskGraphColorPreference", 1, 0, true, {"refreshTable"}},
        ActionCase{"DriveColoursOn", "diskGraphCheck", "diskGraphColorPreference", 0, 1, true, {"refreshTable"}},
        ActionCase{"FolderColoursOff", "folderGraphCheck", "folderGraphColorPreference", 1, 0, true,
                   {"refreshTables"}}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

TEST_F(PreferenceSheetTest, turningNotificationsOffAndOnTogglesTheSoundBoxAtOnce)
{
    launchWithSpy();
    ASSERT_TRUE(showSheet());
    QCheckBox* show = controller->showNotificationCheck();
    QCheckBox* sound = controller->notificationSoundCheck();
    // The test starts from notifications being on; the two clicks below bring it back to that
    // state.
    ASSERT_TRUE(show->isChecked() && sound->isEnabled());
    show->click();
    // Checked without waiting: the sound box must change during the click, not at the next
    // showing.
    EXPECT_FALSE(sound->isEnabled());
    controller->closePreferenceSheet();
    // Shown again with notifications off, the sound box stays off.
    showSheet();
    EXPECT_FALSE(sound->isEnabled());
    show->click();
    EXPECT_TRUE(sound->isEnabled());
    EXPECT_EQ(delegate->showNotificationPreference(), 1);
    controller->closePreferenceSheet();
}

// The stored numbers, and the row each matrix is expected to show for them.
struct StoredCase {
    const char* name;
    int32_t hidden, large;
    int hiddenRow, largeRow;   // -1: no row on
};

class StoredValueTest : public PreferenceSheetTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValueTest, theSheetTurnsOnTheStoredRowsAndKeepsValuesNoRowStandsFor)
{
    const StoredCase& c = GetParam();
    UserDefaults::standardUserDefaults().setInteger(c.hidden, QStringLiteral("hiddenItemPreference"));
    UserDefaults::standardUserDefaults().setInteger(c.large, QStringLiteral("largeFilePreference"));
    UserDefaults::standardUserDefaults().synchronize();
    launchWithSpy();
    // A second showing after another row was on shows the stored rows again.
    ASSERT_TRUE(showSheet());
    {
        // Turned on without its action, so nothing is stored.
        const QSignalBlocker quiet(controller->hiddenItemMatrix());
        // Row 1 is wrong for each of the cases (2, 7 and -1), so the next showing has to change
        // the matrix. For 7 and -1 it must even leave no row on, which an exclusive button group
        // does not allow by simply unchecking its button.
        controller->hiddenItemMatrix()->buttons()[1]->setChecked(true);
    }
    controller->closePreferenceSheet();
    ASSERT_TRUE(showSheet());

    EXPECT_EQ(checkedRow(controller->hiddenItemMatrix()), c.hiddenRow);
    EXPECT_EQ(checkedRow(controller->largeFileMatrix()), c.largeRow);
    controller->closePreferenceSheet();
    // A value without a row is kept as it is, neither clamped to the last row nor reset: 7 is
    // still 7 after two showings.
    EXPECT_EQ(delegate->hiddenItemPreference(), c.hidden);
    EXPECT_EQ(delegate->largeFilePreference(), c.large);
    EXPECT_EQ(storedDefault("hiddenItemPreference"), storedInteger(c.hidden)) << "showing the sheet writes nothing";
    EXPECT_TRUE(spy->calls().isEmpty());

    // Until the user picks a row; the matrix is a radio matrix again.
    showSheet();
    QTest::mouseClick(controller->largeFileMatrix()->buttons()[1], Qt::LeftButton);
    EXPECT_EQ(delegate->largeFilePreference(), 1);
    EXPECT_EQ(storedDefault("largeFilePreference"), storedInteger(1));
    // A second pick shows that the group is exclusive: row 1 must go off when row 2 comes on. Were
    // the group left non-exclusive after showing "no row", both would stay on.
    QTest::mouseClick(controller->largeFileMatrix()->buttons()[2], Qt::LeftButton);
    EXPECT_EQ(checkedRow(controller->largeFileMatrix()), 2);
    EXPECT_FALSE(controller->largeFileMatrix()->buttons()[1]->isChecked());
    controller->closePreferenceSheet();
}

// 7 lies above the rows and -1 below them. In the last case the hidden-item -1 appears twice with
// different meanings: first the stored value, then "no row on".
INSTANTIATE_TEST_SUITE_P(Values, StoredValueTest,
                         ::testing::Values(StoredCase{"TwoAndThree", 2, 3, 2, 3},
                                           StoredCase{"SevenAndSeven", 7, 7, -1, -1},
                                           StoredCase{"NegativeAndZero", -1, 0, -1, 0}),
                         [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    const char* focus;   // the control that has the focus
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool closes;
};

class SheetKeyTest : public PreferenceSheetTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SheetKeyTest, onlyReturnAndKeypadEnterCloseTheSheet)
{
    const KeyCase& c = GetParam();
    launchWithSpy();
    QDialog* sheet = showSheet();
    ASSERT_TRUE(sheet);
    auto* focus = control<QWidget>(c.focus);
    ASSERT_TRUE(focus) << c.focus;
    focus->setFocus(Qt::OtherFocusReason);
    // Focus may arrive only after the window has been activated, so it is waited for; a key sent
    // earlier would not test the control named in the case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focus->hasFocus(); }));
    // No other button answers for the sheet: the home-folder buttons and
    // the check boxes are not pressed by a closing key.
    int otherClicks = 0;
    // Check boxes are left out of this count because their states are compared below.
    for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>()) {
        if (button->objectName() != QLatin1String("closeButton") && !qobject_cast<QCheckBox*>(button)
            && !qobject_cast<QRadioButton*>(button))
            QObject::connect(button, &QAbstractButton::clicked, [&] { ++otherClicks; });
    }
    // The list is fetched once and used for both passes, so that states[i] belongs to checks[i].
    const QList<QCheckBox*> checks = sheet->findChildren<QCheckBox*>();
    std::vector<bool> states;
    for (QCheckBox* check : checks)
        states.push_back(check->isChecked());

    QTest::keyClick(focus, c.key, c.modifiers);

    EXPECT_EQ(!sheet->isVisible(), c.closes);
    EXPECT_EQ(otherClicks, 0);
    for (qsizetype i = 0; i < checks.size(); ++i)
        EXPECT_EQ(checks[i]->isChecked(), states[size_t(i)]) << checks[i]->objectName().toStdString();
    controller->closePreferenceSheet();
}

// The cases include keys Qt would treat differently by itself: a focused push button in a dialog
// normally takes Return as its own click, and a QDialog normally closes on Escape. Here Return
// must close the sheet without pressing the focused button, and Escape must leave it open.
INSTANTIATE_TEST_SUITE_P(
    Keys, SheetKeyTest,
    ::testing::Values(KeyCase{"Return", "closeButton", Qt::Key_Return, Qt::NoModifier, true},
                      KeyCase{"KeypadEnter", "closeButton", Qt::Key_Enter, Qt::KeypadModifier, true},
                      KeyCase{"ReturnOnChoose", "chooseHomeFolderButton", Qt::Key_Return, Qt::NoModifier, true},
                      KeyCase{"EnterOnForget", "forgetHomeFolderButton", Qt::Key_Enter, Qt::KeypadModifier, true},
                      KeyCase{"ReturnOnACheckBox", "diskGraphCheck", Qt::Key_Return, Qt::NoModifier, true},
                      KeyCase{"Escape", "closeButton", Qt::Key_Escape, Qt::NoModifier, false},
                      KeyCase{"EscapeOnACheckBox", "diskGraphCheck", Qt::Key_Escape, Qt::NoModifier, false},
                      KeyCase{"Letter", "folderGraphCheck", Qt::Key_A, Qt::NoModifier, false},
                      KeyCase{"F5", "closeButton", Qt::Key_F5, Qt::NoModifier, false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(PreferenceSheetTest, theSpaceBarStillTogglesTheFocusedCheckBox)
{
    launchWithSpy();
    QDialog* sheet = showSheet();
    ASSERT_TRUE(sheet);
    QCheckBox* check = controller->folderGraphCheck();
    ASSERT_TRUE(check->isChecked());
    check->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return check->hasFocus(); }));
    // keyClick() sends press and release; a check box toggles on the release.
    QTest::keyClick(check, Qt::Key_Space);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(delegate->folderGraphColorPreference(), 0);
    EXPECT_EQ(spy->calls(), QStringList{QStringLiteral("refreshTables")});
    EXPECT_TRUE(sheet->isVisible());
    controller->closePreferenceSheet();
}

TEST_F(PreferenceSheetTest, keysDoNothingWhileTheSheetIsHidden)
{
    launchWithSpy();
    // Handed straight to the controller, without focus or a visible window being involved. It is
    // the same key that closes the sheet while it is showing, and false means the controller did
    // not take it.
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_FALSE(controller->keyDown(&returnKey)) << "before the sheet was ever loaded";
    ASSERT_TRUE(showSheet());
    controller->closePreferenceSheet();
    EXPECT_FALSE(controller->keyDown(&returnKey));
    EXPECT_FALSE(controller->preferenceSheet()->isVisible());
}

TEST_F(PreferenceSheetTest, onTheOldestSystemBothNotificationBoxesAreOffWheneverTheSheetShows)
{
    // Must be set before the launch to have its effect on run10p7Mode(), and is removed right
    // after it so that later tests in this process do not inherit it.
    setenv("VANTORY_SYSTEM_VERSION", "10.7", 1);
    launchWithSpy();
    unsetenv("VANTORY_SYSTEM_VERSION");
    ASSERT_TRUE(delegate->run10p7Mode());
    // The first round loads the sheet and the second reuses it, so the boxes must be off on both
    // paths. The disk graph box shows that the rest of the sheet stays usable.
    for (int showing = 0; showing < 2; ++showing) {
        ASSERT_TRUE(showSheet());
        EXPECT_FALSE(controller->showNotificationCheck()->isEnabled()) << "showing " << showing;
        EXPECT_FALSE(controller->notificationSoundCheck()->isEnabled()) << "showing " << showing;
        EXPECT_TRUE(controller->diskGraphCheck()->isEnabled());
        controller->closePreferenceSheet();
    }
}

TEST_F(PreferenceSheetTest, onNewerSystemsTheNotificationBoxesStartEnabled)
{
    launchWithSpy();
    // Guards the premise: with the old-system mode on, the checks below would fail for another
    // reason.
    ASSERT_FALSE(delegate->run10p7Mode());
    ASSERT_TRUE(showSheet());
    EXPECT_TRUE(controller->showNotificationCheck()->isEnabled());
    EXPECT_TRUE(controller->notificationSoundCheck()->isEnabled());
    controller->closePreferenceSheet();
}

// "Larger than 500 MB" names 500,000,000 bytes: the units are the decimal
// ones of the size texts, and each row names the limit its index stands for.
TEST_F(PreferenceSheetTest, rowCaptionsNameTheLimitsInDecimalUnits)
{
    launchWithSpy();
    ASSERT_TRUE(showSheet());
    const QRegularExpression caption(QStringLiteral("^larger than (\\d+) (byte|bytes|KB|MB|GB|TB)$"),
                                     QRegularExpression::CaseInsensitiveOption);
    // Turns a caption into bytes: "larger than 10 KB" gives 10 * 1000 = 10000. A caption in any
    // other form gives 0, and the comparison below then prints its text.
    auto bytes = [&](const QString& text) -> uint64_t {
        const QRegularExpressionMatch m = caption.match(text);
        if (!m.hasMatch())
            return 0;
        // The pattern ignores case, so the unit is brought to upper case before it is compared.
        // BYTE and BYTES match no branch and keep the scale of 1.
        const QString unit = m.captured(2).toUpper();
        // 64 bits wide because the TB scale, 10 to the power of 12, does not fit in 32; its
        // product starts with an unsigned long long factor for the same reason, while the GB
        // product still fits in an int.
        uint64_t scale = 1;
        if (unit == QLatin1String("KB"))
            scale = 1000;
        else if (unit == QLatin1String("MB"))
            scale = 1000 * 1000;
        else if (unit == QLatin1String("GB"))
            scale = 1000 * 1000 * 1000;
        else if (unit == QLatin1String("TB"))
            scale = 1000ull * 1000 * 1000 * 1000;
        return m.captured(1).toULongLong() * scale;
    };
    // Row 0 is not covered here. The same number picks the button and the threshold, so the
    // buttons must stand in the matrix in the order of the preference values.
    for (int row = 1; row < 5; ++row) {
        const QString hidden = controller->hiddenItemMatrix()->buttons()[row]->text();
        const QString large = controller->largeFileMatrix()->buttons()[row]->text();
        EXPECT_EQ(bytes(hidden), TALVENViewController::hiddenItemThreshold(row)) << hidden.toStdString();
        EXPECT_EQ(bytes(large), TALVENViewController::largeFileThreshold(row)) << large.toStdString();
    }
    controller->closePreferenceSheet();
}

#include "TALVENPreferenceSheetTest.moc"
