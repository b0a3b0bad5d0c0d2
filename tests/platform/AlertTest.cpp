// Alerts as sheets on a window and as the application-modal prompt: return
// codes, non-blocking sheets, keys and the dialog's texts.
#include "platform/Alert.h"

#include "tests/support/qt/HostileNames.h"

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Every test gets its own instance of this fixture, so a sheet left on one test's window can't be
// found by another test's lookup on its window.
class AlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_.resize(400, 300);
        window_.show();
        // Clicks and keys need a window that is really on screen, hence the wait. A fatal failure
        // here makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    QWidget window_;
};

TEST_F(AlertTest, SheetAnswersTheClickedButtonsReturnCodeWithoutBlocking)
{
    struct Case {
        const char* name;
        QStringList titles;
        int clicked;      // index of the button pressed
        // Each button answers 1000 plus its index in the order of adding, so index 2 gives 1002.
        // The plain numbers would expose a changed enum value, which comparing with the constants
        // would not.
        int expected;
    };
    const Case cases[] = {
        {"one button", {QStringLiteral("ok")}, 0, 1000},
        {"first of three", {QStringLiteral("Rate"), QStringLiteral("Later"), QStringLiteral("No")}, 0, 1000},
        {"second of three", {QStringLiteral("Rate"), QStringLiteral("Later"), QStringLiteral("No")}, 1, 1001},
        {"third of three", {QStringLiteral("Rate"), QStringLiteral("Later"), QStringLiteral("No")}, 2, 1002},
    };
    for (const Case& c : cases) {
        std::optional<int> answer;
        {
            // The inner scope destroys the Alert before any answer, which proves that the
            // completion is kept alive by something other than the Alert.
            Alert alert;
            alert.setMessageText(QStringLiteral("Vantory Message"));
            for (const QString& title : c.titles)
                alert.addButtonWithTitle(title);
            alert.beginSheetModalForWindow(&window_, [&answer](int code) { answer = code; });
            // The Alert itself is gone now; its sheet stays up.
        }
        EXPECT_FALSE(answer) << c.name << ": the call must return before the answer";

        // QPointer turns null when the box is destroyed, which the release check at the end of the
        // loop relies on. A raw pointer would dangle there.
        QPointer<QMessageBox> box = Alert::visibleAlert(&window_);
        ASSERT_TRUE(box) << c.name;
        QPushButton* button = nullptr;
        // Matching by text keeps the test independent of the order in which the box lists its
        // buttons. The titles within a case are distinct, so at most one fits.
        for (QAbstractButton* candidate : box->buttons()) {
            if (candidate->text() == c.titles[c.clicked])
                button = qobject_cast<QPushButton*>(candidate);
        }
        ASSERT_TRUE(button) << c.name;
        QTest::mouseClick(button, Qt::LeftButton);

        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(*answer, c.expected) << c.name;
        // The click is delivered synchronously, so the answer is there at once, but the deletion
        // may need the event loop to run, so this check waits.
        EXPECT_TRUE(QTest::qWaitFor([&box] { return box.isNull(); })) << c.name << ": the sheet is not released";
    }
}

TEST_F(AlertTest, SheetIsWindowModalAndShowsItsTexts)
{
    struct Case {
        const char* name;
        Alert::AlertStyle style;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {"warning", Alert::Warning, QMessageBox::Warning},
        {"informational", Alert::Informational, QMessageBox::Information},
        {"critical", Alert::Critical, QMessageBox::Critical},
    };
    for (const Case& c : cases) {
        Alert alert;
        alert.setMessageText(QStringLiteral("Vantory Message"));
        alert.setInformativeText(QStringLiteral("Choose the home folder first."));
        alert.setAlertStyle(c.style);
        alert.addButtonWithTitle(QStringLiteral("ok"));
        // Counting instead of setting a flag lets a completion that runs twice show up as 2.
        int calls = 0;
        alert.beginSheetModalForWindow(&window_, [&calls](int) { ++calls; });

        QMessageBox* box = Alert::visibleAlert(&window_);
        ASSERT_TRUE(box) << c.name;
        EXPECT_EQ(box->parentWidget(), &window_) << c.name;
        EXPECT_EQ(box->windowModality(), Qt::WindowModal) << c.name;
        EXPECT_EQ(box->text(), QStringLiteral("Vantory Message")) << c.name;
        EXPECT_EQ(box->informativeText(), QStringLiteral("Choose the home folder first.")) << c.name;
        EXPECT_EQ(box->icon(), c.icon) << c.name;
        // Answering by code needs no button lookup. It also takes the sheet down, so the next
        // style's lookup on the same window finds its own box.
        ASSERT_TRUE(Alert::answerVisibleAlert(&window_, Alert::FirstButtonReturn)) << c.name;
        EXPECT_EQ(calls, 1) << c.name;
    }
    EXPECT_EQ(Alert().alertStyle(), Alert::Warning) << "alerts warn unless told otherwise";
}

