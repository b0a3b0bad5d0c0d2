// Open panels as sheets: choosing folders or files, OK and Cancel, the
// chosen URL and the panel's settings, without blocking the caller.
#include "platform/OpenPanel.h"

#include "tests/support/std/TemporaryFolder.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

class OpenPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_.makeFolder("Projects");
        folder_.writeFile("notes.txt", 10);
        window_.resize(500, 400);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    QString path(const char* relative) const { return QString::fromStdString(folder_.file(relative)); }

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

    std::optional<bool> answer;
    QUrl urlInCompletion;
    panel.beginSheetModalForWindow(&window_, [&answer, &urlInCompletion, panel](bool ok) {
        answer = ok;
        urlInCompletion = panel.URL();
    });
    EXPECT_FALSE(answer) << "the call must return before the answer";

    QPointer<QFileDialog> dialog = OpenPanel::visiblePanel(&window_);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), &window_);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Scan"));
    EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(),
              QFileInfo(QString::fromStdString(folder_.path())).canonicalFilePath());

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

} // namespace
