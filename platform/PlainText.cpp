// The plain-text forms and the label that refits its text to its width.

#include "platform/PlainText.h"

#include <QEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QObject>
#include <QVariant>

#include <utility>

namespace {

const char* const kFullTextProperty = "vantoryFittedText";

// A run of this many characters without a space gets a break chance, which
// keeps a tooltip of a 255-byte name within a few hundred pixels.
constexpr int kLongestRun = 32;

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

void refit(QLabel* label)
{
    const QString full = PlainText::fittedLabelText(label);
    const QString line = PlainText::singleLine(full);
    const QString shown = PlainText::elided(line, label->fontMetrics(), label->contentsRect().width());
    label->setText(shown);
    label->setToolTip(shown == line ? QString() : PlainText::toolTip(full));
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
    const QString broken = breakable(text);
    QString escaped = broken.toHtmlEscaped();
    // One line per line of the text; tabs and the like as their pictures.
    QString html;
    html.reserve(escaped.size() + 16);
    for (QChar c : std::as_const(escaped)) {
        if (c == QLatin1Char('\n') || breaksLine(c))
            html.append(QLatin1String("<br>"));
        else if (isControl(c))
            html.append(pictureOf(c));
        else
            html.append(c);
    }
    return QStringLiteral("<qt>") + html + QStringLiteral("</qt>");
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

QString PlainText::fittedLabelText(const QLabel* label)
{
    if (!label)
        return QString();
    const QVariant full = label->property(kFullTextProperty);
    return full.isValid() ? full.toString() : QString();
}
