// Alerts on QMessageBox: a window-modal sheet opened with open() and ended
// through a completion, or an application-modal exec().
#include "platform/Alert.h"

#include "platform/PlainText.h"
#include "platform/Sheet.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {

const QString kAlertObjectName = QStringLiteral("VantoryAlert");
// Each button carries its return code in this dynamic property; returnCodeOf and
// answerVisibleAlert read it back from there.
const char* const kReturnCodeProperty = "returnCode";

int returnCodeOf(const QMessageBox* box)
{
    const QAbstractButton* clicked = box->clickedButton();
    // A box closed without a button, or by a button that carries no code, counts as aborted, so
    // the completion is still called with a definite value.
    if (!clicked)
        return Alert::AbortReturn;
    bool ok = false;
    const int code = clicked->property(kReturnCodeProperty).toInt(&ok);
    return ok ? code : Alert::AbortReturn;
}

} // namespace

void Alert::addButtonWithTitle(const QString& title)
{
    buttonTitles_.append(title);
}

// Builds the box for all the ways to show an alert. Without a parent the caller has to see to its
// deletion, as each of them does.
QMessageBox* Alert::makeBox(QWidget* parent) const
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(kAlertObjectName);
    box->setWindowTitle(QGuiApplication::applicationDisplayName());
    // The texts may carry names and paths: plain text, never markup, and
    // a long name may break anywhere so that the sheet fits the screen.
    box->setTextFormat(Qt::PlainText);
    box->setText(PlainText::breakable(messageText_));
    box->setInformativeText(PlainText::breakable(informativeText_));
    // Qt creates this label only when an informative text is set, so the search has to follow
    // setInformativeText; with an empty text there may be none.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    switch (style_) {
    case Warning:
        box->setIcon(QMessageBox::Warning);
        break;
    case Informational:
        box->setIcon(QMessageBox::Information);
        break;
    case Critical:
        box->setIcon(QMessageBox::Critical);
        break;
    }

    const QStringList titles = buttonTitles_.isEmpty() ? QStringList{QStringLiteral("OK")} : buttonTitles_;
    QPushButton* escape = nullptr;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QString& title = titles[i];
        const bool isCancel = title.compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0;
        const QMessageBox::ButtonRole role
            = i == 0 ? QMessageBox::AcceptRole : (isCancel ? QMessageBox::RejectRole : QMessageBox::ActionRole);
        QPushButton* button = box->addButton(title, role);
        // Codes follow the order in which the titles were added: the third button returns
        // FirstButtonReturn + 2.
        button->setProperty(kReturnCodeProperty, FirstButtonReturn + static_cast<int>(i));
        // The first button is the default until the one asked for comes by. With defaultReturn_ at
        // FirstButtonReturn + 1, the first is set and then replaced by the second.
        if (FirstButtonReturn + static_cast<int>(i) == defaultReturn_ || (i == 0 && !box->defaultButton()))
            box->setDefaultButton(button);
        // An escape index that was set wins; a negative one means none, and then the first button
        // titled Cancel, in any case of letters, answers the Escape key.
        if (i == escapeIndex_ || (escapeIndex_ < 0 && isCancel && !escape))
            escape = button;
    }
    // A lone button also answers Escape, whatever its title.
    if (!escape && escapeIndex_ < 0 && titles.size() == 1)
        escape = box->defaultButton();
    if (escape)
        box->setEscapeButton(escape);
    return box;
}

void Alert::beginSheetModalForWindow(QWidget* window, std::function<void(int returnCode)> completion) const
{
    QMessageBox* box = makeBox(window);
    // The code is read from the clicked button, not from the signal's number, which does not carry
    // our return codes. The box is deleted later because it is still sending this signal.
    QObject::connect(box, &QDialog::finished, box, [box, completion = std::move(completion)](int) {
        const int code = returnCodeOf(box);
        box->deleteLater();
        if (completion)
            completion(code);
    });
    // open() makes the box modal to its parent window only; without a window it blocks the whole
    // application instead. Neither call waits for the answer.
    if (window) {
        box->open();
    } else {
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
}

void Alert::showMessage(QWidget* window, const QString& text)
{
    Alert alert;
    alert.addButtonWithTitle(QStringLiteral("ok"));
    alert.setMessageText(QStringLiteral("Vantory Message"));
    alert.setInformativeText(text);
    alert.setAlertStyle(Warning);
    alert.beginSheetModalForWindow(window, [](int) {});
}

void Alert::beginModalOverWindow(QWidget* window, std::function<void(int returnCode)> completion) const
{
    if (!window) {
        beginSheetModalForWindow(nullptr, std::move(completion));
        return;
    }
    QMessageBox* box = makeBox(window);
    QObject::connect(box, &QDialog::finished, box, [box, completion = std::move(completion)](int) {
        const int code = returnCodeOf(box);
        box->deleteLater();
        if (completion)
            completion(code);
    });
    // Unlike a sheet, this blocks all windows of the application, though the box still belongs to
    // the given one.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

int Alert::runModal() const
{
    // exec() returns only when the box is closed, so it can be owned here and its code read before
    // it is destroyed.
    std::unique_ptr<QMessageBox> box(makeBox(nullptr));
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
    return returnCodeOf(box.get());
}

QMessageBox* Alert::visibleAlert(QWidget* window)
{
    // Found by the object name that makeBox gives each alert, which tells alerts from other
    // sheets.
    return qobject_cast<QMessageBox*>(Sheet::visibleSheet(window, kAlertObjectName));
}

bool Alert::answerVisibleAlert(QWidget* window, int returnCode)
{
    QMessageBox* box = visibleAlert(window);
    if (!box)
        return false;
    const QList<QAbstractButton*> buttons = box->buttons();
    for (QAbstractButton* button : buttons) {
        if (button->property(kReturnCodeProperty).toInt() == returnCode) {
            // A real click, so the box ends as it would for the user and its completion runs with
            // this code.
            button->click();
            return true;
        }
    }
    return false;
}
