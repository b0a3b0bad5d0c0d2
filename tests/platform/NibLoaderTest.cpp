// Loading interface files by name: registry, outlets, actions, awakeFromNib,
// the table-cell loader and files that cannot be used.
#include "platform/NibLoader.h"
#include "platform/NibOwner.h"

#include <QAccessible>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A class that Qt itself does not know, so a file can only yield one through the registration in
// SetUp. Q_OBJECT gives it a class name of its own at run time; without that it would look like a
// plain QLabel.
class NibTestBadge : public QLabel {
    Q_OBJECT
public:
    explicit NibTestBadge(QWidget* parent = nullptr) : QLabel(parent) {}
};

// A cell that is both the loaded widget and the holder of an outlet. Unlike NibTestOwner it has no
// "outlets:" entry, yet its textField is expected to be filled from the file it was made by.
class NibTestCellView : public QWidget, public NibOwner {
    Q_OBJECT
    Q_PROPERTY(QLabel* textField MEMBER textField_)
public:
    explicit NibTestCellView(QWidget* parent = nullptr) : QWidget(parent) {}
    // "(none)" tells a wake with the outlet unset from no wake at all, which leaves the string
    // empty.
    void awakeFromNib() override { textAtAwake_ = textField_ ? textField_->text() : QStringLiteral("(none)"); }

    QLabel* textField_ = nullptr;
    QString textAtAwake_;
};

// An owner with outlets in the panel file only; the cell file it also owns
// has a "totalLabel" of its own that must not land in this owner.
class NibTestOwner : public QObject, public NibOwner {
    Q_OBJECT
    Q_CLASSINFO("outlets:NibTestPanel", "view totalLabel badge hiddenItemMatrix soundCheck")
    Q_CLASSINFO("outlets:NibTestBroken", "totalLabel absentLabel")
    Q_PROPERTY(QWidget* view MEMBER view_)
    Q_PROPERTY(QLabel* totalLabel MEMBER totalLabel_)
    Q_PROPERTY(NibTestBadge* badge MEMBER badge_)
    Q_PROPERTY(QButtonGroup* hiddenItemMatrix MEMBER hiddenItemMatrix_)
    Q_PROPERTY(QCheckBox* soundCheck MEMBER soundCheck_)
    Q_PROPERTY(QLabel* absentLabel MEMBER absentLabel_)
public:
    void awakeFromNib() override
    {
        // The count grows with each wake, but the flag below is overwritten, so it speaks for the
        // latest load only.
        ++awakeCount_;
        outletsSetAtAwake_ = totalLabel_ && view_;
    }

    // The outlets are plain pointers written through the properties above and own nothing. The
    // widgets belong to whoever holds the loaded view, so these dangle once that view is deleted.
    QWidget* view_ = nullptr;
    QLabel* totalLabel_ = nullptr;
    NibTestBadge* badge_ = nullptr;
    QButtonGroup* hiddenItemMatrix_ = nullptr;
    QCheckBox* soundCheck_ = nullptr;
    // Listed for NibTestBroken only, so it stays null without a complaint when the panel is
    // loaded.
    QLabel* absentLabel_ = nullptr;

    int awakeCount_ = 0;
    bool outletsSetAtAwake_ = false;
    int scanClicks_ = 0;
    int refreshes_ = 0;
    QObject* soundSender_ = nullptr;
    QObject* soundSenderFromQt_ = nullptr;
    // -1 means that no choice has arrived yet, which no checked row can be mistaken for.
    int hiddenRow_ = -1;

public slots:
    void scanClicked() { ++scanClicks_; }
    void refreshPressed() { ++refreshes_; }
    void soundChecked(QObject* sender)
    {
        // The sender is recorded both as the argument passed and as Qt sees it. QObject::sender()
        // only means something while the slot runs, and it needs the qualifier because the
        // parameter hides the function's name.
        soundSender_ = sender;
        soundSenderFromQt_ = QObject::sender();
    }
    void hiddenItemChanged(QButtonGroup* matrix)
    {
        // This is the position in the group's list, not the button's id: of three buttons the
        // first gives 0 and the last 2. With none checked the lookup gives -1.
        hiddenRow_ = matrix->buttons().indexOf(matrix->checkedButton());
    }
};

