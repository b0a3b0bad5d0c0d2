// Open panels as sheets: choosing folders or files, OK and Cancel, the
// chosen URL and the panel's settings, without blocking the caller; which
// chooser is used, and paths of the document portal.
#include "platform/OpenPanel.h"

#include "platform/Alert.h"
#include "platform/UserDefaults.h"
#include "tests/support/qt/FakeDocumentPortal.h"
#include "tests/support/qt/PrivateSessionBus.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QMessageBox>
#include <QThread>

#include <QFileDialog>
#include <QPointer>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Gives each test a temporary folder holding one folder and one file, so that a chooser has
// something of either kind to take or refuse, and an exposed window to carry the sheet. The static
// helpers of OpenPanel look a sheet up through that window, so a test finishes one sheet before it
// begins another.
class OpenPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_.makeFolder("Projects");
        folder_.writeFile("notes.txt", 10);
        window_.resize(500, 400);
        window_.show();
        // A fatal failure in SetUp keeps the test body from running, so no sheet is begun on a
        // window that did not appear.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    QString path(const char* relative) const { return QString::fromStdString(folder_.file(relative)); }

    // Declared before the window, so that the window and any sheet still parented to it are
    // destroyed while this object is alive.
    vantory::test::TemporaryFolder folder_;
    QWidget window_;
};

TEST_F(OpenPanelTest, FolderChosenWithOkIsAnsweredAfterTheCallReturns)
{
    OpenPanel panel;
    panel.setDirectoryURL(QUrl::fromLocalFile(QString::fromStdString(folder_.path())));
    panel.setCanChooseDirectories(true);
    panel.setCanChooseFiles(false);
    panel.setPrompt(QStringLiteral("Scan"));

    // Empty means "not answered yet", which a plain bool could not tell from Cancel. Testing
    // `answer` asks whether the completion has run; `*answer` is what it was told.
    std::optional<bool> answer;
    QUrl urlInCompletion;
    // The completion holds a copy of the panel made before anything was chosen, yet the chosen URL
    // is expected from that copy as well as from the original. Copies of an OpenPanel therefore
    // have to share their result.
    panel.beginSheetModalForWindow(&window_, [&answer, &urlInCompletion, panel](bool ok) {
        answer = ok;
        urlInCompletion = panel.URL();
    });
    EXPECT_FALSE(answer) << "the call must return before the answer";

    // The QPointer turns null when the dialog is destroyed, which lets the last check of this test
    // wait for its release without touching a dead object.
    QPointer<QFileDialog> dialog = OpenPanel::visiblePanel(&window_);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), &window_);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Scan"));
    // Both sides are made canonical, because a symbolic link in the path of the temporary folder
    // would make two spellings of one folder compare unequal.
    EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(),
              QFileInfo(QString::fromStdString(folder_.path())).canonicalFilePath());

    // The answer is checked straight after this call with no event loop in between, so the
    // completion has to run before the call returns.
    ASSERT_TRUE(OpenPanel::chooseInVisiblePanel(&window_, path("Projects")));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(*answer);
    EXPECT_EQ(urlInCompletion, QUrl::fromLocalFile(path("Projects")));
    EXPECT_EQ(panel.URL(), QUrl::fromLocalFile(path("Projects")));
    EXPECT_EQ(panel.URLs().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return dialog.isNull(); })) << "the panel is not released";
}

TEST_F(OpenPanelTest, CancelAnswersFalseAndLeavesNoUrl)
{
    OpenPanel panel;
    panel.setCanChooseDirectories(true);
    panel.setCanChooseFiles(false);

    // A first run chooses something, so the cancelled second run must clear it.
    panel.beginSheetModalForWindow(&window_, [](bool) {});
    ASSERT_TRUE(OpenPanel::chooseInVisiblePanel(&window_, path("Projects")));
    ASSERT_FALSE(panel.URL().isEmpty());

    std::optional<bool> answer;
    panel.beginSheetModalForWindow(&window_, [&answer](bool ok) { answer = ok; });
    EXPECT_FALSE(answer);
    ASSERT_TRUE(OpenPanel::cancelVisiblePanel(&window_));
    // Cancel has to run the completion and pass it false. Checking the value alone is not possible
    // on an empty optional, and checking only for "not true" would also pass if nobody had
    // answered.
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_TRUE(panel.URL().isEmpty());
    EXPECT_TRUE(panel.URLs().isEmpty());
}

