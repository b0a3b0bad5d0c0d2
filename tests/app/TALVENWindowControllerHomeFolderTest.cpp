// The home-folder setting of the window controller in the launched window:
// choosing a folder, forgetting it, cancelling the panel, a folder that can
// no longer be bookmarked, and "ok" on the restart message quitting the
// application; then the page the home-folder section shows at the next start.

#include "tests/app/LaunchedMainWindow.h"

#include "folders/TALVENHomeViewController.h"
#include "platform/Alert.h"
#include "platform/Bookmark.h"
#include "platform/OpenPanel.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using vantory::test::TemporaryFolder;

const QString kHomeKey = QStringLiteral("homeFolder");
const char* const kRestartText = "Saving changes and exiting.\nPlease restart the app.";

// The launched window with no home folder stored; the preferences the
// other window tests clear stay as they are.
class HomeFolderSettingTest : public LaunchedMainWindow {
protected:
    void SetUp() override
    {
        UserDefaults::standardUserDefaults().removeObjectForKey(kHomeKey);
        launch();
    }

    void TearDown() override
    {
        if (window) {
            if (QMessageBox* box = Alert::visibleAlert(window))
                box->done(0);
            OpenPanel::cancelVisiblePanel(window);
        }
        quit();
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::seconds(30)));
        LaunchedMainWindow::TearDown();
        UserDefaults::standardUserDefaults().removeObjectForKey(kHomeKey);
    }

    // The page the home-folder section shows at a fresh start.
    int pageAtNextStart()
    {
        quit();
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::seconds(30)));
        launch();
        return controller && controller->homeViewController() ? controller->homeViewController()->currentPage() : -1;
    }

    // Answers the panel the action opens with `folder`, or cancels it when empty.
    bool answerPanel(const std::string& folder)
    {
        if (!QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }, 10000))
            return false;
        QFileDialog* panel = OpenPanel::visiblePanel(window);
        EXPECT_EQ(panel->labelText(QFileDialog::Accept).toStdString(), "Save");
        if (folder.empty())
            return OpenPanel::cancelVisiblePanel(window);
        return OpenPanel::chooseInVisiblePanel(window, QString::fromStdString(folder));
    }

    QString visibleAlertText()
    {
        QMessageBox* box = nullptr;
        (void)QTest::qWaitFor([&] { return (box = Alert::visibleAlert(window)) != nullptr; }, 5000);
        return box ? box->informativeText() : QString();
    }

    // Presses "ok" on the visible alert inside a running event loop; true
    // when that loop was ended by the application quitting.
    bool okQuitsTheApplication()
    {
        bool answered = false;
        QTimer::singleShot(0, [&] { answered = Alert::answerVisibleAlert(window, Alert::FirstButtonReturn); });
        QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
        const int code = QApplication::exec();
        return answered && code == 0;
    }
};

TEST_F(HomeFolderSettingTest, anyChosenFolderIsStoredAndOkQuits)
{
    TemporaryFolder documents;
    controller->customHomeFolder();
    ASSERT_TRUE(answerPanel(documents.path()));
    EXPECT_EQ(visibleAlertText().toStdString(), kRestartText);
    const QUrl stored = Bookmark::URLByResolvingBookmarkForKey(UserDefaults::standardUserDefaults(), kHomeKey);
    EXPECT_EQ(stored.toLocalFile().toStdString(), documents.path()) << "stored before the message";
    EXPECT_TRUE(okQuitsTheApplication());
    EXPECT_EQ(pageAtNextStart(), TALVENHomeViewController::ResultsPage);
    EXPECT_EQ(controller->homeViewController()->homeFolder().toLocalFile().toStdString(), documents.path());
}

TEST_F(HomeFolderSettingTest, forgettingRemovesTheFolderAndTheNextStartAsksAgain)
{
    TemporaryFolder documents;
    ASSERT_TRUE(Bookmark::storeBookmarkForURL(UserDefaults::standardUserDefaults(),
                                              QUrl::fromLocalFile(QString::fromStdString(documents.path())), kHomeKey));
    controller->removeHomeFolder();
    EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey(kHomeKey).isValid());
    EXPECT_EQ(visibleAlertText().toStdString(), kRestartText);
    EXPECT_TRUE(okQuitsTheApplication());
    EXPECT_EQ(pageAtNextStart(), TALVENHomeViewController::SetupPage);
}

TEST_F(HomeFolderSettingTest, aCancelledPanelOrAVanishedFolderKeepsTheSettingAndNothingQuits)
{
    TemporaryFolder kept;
    ASSERT_TRUE(Bookmark::storeBookmarkForURL(UserDefaults::standardUserDefaults(),
                                              QUrl::fromLocalFile(QString::fromStdString(kept.path())), kHomeKey));
    const QVariant before = UserDefaults::standardUserDefaults().objectForKey(kHomeKey);

    controller->customHomeFolder();
    ASSERT_TRUE(answerPanel(""));
    QTest::qWait(50);
    EXPECT_EQ(Alert::visibleAlert(window), nullptr) << "no message after Cancel";
    EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey(kHomeKey), before);

    // The chosen folder is gone by the time its bookmark is made.
    auto vanishing = std::make_unique<TemporaryFolder>();
    const std::string gone = vanishing->path();
    controller->customHomeFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }, 10000));
    // The panel has accepted the folder; it goes before the panel's answer arrives.
    QObject::connect(OpenPanel::visiblePanel(window), &QDialog::accepted, [&vanishing] { vanishing.reset(); });
    ASSERT_TRUE(OpenPanel::chooseInVisiblePanel(window, QString::fromStdString(gone)));
    EXPECT_FALSE(vanishing);
    EXPECT_EQ(visibleAlertText().toStdString(), "The folder could not be used.\nPlease choose it again.");
    EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey(kHomeKey), before) << "the old setting stays";
    ASSERT_TRUE(Alert::answerVisibleAlert(window, Alert::FirstButtonReturn));
    EXPECT_TRUE(window->isVisible()) << "nothing quits";
}

} // namespace