// Made by the loader as an object of the main file, and itself the owner of a second load. Its
// outlet list names NibTestMain only, so loading the cell leaves titleLabel and window alone.
class NibTestController : public QObject, public NibOwner {
    Q_OBJECT
    Q_CLASSINFO("outlets:NibTestMain", "titleLabel window")
    Q_PROPERTY(QLabel* titleLabel MEMBER titleLabel_)
    Q_PROPERTY(QMainWindow* window MEMBER window_)
public:
    explicit NibTestController(QObject* parent = nullptr) : QObject(parent) {}
    void awakeFromNib() override
    {
        // Loads a file of its own from inside awakeFromNib, as the window
        // controller does with its sections; that load wakes it again.
        ++awakeCount_;
        if (!firstRunFlag_)
            return;
        // Cleared before the load, not after it: the load wakes this object again before it
        // returns. The count goes to 1, the nested wake makes it 2 and stops at the test above;
        // with the flag still set each wake would start another load.
        firstRunFlag_ = false;
        // The cell comes back without a parent, so this pointer is what deletes it.
        cell_.reset(tableCellViewWithNibNamed<NibTestCellView>(QStringLiteral("NibTestCell"), this));
    }

    QLabel* titleLabel_ = nullptr;
    QMainWindow* window_ = nullptr;
    std::unique_ptr<NibTestCellView> cell_;
    bool firstRunFlag_ = true;
    int awakeCount_ = 0;
    int scans_ = 0;

public slots:
    void scanClicked() { ++scans_; }
};

// Its only outlet points to another object of the same file, not to a widget. The copy taken on
// waking shows whether that link was already in place by then.
class NibTestDelegate : public QObject, public NibOwner {
    Q_OBJECT
    Q_PROPERTY(NibTestController* windowController MEMBER windowController_)
public:
    // Takes no parent, unlike NibTestController, so the registry has to handle both forms. The
    // main file's test checks that the delegate still ends up as a child of the window.
    NibTestDelegate() = default;
    void awakeFromNib() override { controllerAtAwake_ = windowController_; }

    NibTestController* windowController_ = nullptr;
    NibTestController* controllerAtAwake_ = nullptr;
};

// Loads a file it owns from every awakeFromNib, with no first-run flag.
class NibTestRunawayOwner : public QObject, public NibOwner {
    Q_OBJECT
public:
    void awakeFromNib() override
    {
        // Counted before the nested load, so every level of the recursion is included.
        ++awakeCount_;
        // Each nested cell is deleted at once, and a refused load gives null, which delete
        // accepts.
        delete tableCellViewWithNibNamed<NibTestCellView>(QStringLiteral("NibTestCell"), this);
        // Looked at right after the nested call, because the result left standing at the end is
        // that of the outermost load.
        if (NibLoader::lastLoadResult().problems.join(QLatin1Char(' ')).contains(QLatin1String("nest")))
            sawRefusal_ = true;
    }

    int awakeCount_ = 0;
    bool sawRefusal_ = false;
};

// Registers the test's classes and fixture folder ahead of each test, then offers a loader for the
// common case of one top-level widget.
class NibLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration has to come before any load that uses the class, and it is repeated for
        // each test. The name given is the one looked up when a file mentions the class. Widgets
        // and plain objects are registered through separate calls.
        NibLoader::registerWidgetClass<NibTestBadge>(QStringLiteral("NibTestBadge"));
        NibLoader::registerWidgetClass<NibTestCellView>(QStringLiteral("NibTestCellView"));
        NibLoader::registerObjectClass<NibTestController>(QStringLiteral("NibTestController"));
        NibLoader::registerObjectClass<NibTestDelegate>(QStringLiteral("NibTestDelegate"));
        NibLoader::addBundleFolder(QStringLiteral(VANTORY_SOURCE_DIR "/tests/platform/fixtures"));
    }

    // Loads a file and takes ownership of its top-level widget.
    std::unique_ptr<QWidget> load(const QString& name, QObject* owner)
    {
        // This call hands back the objects only; what went wrong is read from lastLoadResult
        // afterwards.
        const QList<QObject*> objects = NibLoader::loadNibNamed(name, owner);
        if (objects.isEmpty())
            return nullptr;
        // Only the first object is taken over, so this suits files with a single top-level widget.
        // If that object were no widget the cast would give null, just as a failed load does.
        return std::unique_ptr<QWidget>(qobject_cast<QWidget*>(objects.first()));
    }
};