TEST_F(OpenPanelTest, PanelTakesOnlyWhatItMayChoose)
{
    struct Case {
        const char* name;
        bool directories;
        bool files;
        const char* chosen;
        bool accepted;
    };
    // In the second case notes.txt is offered to a panel for folders: chooseInVisiblePanel gives
    // false, `answer` stays empty, and the Cancel below then makes it false. The first and third
    // cases end with true and the chosen URL at once.
    const Case cases[] = {
        {"folder panel takes a folder", true, false, "Projects", true},
        {"folder panel refuses a file", true, false, "notes.txt", false},
        {"file panel takes a file", false, true, "notes.txt", true},
        {"file panel opens a folder instead of taking it", false, true, "Projects", false},
    };
    for (const Case& c : cases) {
        OpenPanel panel;
        panel.setDirectoryURL(QString::fromStdString(folder_.path()));
        panel.setCanChooseDirectories(c.directories);
        panel.setCanChooseFiles(c.files);
        std::optional<bool> answer;
        panel.beginSheetModalForWindow(&window_, [&answer](bool ok) { answer = ok; });

        EXPECT_EQ(OpenPanel::chooseInVisiblePanel(&window_, path(c.chosen)), c.accepted) << c.name;
        if (c.accepted) {
            ASSERT_TRUE(answer) << c.name;
            EXPECT_TRUE(*answer) << c.name;
            EXPECT_EQ(panel.URL(), QUrl::fromLocalFile(path(c.chosen))) << c.name;
        } else {
            EXPECT_FALSE(answer) << c.name << ": a refused choice must not end the panel";
            // The refused sheet is still up. Cancelling it shows that it can still be answered and
            // frees the window for the next case.
            ASSERT_TRUE(OpenPanel::cancelVisiblePanel(&window_)) << c.name;
            ASSERT_TRUE(answer) << c.name;
            EXPECT_FALSE(*answer) << c.name;
        }
    }
}

