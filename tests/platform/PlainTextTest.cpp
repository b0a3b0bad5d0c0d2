// Names shown as they stand: the text forms, and what a tooltip, a window
// title and a fitted label make of hostile names when they are rendered.

#include "platform/PlainText.h"

#include "tests/support/qt/HostileNames.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using vantory::test::HostileName;

// Each row pairs a form with one input and its exact result, and a failure prints the row's name,
// so a new case needs only a new row.
TEST(PlainText, textForms)
{
    struct Case {
        const char* name;
        // A plain function pointer, so a row can only take forms that map one string to one
        // string. The shortening functions also need font metrics and a width and are tested
        // further down.
        QString (*form)(const QString&);
        QString text;
        QString expected;
    };
    // The expected marks are asked of pictureFor because the mark depends on what the font can
    // draw; these rows fix which characters are replaced, not by which glyph. Qt reads a doubled
    // "[*]" in a title as a literal one and "&&" in a label as one ampersand, so "&&" has to
    // become "&&&&" to be shown as written. The last row splits 70 characters as 32, 32 and 6,
    // with a zero-width space at both joints and none at the end.
    const Case cases[] = {
        {"line feed as its mark", PlainText::singleLine, QStringLiteral("a\nb"),
         QStringLiteral("a") + PlainText::pictureFor(QLatin1Char('\n')) + QStringLiteral("b")},
        {"tab, return, escape, delete", PlainText::singleLine, QStringLiteral("\t\r\x1b\x7f"),
         QString(PlainText::pictureFor(QLatin1Char('\t'))) + PlainText::pictureFor(QLatin1Char('\r'))
             + PlainText::pictureFor(QChar(0x1b)) + PlainText::pictureFor(QChar(0x7f))},
        {"line separator as a line feed", PlainText::singleLine, QStringLiteral("a\u2028b"),
         QStringLiteral("a") + PlainText::pictureFor(QLatin1Char('\n')) + QStringLiteral("b")},
        {"markup is left alone", PlainText::singleLine, QStringLiteral("<b>&amp;"), QStringLiteral("<b>&amp;")},
        {"ampersands doubled", PlainText::withoutMnemonic, QStringLiteral("Tom & Jerry &&"),
         QStringLiteral("Tom && Jerry &&&&")},
        {"title placeholder kept", PlainText::windowTitle, QStringLiteral("a[*]b [*][*]"),
         QStringLiteral("a[*][*]b [*][*][*][*]")},
        {"no tooltip for no text", PlainText::toolTip, QString(), QString()},
        {"short runs unbroken", PlainText::breakable, QStringLiteral("a b"), QStringLiteral("a b")},
        {"a break chance every 32", PlainText::breakable, QString(70, QLatin1Char('x')),
         QString(32, QLatin1Char('x')) + QChar(0x200b) + QString(32, QLatin1Char('x')) + QChar(0x200b)
             + QString(6, QLatin1Char('x'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.form(c.text), c.expected) << c.name;
}

// A control character's mark is its picture where a font can draw it, else
// the replacement mark, never a box; other characters are themselves.
// A path gives way in its folders first: the last component stays whole
// while it fits, and is shortened itself only when nothing else is left.
TEST(PlainText, aPathIsShortenedInItsFoldersAndKeepsItsLastComponent)
{
    // All widths are measured with the font the test runs with, so the cases hold whatever font
    // the machine has.
    const QFontMetrics metrics(QApplication::font());
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char* name;
        QString path;
        int width;
        QString mustEndWith;   // empty: the whole path
    };
    const QString longPath = QStringLiteral("/home/someone/projects/a-long-folder-name/another-one/Final folder");
    // The tail is measured with its leading slash, because the slash stays in front of the last
    // component when the folders before it are cut.
    const int tailWidth = metrics.horizontalAdvance(QStringLiteral("/Final folder"));
    // The widths are built from the text that should just fit: the tail plus "/home/so…" leaves
    // room for part of the folders, the tail plus a bare "…" for none of them. A width of 0 means
    // not yet known and gives the whole path, not an empty one. For a path that ends in a slash
    // the last component is "/last/", not the empty text after the slash.
    const Case cases[] = {
        {"fits", longPath, metrics.horizontalAdvance(longPath), QString()},
        {"no width known", longPath, 0, QString()},
        {"the folders give way", longPath, tailWidth + metrics.horizontalAdvance(QStringLiteral("/home/so…")),
         QStringLiteral("/Final folder")},
        {"only the last component has room", longPath, tailWidth + metrics.horizontalAdvance(ellipsis),
         ellipsis + QStringLiteral("/Final folder")},
        {"a trailing slash stays with its name", QStringLiteral("/a/very/long/path/of/folders/last/"),
         metrics.horizontalAdvance(QStringLiteral("/a/v…/last/")), QStringLiteral("/last/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = PlainText::elidedPath(c.path, metrics, c.width);
        // An empty ending marks the rows where nothing may be cut, so the path must come back
        // unchanged and the checks for an ellipsis don't apply.
        if (c.mustEndWith.isEmpty()) {
            EXPECT_EQ(shown, c.path);
            continue;
        }
        EXPECT_TRUE(shown.endsWith(c.mustEndWith)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width) << shown.toStdString();
    }
    // Too narrow for the last component: it is shortened too, after "…", within the width.
    const int narrow = tailWidth / 2;
    // At half the tail's width "/Final folder" cannot be kept whole, so only the leading ellipsis
    // and the width limit are checked, not the ending.
    const QString shown = PlainText::elidedPath(longPath, metrics, narrow);
    EXPECT_TRUE(shown.startsWith(ellipsis)) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), narrow) << shown.toStdString();
}

TEST(PlainText, controlCharactersGetAMarkThatCanBeSeen)
{
    // The casts give all the elements the type char16_t; a braced list of mixed types would not
    // compile in a range for.
    for (char16_t code : {u'\n', u'\t', u'\r', char16_t(0x1b), char16_t(0x7f)}) {
        const QChar mark = PlainText::pictureFor(QChar(code));
        EXPECT_FALSE(mark.unicode() < 0x20 || mark.unicode() == 0x7f) << int(code);
        // The replacement character is the fallback for a font without the picture, so it alone is
        // excused from having to be in the font.
        if (mark != QChar(QChar::ReplacementCharacter)) {
            EXPECT_TRUE(QFontMetrics(QApplication::font()).inFont(mark)) << int(code);
        }
    }
    EXPECT_EQ(PlainText::pictureFor(QLatin1Char('a')), QLatin1Char('a'));
    EXPECT_EQ(PlainText::pictureFor(QChar(0x2028)), QChar(0x2028)) << "handled by singleLine";
}

// What the tooltip label shows, as plain text (zero-width spaces are break
// chances, not text).
QString shownText(const QLabel* tip)
{
    // A tooltip label may hold plain or rich text. Rich text is parsed back, so that entities and
    // tags count as what the reader sees: "&lt;b&gt;" is compared as "<b>".
    QString text = tip->textFormat() == Qt::PlainText ? tip->text()
                                                      : QTextDocumentFragment::fromHtml(tip->text()).toPlainText();
    return text.remove(QChar(0x200b));
}

// Qt keeps its tooltip label's class private, so it is found by class name among the top-level
// widgets. The result is null when no tooltip is up, and callers must assert on it before use.
QLabel* visibleToolTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->inherits("QTipLabel"))
            return qobject_cast<QLabel*>(widget);
    }
    return nullptr;
}