TEST_F(NibLoaderTest, FillsOutletsWithTheFilesObjectsAndReportsNothing)
{
    NibTestOwner owner;
    std::unique_ptr<QWidget> view = load(QStringLiteral("NibTestPanel"), &owner);
    ASSERT_TRUE(view);

    const NibLoadResult& result = NibLoader::lastLoadResult();
    EXPECT_TRUE(result.ok()) << result.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(owner.view_, view.get());
    ASSERT_TRUE(owner.totalLabel_);
    EXPECT_EQ(owner.totalLabel_->text(), QStringLiteral("0 KB"));
    // window() climbs to the top of the parent chain, which shows that the label sits in this very
    // view.
    EXPECT_EQ(owner.totalLabel_->window(), view.get());
    ASSERT_TRUE(owner.badge_);
    EXPECT_EQ(owner.badge_->text(), QStringLiteral("badge"));
    ASSERT_TRUE(owner.hiddenItemMatrix_);
    // A button group is not a widget, so this also shows that outlets reach the other objects of a
    // file.
    EXPECT_EQ(owner.hiddenItemMatrix_->buttons().size(), 3);
    EXPECT_EQ(owner.absentLabel_, nullptr);
}

TEST_F(NibLoaderTest, ReportsMissingAndMistypedOutletsAndActionsWithFileAndName)
{
    NibTestOwner owner;
    const NibLoadResult result = NibLoader::loadNib(QStringLiteral("NibTestBroken"), &owner);
    ASSERT_TRUE(result.loaded());
    // Takes ownership of the loaded tree. The assertion above comes first because first() must not
    // be called on an empty list.
    std::unique_ptr<QObject> view(result.topLevelObjects.first());
    EXPECT_FALSE(result.ok());

    const QString problems = result.problems.join(QLatin1Char('\n'));
    struct Expected {
        const char* what;
        const char* text;
    };
    // Each text gives the file, the name concerned and the classes involved. An action written as
    // a bare slot name is looked up in the owner; in 'nobody.scanClicked' the part before the dot
    // names an object of the file instead.
    const Expected expected[] = {
        {"missing outlet", "NibTestBroken.ui: missing outlet 'absentLabel' of NibTestOwner"},
        {"mistyped outlet", "NibTestBroken.ui: outlet 'totalLabel' of NibTestOwner wants a QLabel but the file's 'totalLabel' is a QPushButton"},
        {"missing slot", "NibTestBroken.ui: action 'noSuchSlot' of QPushButton 'deadButton': NibTestOwner has no slot noSuchSlot()"},
        {"missing target", "NibTestBroken.ui: action 'nobody.scanClicked' of QPushButton 'strayButton': the file has no object 'nobody'"},
        {"unknown class", "NibTestBroken.ui: class 'NibTestUnregistered' is neither registered nor one of Qt's"},
    };
    for (const Expected& e : expected)
        EXPECT_TRUE(problems.contains(QString::fromLatin1(e.text))) << e.what << " not in:\n" << problems.toStdString();
    // With all five texts found above, an equal count means there is no further, unexpected
    // message.
    EXPECT_EQ(result.problems.size(), std::size(expected)) << problems.toStdString();

    EXPECT_EQ(owner.totalLabel_, nullptr) << "a mistyped outlet stays unset";
    // The file still loads and the owner still hears of it.
    EXPECT_EQ(owner.awakeCount_, 1);
    // The returned result and the one kept by the loader must agree, since callers of loadNibNamed
    // see only the latter.
    EXPECT_EQ(NibLoader::lastLoadResult().problems, result.problems);
}

TEST_F(NibLoaderTest, ConnectsActionsToTheOwnersSlots)
{
    NibTestOwner owner;
    std::unique_ptr<QWidget> view = load(QStringLiteral("NibTestPanel"), &owner);
    ASSERT_TRUE(view);
    // The view is shown and exposed first so that the layout has given the buttons their real
    // sizes, which the click positions depend on.
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Check boxes and radio buttons answer clicks on their indicator and
    // text only, not on the empty rest of a wide row.
    const auto clickIndicator = [](QAbstractButton* button) {
        // A failed assertion leaves the lambda only, not the test around it.
        ASSERT_TRUE(button);
        // Six pixels in from the left and halfway down lands on the indicator: a button 20 high is
        // clicked at (6, 10).
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    };

    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("scanButton")), Qt::LeftButton);
    EXPECT_EQ(owner.scanClicks_, 1);

    // An action can be triggered directly, without finding the menu or tool bar that shows it.
    view->findChild<QAction*>(QStringLiteral("refreshAction"))->trigger();
    EXPECT_EQ(owner.refreshes_, 1);

    auto* check = view->findChild<QCheckBox*>(QStringLiteral("soundCheck"));
    clickIndicator(check);
    EXPECT_TRUE(check->isChecked());
    // Both records must be the check box: the first shows that it was passed as the argument, the
    // second that the signal came straight from it.
    EXPECT_EQ(owner.soundSender_, check);
    EXPECT_EQ(owner.soundSenderFromQt_, check);

    // The last button is clicked before the first, so the row goes from -1 to 2 and then to 0. A
    // slot called before the group had changed would report the earlier choice.
    clickIndicator(view->findChild<QRadioButton*>(QStringLiteral("hiddenAll")));
    EXPECT_EQ(owner.hiddenRow_, 2);
    clickIndicator(view->findChild<QRadioButton*>(QStringLiteral("hiddenNone")));
    EXPECT_EQ(owner.hiddenRow_, 0);
}