TEST_F(OpenPanelTest, FileModesFollowTheSettings)
{
    struct Case {
        const char* name;
        bool directories;
        bool files;
        bool multiple;
        QFileDialog::FileMode mode;
    };
    // Directory mode serves both cases that allow folders; what separates them is ShowDirsOnly,
    // computed below as directories && !files. For "folders or files" that is true && !true, so
    // false, and files stay visible in the list.
    const Case cases[] = {
        {"one file", false, true, false, QFileDialog::ExistingFile},
        {"several files", false, true, true, QFileDialog::ExistingFiles},
        {"folders", true, false, false, QFileDialog::Directory},
        {"folders or files", true, true, false, QFileDialog::Directory},
    };
    for (const Case& c : cases) {
        OpenPanel panel;
        panel.setCanChooseDirectories(c.directories);
        panel.setCanChooseFiles(c.files);
        panel.setAllowsMultipleSelection(c.multiple);
        panel.beginSheetModalForWindow(&window_, [](bool) {});
        QFileDialog* dialog = OpenPanel::visiblePanel(&window_);
        ASSERT_TRUE(dialog) << c.name;
        EXPECT_EQ(dialog->fileMode(), c.mode) << c.name;
        EXPECT_EQ(dialog->testOption(QFileDialog::ShowDirsOnly), c.directories && !c.files) << c.name;
        ASSERT_TRUE(OpenPanel::cancelVisiblePanel(&window_)) << c.name;
    }
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
public:
    // The old state is read in the initialiser list, before the body changes the variable; reading
    // it any later would save the new value.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
        , old_(qgetenv(name))
    {
        // Null and empty differ here: a null array unsets the variable, while an empty one sets it
        // to an empty value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        // had_ is kept apart from old_ so that a variable that was set but empty is put back as
        // such, and one that was not set is removed again.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept and it is used again in the destructor, so the name must outlive
    // this object. String literals, as used below, do.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// The desktop's chooser is the normal answer. The environment value "1", the setting true, or a
// platform that is offscreen or minimal each lead to Qt's own; "0" on wayland still gives the
// desktop's.
TEST(OpenPanelChooser, DesktopsChooserUnlessQtsOwnIsAskedFor)
{
    struct Case {
        const char* name;
        const char* platform;
        QByteArray environment; // VANTORY_QT_FILE_DIALOG; null: unset
        QVariant setting;       // useQtFileDialog; invalid: unset
        bool desktops;
    };
    const Case cases[] = {
        {"a desktop session", "xcb", QByteArray(), QVariant(), true},
        {"wayland", "wayland", QByteArray(), QVariant(), true},
        {"the environment asks for Qt's", "xcb", "1", QVariant(), false},
        {"the environment's other values change nothing", "wayland", "0", QVariant(), true},
        {"the setting asks for Qt's", "xcb", QByteArray(), QVariant(true), false},
        {"the setting set to false", "xcb", QByteArray(), QVariant(false), true},
        {"no desktop to show one", "offscreen", QByteArray(), QVariant(), false},
        {"no desktop to show one", "minimal", QByteArray(), QVariant(), false},
    };
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so the cases that test the setting are not affected by
        // the environment of the case before.
        ScopedEnvironment environment("VANTORY_QT_FILE_DIALOG", c.environment);
        if (c.setting.isValid())
            defaults.setObject(c.setting, QStringLiteral("useQtFileDialog"));
        else
            defaults.removeObjectForKey(QStringLiteral("useQtFileDialog"));
        // The platform is passed in, which lets the xcb and wayland answers be tested although the
        // tests themselves run on neither.
        EXPECT_EQ(OpenPanel::usesDesktopChooser(QString::fromLatin1(c.platform)), c.desktops) << c.name;
    }
    defaults.removeObjectForKey(QStringLiteral("useQtFileDialog"));
    // The tests run offscreen: every panel they open is Qt's own.
    EXPECT_FALSE(OpenPanel::usesDesktopChooser());
}

// A document store under a private XDG_RUNTIME_DIR, with a fake portal.
class DocumentPortalTest : public OpenPanelTest {
protected:
    void SetUp() override
    {
        OpenPanelTest::SetUp();
        vantory::test::PrivateSessionBus& bus = vantory::test::PrivateSessionBus::instance();
        // Skipping here leaves SetUp early and the test body does not run, but TearDown still
        // does, with the thread not started and no portal made.
        if (!bus.isRunning())
            GTEST_SKIP() << "no private session bus: " << bus.error().toStdString();
        // run/doc plays the document store and host/Work/Projects the real folder behind document
        // a1b2. The folder under ffff exists on disk but is not added to the portal, so a check
        // for existence alone would wrongly let it through.
        folder_.makeFolder("run/doc/a1b2/Projects/deeper");
        folder_.makeFolder("run/doc/ffff/Gone");
        folder_.makeFolder("host/Work/Projects/deeper");
        // Built in place, because a temporary object copied into the optional would put the old
        // value back as soon as it was destroyed.
        runtime_.emplace("XDG_RUNTIME_DIR", QFile::encodeName(path("run")));
        portal_ = std::make_unique<vantory::test::FakeDocumentPortal>(bus.address(), path("run/doc"));
        ASSERT_TRUE(portal_->isRegistered());
        // Added while the portal still belongs to this thread; after the move below its own thread
        // is the one that handles its events.
        portal_->addDocument(QStringLiteral("a1b2"), path("host/Work/Projects"));
        // The panel waits for the portal's answers, so the portal answers
        // from a thread of its own.
        portal_->moveToThread(&portalThread_);
        portalThread_.start();
    }
    // The thread is stopped and waited for first, since the portal must not be destroyed while its
    // thread may be delivering an event to it, and a QThread must not be destroyed while running.
    // If SetUp skipped, these calls find nothing to do.
    void TearDown() override
    {
        portalThread_.quit();
        portalThread_.wait();
        portal_.reset();
        runtime_.reset();
    }

    std::optional<ScopedEnvironment> runtime_;
    QThread portalThread_;
    std::unique_ptr<vantory::test::FakeDocumentPortal> portal_;
};

TEST_F(DocumentPortalTest, DocumentPathsAreResolvedOrRefused)
{
    struct Case {
        const char* name;
        QString chosen;
        QString local; // empty: refused
    };
    // The folder named by the document's id stands for the real one and the rest of the path is
    // kept: a1b2/Projects/deeper/ becomes host/Work/Projects/deeper, without the closing slash.
    // The folder a1b2 itself is refused although its id is known, because it is the store's and
    // has no counterpart on the host.
    const Case cases[] = {
        {"a plain path", path("host/Work"), path("host/Work")},
        {"beside the store", path("run/other"), path("run/other")},
        {"a document", path("run/doc/a1b2/Projects"), path("host/Work/Projects")},
        {"inside a document", path("run/doc/a1b2/Projects/deeper/"), path("host/Work/Projects/deeper")},
        {"a document the portal does not know", path("run/doc/ffff/Gone"), QString()},
        {"the store's folder of a document", path("run/doc/a1b2"), QString()},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(OpenPanel::localPathOfChosen(c.chosen, &why), c.local) << c.name;
        // A reason is given exactly when the path is refused, so a caller can show it without
        // checking for an empty text.
        EXPECT_EQ(why.isEmpty(), !c.local.isEmpty()) << c.name << ": " << why.toStdString();
    }
}

TEST_F(DocumentPortalTest, ARefusedDocumentIsToldAndAnswersFalse)
{
    struct Case {
        const char* chosen;
        bool ok;
        const char* url;
    };
    const Case cases[] = {
        {"run/doc/a1b2/Projects", true, "host/Work/Projects"},
        {"run/doc/ffff/Gone", false, nullptr},
    };
    for (const Case& c : cases) {
        OpenPanel panel;
        panel.setCanChooseDirectories(true);
        panel.setCanChooseFiles(false);
        std::optional<bool> answer;
        panel.beginSheetModalForWindow(&window_, [&answer](bool ok) { answer = ok; });
        // Choosing succeeds in both cases, as the dialog sees an ordinary folder. The document is
        // looked up afterwards, and a failure there turns the accepted choice into the answer
        // false.
        ASSERT_TRUE(OpenPanel::chooseInVisiblePanel(&window_, path(c.chosen))) << c.chosen;
        ASSERT_TRUE(answer) << c.chosen;
        EXPECT_EQ(*answer, c.ok) << c.chosen;
        QMessageBox* alert = Alert::visibleAlert(&window_);
        if (c.ok) {
            // The URL names the folder on the host, not the path in the store that was picked.
            EXPECT_EQ(panel.URL(), QUrl::fromLocalFile(path(c.url)));
            EXPECT_EQ(alert, nullptr);
        } else {
            EXPECT_TRUE(panel.URL().isEmpty());
            ASSERT_NE(alert, nullptr) << "the user is not told";
            EXPECT_EQ(alert->text(), QStringLiteral("Vantory Message"));
            EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("\u201cGone\u201d cannot be scanned")))
                << alert->informativeText().toStdString();
            // Answers the alert so that it does not stay open on the window, where a further case
            // would find it.
            ASSERT_TRUE(Alert::answerVisibleAlert(&window_, Alert::FirstButtonReturn));
        }
    }
}

} // namespace
