// A window showing every drawn control and image on the window's grey, for
// screenshots and for judging the look by eye: the bar in its five colour
// schemes at several fills, the title bar, the buttons at rest, pressed,
// disabled and in their 10.7 look, and the images at 1x and 2x.
//
//   vantory-controls-gallery [--grab FILE.png] [--quit-after MS]
//
// --grab saves the window's own rendering; --quit-after ends the program.

#include <QApplication>
#include <QCommandLineParser>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "controls/ControlsAccessibility.h"
#include "controls/TALVENButton.h"
#include "controls/TALVENButtonCell.h"
#include "controls/TALVENProgressBar.h"
#include "controls/TALVENTitleView.h"

namespace {

// The main window's background: device RGB 0.36718 grey.
const QColor kWindowGrey = QColor::fromRgbF(0.36718f, 0.36718f, 0.36718f);

// Makes a label owned by its parent, in colours that stand out on the dark window: white, bold and
// 13 pixels high for a heading, light grey in the default font otherwise.
QLabel* caption(const QString& text, QWidget* parent, bool heading = false)
{
    auto* label = new QLabel(text, parent);
    // The palette is a copy, so it has to be set back on the label. Changing one role of it leaves
    // the other colours as they were.
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, heading ? Qt::white : QColor(225, 225, 225));
    label->setPalette(colours);
    if (heading) {
        QFont font = label->font();
        font.setBold(true);
        font.setPixelSize(13);
        label->setFont(font);
    }
    return label;
}

// Builds a table with fill names in row 0 and scheme names in column 0, so the bars start at cell
// (1, 1). The bar for Orange at fill 1, with row 2 and column 3 in the loops, therefore lands in
// cell (3, 4).
QWidget* barGrid(QWidget* parent)
{
    struct Scheme {
        const char* name;
        // A pointer to a member function, which lets one loop call a different colour method on
        // each row's bar.
        void (TALVENProgressBar::*apply)();
    };
    const Scheme schemes[] = {
        {"Blue", &TALVENProgressBar::setColorsBlue},     {"Green", &TALVENProgressBar::setColorsGreen},
        {"Orange", &TALVENProgressBar::setColorsOrange}, {"Red", &TALVENProgressBar::setColorsRed},
        {"Yellow", &TALVENProgressBar::setColorsYellow},
    };
    const float fills[] = {0.0f, 0.03f, 0.5f, 1.0f, 1.2f};
    // Matched to the fills by index, so both arrays must change together. The loops below count to
    // a fixed 5 and need raising when a fill or a scheme is added.
    const char* fillNames[] = {"0", "stub (0.03)", "0.5", "1", "1.2 (not clamped)"};

    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(4);
    for (int column = 0; column < 5; ++column)
        layout->addWidget(caption(QString::fromLatin1(fillNames[column]), grid), 0, column + 1);
    for (int row = 0; row < 5; ++row) {
        layout->addWidget(caption(QString::fromLatin1(schemes[row].name), grid), row + 1, 0);
        for (int column = 0; column < 5; ++column) {
            auto* bar = new TALVENProgressBar(grid);
            bar->setFixedSize(150, 20);
            (bar->*schemes[row].apply)();
            bar->setBarPercent(fills[column]);
            bar->setToolTip(TALVENProgressBar::toolTipForFraction(fills[column]));
            layout->addWidget(bar, row + 1, column + 1);
        }
    }
    // A bar that no one has configured: track only.
    auto* fresh = new TALVENProgressBar(grid);
    // Row 6 is the first one free after the header and the five schemes, so it has to move down if
    // another scheme is added.
    fresh->setFixedSize(150, 20);
    layout->addWidget(caption(QStringLiteral("No scheme"), grid), 6, 0);
    layout->addWidget(fresh, 6, 1);
    return grid;
}