TEST_F(NibLoaderTest, SendsAwakeFromNibAfterEveryLoadWithOutletsInPlace)
{
    NibTestOwner owner;
    std::unique_ptr<QWidget> first = load(QStringLiteral("NibTestPanel"), &owner);
    ASSERT_TRUE(first);
    EXPECT_EQ(owner.awakeCount_, 1);
    EXPECT_TRUE(owner.outletsSetAtAwake_);

    // The first view is kept alive during the second load, so the two cannot share an address and
    // the comparison below proves that the outlet was replaced.
    std::unique_ptr<QWidget> second = load(QStringLiteral("NibTestPanel"), &owner);
    ASSERT_TRUE(second);
    EXPECT_EQ(owner.awakeCount_, 2);
    EXPECT_EQ(owner.view_, second.get());

    // A load that makes nothing wakes nobody.
    EXPECT_FALSE(load(QStringLiteral("NibTestMissing"), &owner));
    EXPECT_EQ(owner.awakeCount_, 2);
}

TEST_F(NibLoaderTest, MainFileMakesPlainObjectsAndWiresThemTogether)
{
    // No owner is given, so the outlets and actions can only be served by objects the file itself
    // makes.
    const NibLoadResult result = NibLoader::loadNib(QStringLiteral("NibTestMain"), nullptr);
    // The size is asserted first because the objects are then read by position: window, delegate,
    // controller.
    ASSERT_EQ(result.topLevelObjects.size(), 3);
    // Holding the window is enough for the delegate too, which is its child and is deleted with
    // it.
    std::unique_ptr<QMainWindow> window(qobject_cast<QMainWindow*>(result.topLevelObjects[0]));
    ASSERT_TRUE(window);
    auto* delegate = qobject_cast<NibTestDelegate*>(result.topLevelObjects[1]);
    auto* controller = qobject_cast<NibTestController*>(result.topLevelObjects[2]);
    ASSERT_TRUE(delegate);
    ASSERT_TRUE(controller);
    EXPECT_TRUE(result.ok()) << result.problems.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(delegate->objectName(), QStringLiteral("delegate"));
    EXPECT_EQ(delegate->parent(), window.get());
    EXPECT_EQ(delegate->windowController_, controller);
    // The delegate stands before the controller in the list, so this holds only if the outlets are
    // filled before the delegate is woken.
    EXPECT_EQ(delegate->controllerAtAwake_, controller);
    EXPECT_EQ(controller->window_, window.get());
    ASSERT_TRUE(controller->titleLabel_);
    EXPECT_EQ(controller->titleLabel_->text(), QStringLiteral("Vantory"));

    // The controller loaded a cell file from its awakeFromNib; that nested
    // load woke it a second time but did not replace the outer result.
    EXPECT_EQ(controller->awakeCount_, 2);
    ASSERT_TRUE(controller->cell_);
    EXPECT_EQ(NibLoader::lastLoadResult().nibName, QStringLiteral("NibTestMain"));

    // With a null owner, the action has to find its target among the file's own objects.
    window->findChild<QAction*>(QStringLiteral("scanAction"))->trigger();
    EXPECT_EQ(controller->scans_, 1);
}

TEST_F(NibLoaderTest, RunawayLoadsFromAwakeFromNibAreCutOffAndReported)
{
    NibTestRunawayOwner owner;
    std::unique_ptr<NibTestCellView> cell(
        tableCellViewWithNibNamed<NibTestCellView>(QStringLiteral("NibTestCell"), &owner));
    EXPECT_TRUE(cell) << "the outer load still succeeds";
    EXPECT_TRUE(owner.sawRefusal_);
    // More than one wake shows that nesting as such is allowed. The upper bound leaves the loader
    // free to choose its limit, as long as the recursion ends by 64.
    EXPECT_GT(owner.awakeCount_, 1);
    EXPECT_LE(owner.awakeCount_, 64);
}

