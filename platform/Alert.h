// A message with buttons, shown as a sheet on a window (window-modal, the
// call returns at once) or application-modal with runModal(). Main thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QMessageBox;
class QWidget;

// Alert is a plain value: beginSheetModalForWindow() copies what it needs,
// so the Alert may go out of scope while its sheet is still up. The sheet
// belongs to its window; if the window goes first, the completion is never
// called.
class Alert {
public:
    enum AlertStyle { Warning, Informational, Critical };

    // The first button added answers FirstButtonReturn, the next one more.
    static constexpr int FirstButtonReturn = 1000;
    static constexpr int SecondButtonReturn = 1001;
    static constexpr int ThirdButtonReturn = 1002;
    // The sheet was ended without any of its buttons (closed by code).
    static constexpr int AbortReturn = -1001;

    // The first button is the default one (Return); a button titled
    // "Cancel", or the only button, also answers Escape.
    void addButtonWithTitle(const QString& title);
    void setMessageText(const QString& text) { messageText_ = text; }
    void setInformativeText(const QString& text) { informativeText_ = text; }
    void setAlertStyle(AlertStyle style) { style_ = style; }
    // Which button answers Return instead of the first one (a return code),
    // for a question whose safe answer is not the first button.
    void setDefaultButtonReturn(int returnCode) { defaultReturn_ = returnCode; }
    int defaultButtonReturn() const { return defaultReturn_; }
    // The button (0 for the first added) that Escape and the window's close
    // button answer, in place of the rule above; -1 puts the rule back.
    void setEscapeButtonIndex(int index) { escapeIndex_ = index; }
    int escapeButtonIndex() const { return escapeIndex_; }

    const QStringList& buttonTitles() const { return buttonTitles_; }
    const QString& messageText() const { return messageText_; }
    const QString& informativeText() const { return informativeText_; }
    AlertStyle alertStyle() const { return style_; }

    // Shows the alert on `window` and returns before it is answered; the
    // completion gets the chosen button's return code once the sheet has
    // closed. A null window shows it application-modal, still without
    // blocking. An alert with no buttons gets one titled "OK".
    void beginSheetModalForWindow(QWidget* window, std::function<void(int returnCode)> completion) const;

    // The application's message on `window`: "Vantory Message" over `text`,
    // one "ok", warning style, as a sheet (application-modal for a null
    // window); returns at once.
    static void showMessage(QWidget* window, const QString& text);

    // Shows the alert application-modal and waits for the answer.
    int runModal() const;
    // Shows it application-modal over `window` (centred on it and kept above
    // it) and returns before it is answered; the completion as for a sheet.
    // A null window: as beginSheetModalForWindow(nullptr, ...).
    void beginModalOverWindow(QWidget* window, std::function<void(int returnCode)> completion) const;

    // The alert sheet showing on `window` (the application-modal one for a
    // null window), or nullptr: how tests and scripts answer it. Each of its
    // buttons carries its return code in the property "returnCode".
    static QMessageBox* visibleAlert(QWidget* window = nullptr);
    // Clicks the button with that return code on the visible alert; false
    // when there is no such alert or button.
    static bool answerVisibleAlert(QWidget* window, int returnCode);

private:
    QMessageBox* makeBox(QWidget* parent) const;

    QStringList buttonTitles_;
    QString messageText_;
    QString informativeText_;
    AlertStyle style_ = Warning;
    int defaultReturn_ = FirstButtonReturn;
    int escapeIndex_ = -1;
};