TEST_F(AlertTest, ReturnAndEscapeKeysPickTheDefaultAndTheCancelButton)
{
    struct Case {
        const char* name;
        QStringList titles;
        Qt::Key key;
        // Escape depends on the titles: with Rate and Cancel it gives 1001, the second button's
        // code, while a lone ok is also the way out and gives 1000.
        int expected;
    };
    const Case cases[] = {
        {"return takes the first", {QStringLiteral("Rate"), QStringLiteral("Cancel")}, Qt::Key_Return, 1000},
        {"escape takes Cancel", {QStringLiteral("Rate"), QStringLiteral("Cancel")}, Qt::Key_Escape, 1001},
        {"escape takes a lone button", {QStringLiteral("ok")}, Qt::Key_Escape, 1000},
    };
    for (const Case& c : cases) {
        Alert alert;
        for (const QString& title : c.titles)
            alert.addButtonWithTitle(title);
        std::optional<int> answer;
        alert.beginSheetModalForWindow(&window_, [&answer](int code) { answer = code; });
        QMessageBox* box = Alert::visibleAlert(&window_);
        ASSERT_TRUE(box) << c.name;
        // The key goes to the box and not to a button, so the result depends on which buttons the
        // dialog treats as default and escape.
        QTest::keyClick(box, c.key);
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(*answer, c.expected) << c.name;
    }
}

TEST_F(AlertTest, CompletionRunsAfterTheSheetHasClosedSoItMayOpenAnother)
{
    bool firstClosedBeforeCompletion = false;
    std::optional<int> second;
    Alert first;
    first.addButtonWithTitle(QStringLiteral("ok"));
    // The completion runs inside answerVisibleAlert, while the locals it captures by reference
    // still exist. A lookup that finds nothing here shows that the window is free for another
    // sheet.
    first.beginSheetModalForWindow(&window_, [&](int) {
        firstClosedBeforeCompletion = Alert::visibleAlert(&window_) == nullptr;
        Alert next;
        next.addButtonWithTitle(QStringLiteral("Yes"));
        next.addButtonWithTitle(QStringLiteral("No"));
        next.beginSheetModalForWindow(&window_, [&second](int code) { second = code; });
    });
    ASSERT_TRUE(Alert::answerVisibleAlert(&window_, Alert::FirstButtonReturn));
    EXPECT_TRUE(firstClosedBeforeCompletion);
    // This must reach the sheet opened by the completion: the first alert had one button, whereas
    // No is second here and gives 1001.
    ASSERT_TRUE(Alert::answerVisibleAlert(&window_, Alert::SecondButtonReturn));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, 1001);
}

TEST_F(AlertTest, SheetClosedByCodeAnswersAbortAndAWindowlessAlertIsApplicationModal)
{
    std::optional<int> answer;
    Alert alert;
    alert.addButtonWithTitle(QStringLiteral("ok"));
    // Passing no window makes the prompt application-modal, yet the call still returns before the
    // answer. The same null window is the key for looking it up.
    alert.beginSheetModalForWindow(nullptr, [&answer](int code) { answer = code; });
    QMessageBox* box = Alert::visibleAlert(nullptr);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(answer);
    // Closing through done presses no button, so the completion must receive AbortReturn instead
    // of a button's code.
    box->done(0);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, Alert::AbortReturn);
}

TEST_F(AlertTest, RunModalWaitsForTheAnswer)
{
    Alert alert;
    alert.setMessageText(QStringLiteral("Enjoying Vantory?"));
    alert.addButtonWithTitle(QStringLiteral("Rate"));
    alert.addButtonWithTitle(QStringLiteral("Remind me later"));
    bool wasApplicationModal = false;
    // A zero timer fires only once an event loop runs, and here that is the one inside runModal.
    // The lambda therefore sees the prompt while the call is still blocked and supplies the answer
    // that ends it.
    QTimer::singleShot(0, [&wasApplicationModal] {
        QMessageBox* box = Alert::visibleAlert(nullptr);
        wasApplicationModal = box && box->windowModality() == Qt::ApplicationModal;
        Alert::answerVisibleAlert(nullptr, Alert::SecondButtonReturn);
    });
    EXPECT_EQ(alert.runModal(), 1001);
    EXPECT_TRUE(wasApplicationModal);
    EXPECT_EQ(Alert::visibleAlert(nullptr), nullptr);
}

// Alert texts carry names and paths: each label of the sheet shows them as
// text, and the sheet stays within the screen.
TEST_F(AlertTest, NamesInTheTextsAreShownAsWrittenWithinTheScreen)
{
    for (const vantory::test::HostileName& hostile : vantory::test::hostileNames()) {
        const QString name = QString::fromStdString(hostile.name);
        Alert alert;
        alert.setMessageText(name);
        alert.setInformativeText(QStringLiteral("The scan of %1 could not be recorded.").arg(name));
        // With no completion and no button added, the sheet must still open, and the done call
        // below must work with nobody to tell.
        alert.beginSheetModalForWindow(&window_, nullptr);
        QMessageBox* box = Alert::visibleAlert(&window_);
        ASSERT_TRUE(box) << hostile.label;
        QStringList texts;
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue; // the icon
            // A label left on Qt's automatic format would render a name that looks like HTML as
            // rich text and hide part of it.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << hostile.label << " " << label->objectName().toStdString();
            // Zero-width spaces are invisible break points that let a long name wrap. They are
            // stripped from the copy, not the label, so the comparison sees the name itself.
            texts << label->text().remove(QChar(0x200b));
        }
        // The list lookup matches whole strings, so the informative sentence containing the name
        // doesn't satisfy it; one label must show exactly the name.
        EXPECT_TRUE(texts.contains(name)) << hostile.label;
        const QSize screen = window_.screen()->availableSize();
        EXPECT_LE(box->sizeHint().width(), screen.width()) << hostile.label;
        EXPECT_LE(box->sizeHint().height(), screen.height()) << hostile.label;
        EXPECT_LE(box->width(), screen.width()) << hostile.label;
        box->done(0);
        // A turn of the event loop lets deferred deletion of the closed box happen before the next
        // name.
        QTest::qWait(1);
    }
}

} // namespace