// Holds no state; it only carries the hostile name to the parameterized tests.
class PlainTextHostileNameTest : public ::testing::TestWithParam<HostileName> {};

TEST_P(PlainTextHostileNameTest, aTooltipSaysTheNameAsWrittenWithinTheScreen)
{
    const QString name = QString::fromStdString(GetParam().name);
    QWidget anchor;
    anchor.resize(100, 30);
    // The window has to be on screen before the tooltip is placed, since the position comes from
    // mapToGlobal and the limits from the screen the window is on.
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));

    QToolTip::showText(anchor.mapToGlobal(QPoint(5, 5)), PlainText::toolTip(name), &anchor);
    QLabel* tip = visibleToolTip();
    ASSERT_TRUE(tip);
    // Each line of the name on its line, every character as written.
    EXPECT_EQ(shownText(tip), name);
    const QSize screen = anchor.screen()->availableSize();
    EXPECT_LE(tip->sizeHint().width(), screen.width());
    // However many lines the name has or however long it runs, the tooltip stays within twelve
    // lines of its own font.
    EXPECT_LE(tip->sizeHint().height(), 12 * tip->fontMetrics().lineSpacing());
    QToolTip::hideText();
}

// A short text's tooltip is as many lines as the text, not wrapped at its
// spaces or slashes into a narrow column; a long one wraps.
TEST(PlainText, aShortTooltipKeepsEachLineWhole)
{
    QWidget anchor;
    anchor.resize(100, 30);
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    struct Case {
        QString text;
        int lines; // at most, as shown
    };
    const Case cases[] = {
        {QStringLiteral("Unmount Debian GNU/Linux"), 1},
        {QStringLiteral("/mnt/sandboxing/model_tools_env/v1/python"), 1},
        {QStringLiteral("Eject <b>Stick</b> & co"), 1},
        {QStringLiteral("/media/ann/line\nfeed/and more"), 2},
        {QStringLiteral("\u30c9\u30e9\u30a4\u30d6 \u306e \u540d\u524d"), 1},
        {QString(300, QLatin1Char('x')), 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QToolTip::showText(anchor.mapToGlobal(QPoint(5, 5)), PlainText::toolTip(c.text), &anchor);
        QLabel* tip = visibleToolTip();
        ASSERT_TRUE(tip);
        EXPECT_EQ(shownText(tip), c.text);
        const int lineSpacing = tip->fontMetrics().lineSpacing();
        // The margins may take up less than one line: a one-line text must stay below two line
        // spacings, so a second line would fail here.
        EXPECT_LT(tip->sizeHint().height(), (c.lines + 1) * lineSpacing);
        EXPECT_LE(tip->sizeHint().width(), anchor.screen()->availableSize().width());
        // Only the row of 300 characters without a space gets here. It has an upper limit like the
        // others, and this lower one shows that it was really broken into lines.
        if (c.lines > 2) {
            EXPECT_GT(tip->sizeHint().height(), 2 * lineSpacing) << "a long run must wrap";
        }
        QToolTip::hideText();
    }
}

TEST_P(PlainTextHostileNameTest, aFittedLabelShowsOneLineAndNeverWidensItsWindow)
{
    const QString name = QString::fromStdString(GetParam().name);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* label = new QLabel(&window);
    layout->addWidget(label);
    window.resize(300, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Taken while the label is still empty, so that any width the name forces on the window shows
    // up in the comparison below.
    const QSize before = window.minimumSizeHint();

    PlainText::setFittedLabelText(label, name);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // The label remembers the name as given, line breaks included, while text() holds only the
    // one-line and perhaps shortened form.
    EXPECT_EQ(PlainText::fittedLabelText(label), name);
    EXPECT_FALSE(label->text().contains(QLatin1Char('\n')));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_LE(window.minimumSizeHint().width(), before.width());
    EXPECT_LE(label->sizeHint().height(), 2 * label->fontMetrics().lineSpacing());
    // The text differs from the one-line form only when that form did not fit. The reader then
    // needs both the ellipsis as a sign and the tooltip for the rest.
    if (label->text() != PlainText::singleLine(name)) {
        // Shortened: the whole name is in the tooltip.
        EXPECT_TRUE(label->text().contains(QChar(0x2026)));
        EXPECT_EQ(QTextDocumentFragment::fromHtml(label->toolTip()).toPlainText().remove(QChar(0x200b)), name);
    }

    // A wider window shows more of it, a narrow one less.
    window.resize(1200, 40);
    // Runs the event loop so that the resize reaches the layout and the label, which then has to
    // fit its text anew.
    QTest::qWait(10);
    // Worked out afresh from the label's new width, so a text still cut for the old 300 pixels
    // would not match if the wider label can show more.
    EXPECT_EQ(label->text(), PlainText::elided(PlainText::singleLine(name), label->fontMetrics(),
                                               label->contentsRect().width()));
}

TEST_P(PlainTextHostileNameTest, aWindowTitleShowsTheNameAsWritten)
{
    // A title has one line, so the name's line breaks become marks first; the same string is then
    // both the input and the expected title.
    const QString name = PlainText::singleLine(QString::fromStdString(GetParam().name));
    QWidget window;
    window.setWindowTitle(PlainText::windowTitle(name));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.windowHandle());
    // The native window's title is read, not the widget's: QWidget::windowTitle() gives back the
    // string with its doubled placeholders, and only the window's own has them resolved.
    EXPECT_EQ(window.windowHandle()->title(), name);
}

// Runs each parameterized test above once for each hostile name. The label becomes part of the
// test's name, so labels must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Names, PlainTextHostileNameTest, ::testing::ValuesIn(vantory::test::hostileNames()),
                         [](const ::testing::TestParamInfo<HostileName>& info) { return std::string(info.param.label); });

} // namespace