// Lays the buttons out side by side, each in a column of its own above a note that names its
// state.
QWidget* buttonRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(12);

    auto addButton = [&](TALVENButton* button, const QString& note) {
        auto* column = new QVBoxLayout;
        // The width is at least 96: a size hint of 70 gives 96, a hint of 120 stays 120. The hint
        // is read here, so the title must be set before addButton is called.
        button->setFixedSize(std::max(96, button->sizeHint().width()), 26);
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addWidget(caption(note, row), 0, Qt::AlignHCenter);
        layout->addLayout(column);
    };

    auto* rest = new TALVENButton(row);
    rest->setTitle(QStringLiteral("Scan"));
    addButton(rest, QStringLiteral("at rest"));

    auto* pressed = new TALVENButton(row);
    pressed->setTitle(QStringLiteral("Sort by name"));
    // Holds the button down without a mouse press, so that the state stays visible in a still
    // picture.
    pressed->setDown(true);
    addButton(pressed, QStringLiteral("pressed"));

    auto* disabled = new TALVENButton(row);
    disabled->setTitle(QStringLiteral("Cancel"));
    disabled->setEnabled(false);
    addButton(disabled, QStringLiteral("disabled"));

    auto* old = new TALVENButton(row);
    old->setTitle(QStringLiteral("Refresh"));
    old->set10p7Mode();
    addButton(old, QStringLiteral("10.7 look"));

    auto* column = new QVBoxLayout;
    // This one keeps its natural size, because it is placed by hand and does not pass through
    // addButton.
    auto* cell = new TALVENButtonCell(row);
    cell->setText(QStringLiteral("Choose…"));
    column->addWidget(cell, 0, Qt::AlignHCenter);
    column->addWidget(caption(QStringLiteral("black title"), row), 0, Qt::AlignHCenter);
    layout->addLayout(column);
    // The stretch takes up the spare width, which keeps the buttons together at the left.
    layout->addStretch(1);
    return row;
}

QWidget* imageRow(QWidget* parent)
{
    const char* names[] = {"folder", "file", "trash", "trash_full", "_vy_but", "_vy_butp"};
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setHorizontalSpacing(18);
    layout->addWidget(caption(QStringLiteral("1x"), grid), 1, 0);
    layout->addWidget(caption(QStringLiteral("2x"), grid), 2, 0);
    for (int column = 0; column < 6; ++column) {
        const QString name = QString::fromLatin1(names[column]);
        layout->addWidget(caption(name + QStringLiteral(".png"), grid), 0, column + 1, Qt::AlignHCenter);
        for (int density = 1; density <= 2; ++density) {
            auto* image = new QLabel(grid);
            // Each file at its own pixel size, so the 2x one shows every pixel.
            QPixmap pixmap(QStringLiteral(":/%1%2.png").arg(name, density == 2 ? QStringLiteral("@2x") : QString()));
            // Qt gives a pixmap loaded from an @2x file a ratio of 2, which would show it at half
            // its pixel size.
            pixmap.setDevicePixelRatio(1.0);
            image->setPixmap(pixmap);
            layout->addWidget(image, density, column + 1, Qt::AlignCenter);
        }
    }
    return grid;
}

