// The view-controller base: its view comes from the file of its name, once,
// with the controller as owner, and goes with the controller unless
// something else took it in.

#include "platform/NibLoader.h"
#include "platform/ViewController.h"

#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts calls instead of acting on them, so the tests can tell a first load from a repeated one
// and see whether a button in the loaded view reaches its owner. The first view() call does the
// loading.
class CountingViewController : public ViewController {
    Q_OBJECT

public:
    using ViewController::ViewController;
    int awakenings = 0;
    int presses = 0;
    void awakeFromNib() override { ++awakenings; }

public slots:
    void pressed() { ++presses; }
};

class ViewControllerTest : public ::testing::Test {
protected:
    // The folder list outlives a single suite run, and set-up runs again in the same process under
    // --gtest_repeat, so the folder is added just when it is not yet listed.
    static void SetUpTestSuite()
    {
        const QString fixtures = QStringLiteral(VANTORY_SOURCE_DIR "/tests/app/fixtures");
        if (!NibLoader::bundleFolders().contains(fixtures))
            NibLoader::addBundleFolder(fixtures);
    }
};

TEST_F(ViewControllerTest, loadsItsFileOnceWithItselfAsOwner)
{
    CountingViewController controller(QStringLiteral("ViewControllerTestView"));
    EXPECT_FALSE(controller.isViewLoaded());
    QWidget* view = controller.view();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->objectName(), QStringLiteral("view"));
    EXPECT_TRUE(NibLoader::lastLoadResult().ok()) << NibLoader::lastLoadResult().problems.join('\n').toStdString();
    EXPECT_EQ(controller.awakenings, 1);

    // The same pointer and an unchanged count together show that the view was kept, not loaded
    // again.
    EXPECT_EQ(controller.view(), view);
    EXPECT_EQ(controller.awakenings, 1);

    // Nothing in the test connects this button, so a press that arrives comes from a connection
    // made during loading. click() emits at once, which is why no event loop is needed.
    auto* button = view->findChild<QPushButton*>(QStringLiteral("pressMe"));
    ASSERT_TRUE(button);
    button->click();
    EXPECT_EQ(controller.presses, 1);
}

TEST_F(ViewControllerTest, theViewGoesWithTheControllerUnlessItWasTakenIn)
{
    // A QPointer becomes null when its object is destroyed, so it can be checked after the
    // controller's scope without touching freed memory.
    QPointer<QWidget> loose;
    {
        CountingViewController controller(QStringLiteral("ViewControllerTestView"));
        loose = controller.view();
        ASSERT_TRUE(loose);
    }
    EXPECT_TRUE(loose.isNull());

    QWidget tab;
    QPointer<QWidget> placed;
    {
        CountingViewController controller(QStringLiteral("ViewControllerTestView"));
        placed = controller.view();
        // The new parent now owns the view, and it is declared outside the inner scope, so it
        // outlives the controller.
        placed->setParent(&tab);
    }
    EXPECT_FALSE(placed.isNull());
}

TEST_F(ViewControllerTest, aMissingFileGivesNoViewAndIsNotRetried)
{
    CountingViewController controller(QStringLiteral("NoSuchViewFile"));
    EXPECT_EQ(controller.view(), nullptr);
    // A failed load still counts as loaded: the flag says that loading was tried, not that a view
    // exists.
    EXPECT_TRUE(controller.isViewLoaded());
    EXPECT_EQ(controller.view(), nullptr);
    EXPECT_EQ(controller.awakenings, 0);
}

} // namespace

#include "ViewControllerTest.moc"