TEST_F(NibLoaderTest, TableCellLoaderAnswersTheFirstObjectOfTheClass)
{
    NibTestOwner owner;
    std::unique_ptr<NibTestCellView> cell(
        tableCellViewWithNibNamed<NibTestCellView>(QStringLiteral("NibTestCell"), &owner));
    ASSERT_TRUE(cell);
    // Without a parent nothing else would delete the cell, so it is right for the unique_ptr to
    // own it.
    EXPECT_EQ(cell->parent(), nullptr);
    ASSERT_TRUE(cell->textField_);
    EXPECT_EQ(cell->textField_->text(), QStringLiteral("Documents"));
    // The same text at the time of waking shows that the cell's outlet was filled first.
    EXPECT_EQ(cell->textAtAwake_, QStringLiteral("Documents"));
    EXPECT_TRUE(NibLoader::lastLoadResult().ok())
        << NibLoader::lastLoadResult().problems.join(QLatin1Char('\n')).toStdString();

    // The owner does not list this file: its own outlets stay as they were
    // even though the cell has a "totalLabel" too.
    EXPECT_EQ(owner.totalLabel_, nullptr);
    // The owner is woken even though it has no outlets in this file.
    EXPECT_EQ(owner.awakeCount_, 1);
}

TEST_F(NibLoaderTest, FilesThatCannotServeYieldNothing)
{
    NibTestOwner owner;
    struct Case {
        const char* name;
        QString nib;
    };
    // The last name would lead to an existing file if it were simply joined to the fixture folder,
    // so it fails only because a path is refused as a name.
    const Case cases[] = {
        {"no such file", QStringLiteral("NibTestMissing")},
        {"malformed file", QStringLiteral("NibTestMalformed")},
        {"a path is not a name", QStringLiteral("../fixtures/NibTestPanel")},
    };
    for (const Case& c : cases) {
        // Each name is tried through both entry points: loadNib says why it failed, while the cell
        // loader answers null.
        const NibLoadResult result = NibLoader::loadNib(c.nib, &owner);
        EXPECT_TRUE(result.topLevelObjects.isEmpty()) << c.name;
        EXPECT_FALSE(result.problems.isEmpty()) << c.name;
        EXPECT_EQ(tableCellViewWithNibNamed<NibTestCellView>(c.nib, &owner), nullptr) << c.name;
    }
    // Six failed loads, two for each name, must not have woken the owner.
    EXPECT_EQ(owner.awakeCount_, 0);

    // A file that loads but holds nothing of the asked class.
    EXPECT_EQ(tableCellViewWithNibNamed<QLineEdit>(QStringLiteral("NibTestCell"), &owner), nullptr);
    EXPECT_EQ(tableCellViewWithNibNamed<NibTestCellView>(QStringLiteral("NibTestPanel"), &owner), nullptr);
}

TEST_F(NibLoaderTest, LoadedWidgetsKeepTheirAccessibleNames)
{
    NibTestOwner owner;
    std::unique_ptr<QWidget> view = load(QStringLiteral("NibTestPanel"), &owner);
    ASSERT_TRUE(view);
    struct Case {
        const char* object;
        QString name;
    };
    const Case cases[] = {
        {"view", QStringLiteral("Test panel")},
        {"soundCheck", QStringLiteral("Notification sound")},
        {"scanButton", QStringLiteral("Scan")},
    };
    for (const Case& c : cases) {
        // findChild searches below a widget and never returns the widget itself, so the root is
        // picked by hand. The string_view makes the comparison one of characters, not of pointers.
        auto* widget = c.object == std::string_view("view") ? view.get()
                                                            : view->findChild<QWidget*>(QString::fromLatin1(c.object));
        ASSERT_TRUE(widget) << c.object;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_TRUE(accessible) << c.object;
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name) << c.object;
    }
}

// A label shows names and paths; markup in them is text. A file that
// wants rich text says so with the label's textFormat.
TEST_F(NibLoaderTest, LabelsFromAFileShowPlainText)
{
    NibTestOwner owner;
    std::unique_ptr<NibTestCellView> cell(
        tableCellViewWithNibNamed<NibTestCellView>(QStringLiteral("NibTestCell"), &owner));
    ASSERT_TRUE(cell);
    const QList<QLabel*> labels = cell->findChildren<QLabel*>();
    // Without this a cell with no labels would pass, as the loop would check nothing.
    ASSERT_FALSE(labels.isEmpty());
    for (QLabel* label : labels) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        // Checks the effect as well as the setting: read as rich text, the tag would ask for an
        // image 20000 wide and push the size hint past 2000, while as plain text it is only a few
        // dozen characters.
        label->setText(QStringLiteral("<img width=20000 height=20000 src=x>"));
        EXPECT_LT(label->sizeHint().width(), 2000) << label->objectName().toStdString();
    }
}

} // namespace

#include "NibLoaderTest.moc"
