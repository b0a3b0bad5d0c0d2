// The plain-text forms and the label that refits its text to its width.

#include "platform/PlainText.h"

#include <QEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QObject>
#include <QVariant>

#include <algorithm>
#include <utility>

namespace {

const char* const kFullTextProperty = "vantoryFittedText";

// A run of this many characters without a space gets a break chance, which
// keeps a tooltip of a 255-byte name within a few hundred pixels.
constexpr int kLongestRun = 32;

// A tooltip line of up to this many columns (a wide character takes two)
// stays on one line: within 800 pixels in any usual font.
constexpr int kLongestUnwrappedLine = 48;

QChar controlPicture(QChar c)
{
    const char16_t code = c.unicode();
    if (code == 0x7f)
        return QChar(char16_t(0x2421));
    return QChar(char16_t(0x2400 + code));
}

// Whether the fonts can draw the control pictures at all; many machines have
// no font with them, and an empty box says nothing.
bool controlPicturesDrawn()
{
    static const bool drawn = [] {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return false;
        const QFontMetrics metrics(QGuiApplication::font());
        return metrics.inFont(QChar(char16_t(0x240a))) && metrics.inFont(QChar(char16_t(0x2409)));
    }();
    return drawn;
}

QChar pictureOf(QChar c)
{
    return PlainText::pictureFor(c);
}

bool isControl(QChar c)
{
    const char16_t code = c.unicode();
    return code < 0x20 || code == 0x7f;
}

// Line and paragraph separators break a line as a line feed does.
bool breaksLine(QChar c)
{
    return c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

const char* const kPathProperty = "vantoryFittedPath";
const char* const kBeforePathProperty = "vantoryFittedBeforePath";
const char* const kAfterPathProperty = "vantoryFittedAfterPath";

// What a fitted label shows at its present width, and its tooltip.
std::pair<QString, QString> fittedTextAndToolTip(const QLabel* label)
{
    const QFontMetrics metrics = label->fontMetrics();
    const int width = label->contentsRect().width();
    const QVariant pathValue = label->property(kPathProperty);
    if (pathValue.isValid()) {
        const QString path = PlainText::singleLine(pathValue.toString());
        const QString before = PlainText::singleLine(label->property(kBeforePathProperty).toString());
        const QString after = PlainText::singleLine(label->property(kAfterPathProperty).toString());
        const int room = width <= 0 ? 0 : std::max(1, width - metrics.horizontalAdvance(before + after));
        return {before + PlainText::elidedPath(path, metrics, room) + after, PlainText::toolTip(pathValue.toString())};
    }
    const QString full = PlainText::fittedLabelText(label);
    const QString line = PlainText::singleLine(full);
    const QString shown = PlainText::elided(line, metrics, width);
    return {shown, shown == line ? QString() : PlainText::toolTip(full)};
}

void refit(QLabel* label)
{
    const auto [shown, toolTip] = fittedTextAndToolTip(label);
    label->setText(shown);
    label->setToolTip(toolTip);
}

// Refits a label whenever its width changes; one for the process.
class FittingFilter : public QObject {
public:
    static FittingFilter& shared()
    {
        static FittingFilter* const filter = new FittingFilter;
        return *filter;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && label->property(kFullTextProperty).isValid())
                refit(label);
        }
        return false;
    }
};

// Makes `label` a fitted label (once) showing `text`, shortened to its width.
void fitLabel(QLabel* label, const QString& text)
{
    if (!label->property(kFullTextProperty).isValid()) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        QSizePolicy policy = label->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        label->setSizePolicy(policy);
        label->setMinimumWidth(0);
        label->installEventFilter(&FittingFilter::shared());
    }
    label->setProperty(kFullTextProperty, text.isNull() ? QString(QLatin1String("")) : text);
    refit(label);
}

} // namespace

QChar PlainText::pictureFor(QChar control)
{
    const char16_t code = control.unicode();
    if (code >= 0x20 && code != 0x7f)
        return control;
    return controlPicturesDrawn() ? controlPicture(control) : QChar(QChar::ReplacementCharacter);
}

QString PlainText::singleLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (QChar c : text) {
        if (isControl(c))
            line.append(pictureOf(c));
        else if (breaksLine(c))
            line.append(pictureOf(QLatin1Char('\n')));
        else
            line.append(c);
    }
    return line;
}

