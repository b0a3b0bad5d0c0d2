// Text that comes from outside (file names, paths, volume labels) shown as it
// stands: never read as markup, a mnemonic or a window-title placeholder, and
// kept to one line and to the screen where a widget shows it. Every label,
// tooltip, title and button that shows such text goes through here.
// Main thread only for the widget functions; the text functions are pure.
#pragma once

#include <QString>

class QFontMetrics;
class QLabel;

class PlainText {
public:
    // Line feeds (and line separators), tabs and the other control
    // characters as visible marks, so the text stays on one line and says
    // that they are there.
    static QString singleLine(const QString& text);
    // The mark of a control character: its picture (U+2400 and on) when the
    // fonts can draw it, else U+FFFD, the mark of what cannot be shown. Any
    // other character is itself.
    static QChar pictureFor(QChar control);
    // The text with a zero-width space after every 32 characters of a run
    // without a space, so that a word-wrapping label or tooltip can break a
    // long name and keep within the screen; nothing changes on screen.
    static QString breakable(const QString& text);
    // Every "&" doubled, for a button or menu item, whose "&" marks a mnemonic.
    static QString withoutMnemonic(const QString& text);
    // For setWindowTitle(): a "[*]" in the text stays a "[*]".
    static QString windowTitle(const QString& text);
    // A tooltip that shows the text as written, on one line per line of the
    // text and within the screen: escaped inside a rich-text wrapper (Qt reads
    // every tooltip as markup when it looks like markup). A line of up to 48
    // columns is never wrapped; a longer one wraps, with a chance to break
    // after every few characters of a long unbroken run. Empty text gives no
    // tooltip.
    static QString toolTip(const QString& text);
    // `text` shortened in the middle with "…" to `width` pixels of `metrics`;
    // the whole text when it fits or when the width is not known (0 or less).
    static QString elided(const QString& text, const QFontMetrics& metrics, int width);

    // Sets the label to plain text and gives it `text` on one line.
    static void setLabelText(QLabel* label, const QString& text);
    // The same, shortened in the middle to the label's width, again whenever
    // that changes; while shortened, the tooltip says the whole text. The
    // label no longer asks for the width of its text (its horizontal size
    // policy becomes Ignored), so no name can widen the window.
    static void setFittedLabelText(QLabel* label, const QString& text);
    // The text setFittedLabelText() was given last (null when never).
    static QString fittedLabelText(const QLabel* label);

    // `path` shortened in the middle to `width` pixels so that its last
    // component stays whole: the folders before it give way first, and the
    // last component itself only when nothing else is left to shorten.
    static QString elidedPath(const QString& path, const QFontMetrics& metrics, int width);
    // A fitted label (as above) that shows `path` between two fixed texts,
    // such as "Scanning " and "… 12 items": only the path is shortened, as
    // elidedPath() does, and the tooltip always says the whole path.
    // fittedLabelText() then answers the three texts together.
    static void setFittedPathLabelText(QLabel* label, const QString& path, const QString& before = QString(),
                                       const QString& after = QString());
    // Whether the label shows what its fitted text gives at its present
    // width, rather than a text set on it some other way since.
    static bool showsFittedText(const QLabel* label);
};