// One folder-table row as the sections build it: icon, name, size, bar.
QWidget* sampleRows(QWidget* parent)
{
    struct Row {
        const char* icon;
        const char* name;
        const char* size;
        float share;
    };
    // The shares are chosen to reach each colour used below: 0.92 is red, 0.83 yellow and the
    // other three blue.
    const Row rows[] = {
        {"folder", "Projects", "41.20 GB", 0.92f},
        {"folder", "Pictures", "35.02 GB", 0.83f},
        {"file", "disk-image.iso", "4.70 GB", 0.10f},
        {"trash_full", ".Trash", "812.33 MB", 0.02f},
        {"trash", ".Trash", "0.00 KB", 0.0f},
    };
    auto* box = new QWidget(parent);
    auto* layout = new QGridLayout(box);
    layout->setVerticalSpacing(2);
    for (int i = 0; i < 5; ++i) {
        const Row& row = rows[i];
        auto* icon = new QLabel(box);
        // Through QIcon, which takes the @2x file on a high-density screen.
        const QIcon image(QStringLiteral(":/%1.png").arg(QLatin1String(row.icon)));
        icon->setPixmap(image.pixmap(QSize(32, 32)));
        layout->addWidget(icon, i, 0);
        layout->addWidget(caption(QString::fromUtf8(row.name), box), i, 1);
        layout->addWidget(caption(QString::fromLatin1(row.size), box), i, 2, Qt::AlignRight);
        auto* bar = new TALVENProgressBar(box);
        bar->setFixedSize(220, 20);
        bar->setBarPercent(row.share);
        bar->setColorsBlue();
        // Blue is set first and stays for shares under 0.8. The comparison is made in double,
        // which matters at the edges: 0.8f widens to about 0.80000001 and counts as yellow, while
        // 0.9f widens to about 0.89999998 and is still yellow, not red.
        if (double(row.share) >= 0.8 && double(row.share) < 0.9)
            bar->setColorsYellow();
        else if (double(row.share) >= 0.9)
            bar->setColorsRed();
        layout->addWidget(bar, i, 3);
        layout->addWidget(caption(TALVENProgressBar::toolTipForFraction(row.share), box), i, 4);
    }
    layout->setColumnMinimumWidth(1, 140);
    layout->setColumnMinimumWidth(2, 90);
    // Column 5 holds nothing. It absorbs the extra width so that the five real columns stay close
    // together.
    layout->setColumnStretch(5, 1);
    return box;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantory"));
    installControlsAccessibility();

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("Save the window's rendering."), QStringLiteral("file"));
    QCommandLineOption quitAfter(QStringLiteral("quit-after"), QStringLiteral("Quit after so many milliseconds."),
                                 QStringLiteral("ms"));
    parser.addOption(grab);
    parser.addOption(quitAfter);
    // Handles --help and unknown options by ending the program, so no window is built in those
    // cases.
    parser.process(app);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantory"));
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, kWindowGrey);
    window.setPalette(colours);
    window.setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(&window);
    // The top margin is the height of the title bar plus 14, because the title view is not part of
    // the layout and would otherwise lie under the first heading.
    layout->setContentsMargins(24, TALVENTitleView::kDefaultTitleBarHeight + 14, 24, 18);
    layout->setSpacing(10);
    layout->addWidget(caption(QStringLiteral("Share bars"), &window, true));
    layout->addWidget(barGrid(&window));
    layout->addWidget(caption(QStringLiteral("Folder rows"), &window, true));
    layout->addWidget(sampleRows(&window));
    layout->addWidget(caption(QStringLiteral("Buttons"), &window, true));
    layout->addWidget(buttonRow(&window));
    layout->addWidget(caption(QStringLiteral("Images"), &window, true));
    layout->addWidget(imageRow(&window));
    layout->addStretch(1);

    // The title view spans the window and paints its top strip, behind the
    // rest, as the main window has it.
    auto* title = new TALVENTitleView(QRect(0, 0, 1000, 800), &window);
    title->lower();
    // The view covers the whole window, so mouse events have to pass through it.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);

    window.resize(1000, 800);
    window.move(0, 0);
    window.show();
    // No layout sizes the title view, so it is fitted by hand, after the window is shown and may
    // have been given another size than the one asked for.
    title->setGeometry(window.rect());

    if (parser.isSet(grab)) {
        const QString path = parser.value(grab);
        // The wait gives the window time to be laid out and painted. The path is copied into the
        // lambda because the local variable is gone by then, and the window as context drops the
        // call if it is destroyed first.
        QTimer::singleShot(300, &window, [&window, path] { window.grab().save(path); });
    }
    // When both options are given, the delay has to be longer than the 300 ms above, or the
    // program ends before the picture is saved. Text that is not a number counts as 0 and quits as
    // soon as the event loop runs.
    if (parser.isSet(quitAfter))
        QTimer::singleShot(parser.value(quitAfter).toInt(), &app, &QApplication::quit);
    return app.exec();
}