QString PlainText::breakable(const QString& text)
{
    QString broken;
    broken.reserve(text.size() + text.size() / kLongestRun + 1);
    int run = 0;
    for (QChar c : text) {
        if (c.isSpace() || isControl(c) || breaksLine(c)) {
            run = 0;
        } else if (++run > kLongestRun) {
            // A zero-width space: a place to break, and nothing to see.
            broken.append(QChar(char16_t(0x200b)));
            run = 1;
        }
        broken.append(c);
    }
    return broken;
}

QString PlainText::withoutMnemonic(const QString& text)
{
    QString safe = text;
    safe.replace(QLatin1Char('&'), QLatin1String("&&"));
    return safe;
}

QString PlainText::windowTitle(const QString& text)
{
    QString title = text;
    // Qt removes a lone "[*]" and shows a doubled one as one.
    title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    return title;
}

QString PlainText::toolTip(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // A label that wraps (Qt wraps every rich-text tooltip) picks a width of
    // a quarter or a half of 80 characters when the text would fit in a few
    // lines, which breaks even a short path at its slashes. A line short
    // enough for any screen is therefore kept whole; a longer one wraps, with
    // its break chances.
    QString html = QStringLiteral("<qt>");
    int start = 0;
    while (start <= text.size()) {
        int end = start;
        while (end < text.size() && text[end] != QLatin1Char('\n') && !breaksLine(text[end]))
            ++end;
        const QString line = text.mid(start, end - start);
        int columns = 0;
        for (QChar c : line)
            columns += c.unicode() >= 0x1100 ? 2 : 1;
        const bool whole = columns <= kLongestUnwrappedLine;
        QString escaped = (whole ? line : breakable(line)).toHtmlEscaped();
        // Tabs and the like as their pictures.
        for (QChar& c : escaped) {
            if (isControl(c))
                c = pictureOf(c);
        }
        html += whole ? QStringLiteral("<p style='margin:0; white-space:pre'>") : QStringLiteral("<p style='margin:0'>");
        html += escaped + QStringLiteral("</p>");
        start = end + 1;
    }
    return html + QStringLiteral("</qt>");
}

QString PlainText::elided(const QString& text, const QFontMetrics& metrics, int width)
{
    if (width <= 0)
        return text;
    const QString shown = metrics.elidedText(text, Qt::ElideMiddle, width);
    // Too narrow for even "…": the text, clipped, says more than nothing.
    return shown.isEmpty() ? text : shown;
}

void PlainText::setLabelText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    label->setText(singleLine(text));
}

void PlainText::setFittedLabelText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    // A plain text: no path of an earlier call is shortened any more.
    label->setProperty(kPathProperty, QVariant());
    fitLabel(label, text);
}

QString PlainText::elidedPath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (width <= 0 || metrics.horizontalAdvance(path) <= width)
        return path;
    // The last component with the slash before it; a trailing slash is part of it.
    qsizetype cut = path.size() > 1 ? path.lastIndexOf(QLatin1Char('/'), path.size() - 2) : -1;
    if (cut <= 0)
        return elided(path, metrics, width);
    const QString head = path.left(cut);
    const QString tail = path.mid(cut);
    const QString ellipsis(QChar(0x2026));
    const int tailWidth = metrics.horizontalAdvance(tail);
    if (tailWidth + metrics.horizontalAdvance(ellipsis) > width) {
        // Not even the last component fits: it is shortened too, after "…".
        const QString shortTail = metrics.elidedText(tail, Qt::ElideMiddle, width - metrics.horizontalAdvance(ellipsis));
        return ellipsis + (shortTail.isEmpty() ? tail : shortTail);
    }
    const QString shortHead = metrics.elidedText(head, Qt::ElideMiddle, width - tailWidth);
    return (shortHead.isEmpty() ? ellipsis : shortHead) + tail;
}

void PlainText::setFittedPathLabelText(QLabel* label, const QString& path, const QString& before, const QString& after)
{
    if (!label)
        return;
    label->setProperty(kPathProperty, path.isNull() ? QString(QLatin1String("")) : path);
    label->setProperty(kBeforePathProperty, before);
    label->setProperty(kAfterPathProperty, after);
    fitLabel(label, before + path + after);
}

bool PlainText::showsFittedText(const QLabel* label)
{
    return label && label->property(kFullTextProperty).isValid() && label->text() == fittedTextAndToolTip(label).first;
}

QString PlainText::fittedLabelText(const QLabel* label)
{
    if (!label)
        return QString();
    const QVariant full = label->property(kFullTextProperty);
    return full.isValid() ? full.toString() : QString();
}
