// Open panels on QFileDialog: Qt's own dialog, opened window-modal with
// open() and ended through a completion.
#include "platform/OpenPanel.h"

#include "platform/Sheet.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace {

const QString kPanelObjectName = QStringLiteral("VantoryOpenPanel");

} // namespace

struct OpenPanel::State {
    QUrl directoryURL;
    bool canChooseDirectories = false;
    bool canChooseFiles = true;
    bool allowsMultipleSelection = false;
    QString prompt;
    QString message;
    QList<QUrl> chosen;
};

OpenPanel::OpenPanel()
    : state_(std::make_shared<State>())
{
}

void OpenPanel::setDirectoryURL(const QUrl& url) { state_->directoryURL = url; }
void OpenPanel::setCanChooseDirectories(bool can) { state_->canChooseDirectories = can; }
void OpenPanel::setCanChooseFiles(bool can) { state_->canChooseFiles = can; }
void OpenPanel::setAllowsMultipleSelection(bool allows) { state_->allowsMultipleSelection = allows; }
void OpenPanel::setPrompt(const QString& prompt) { state_->prompt = prompt; }
void OpenPanel::setMessage(const QString& message) { state_->message = message; }

QUrl OpenPanel::directoryURL() const { return state_->directoryURL; }
bool OpenPanel::canChooseDirectories() const { return state_->canChooseDirectories; }
bool OpenPanel::canChooseFiles() const { return state_->canChooseFiles; }
bool OpenPanel::allowsMultipleSelection() const { return state_->allowsMultipleSelection; }
QString OpenPanel::prompt() const { return state_->prompt; }

QUrl OpenPanel::URL() const
{
    return state_->chosen.isEmpty() ? QUrl() : state_->chosen.first();
}

QList<QUrl> OpenPanel::URLs() const
{
    return state_->chosen;
}

void OpenPanel::beginSheetModalForWindow(QWidget* window, std::function<void(bool ok)> completion) const
{
    const State& settings = *state_;
    auto* dialog = new QFileDialog(window);
    dialog->setObjectName(kPanelObjectName);
    // Qt's own dialog behaves the same on every desktop and can be driven by
    // tests and assistive tools; the desktop's may run out of process.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (settings.canChooseFiles && !settings.canChooseDirectories) {
        dialog->setFileMode(settings.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    } else {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, !settings.canChooseFiles);
    }
    if (settings.directoryURL.isLocalFile())
        dialog->setDirectory(settings.directoryURL.toLocalFile());
    else
        dialog->setDirectory(QDir::homePath());
    if (!settings.prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, settings.prompt);
    if (!settings.message.isEmpty())
        dialog->setWindowTitle(settings.message);

    state_->chosen.clear();
    std::shared_ptr<State> state = state_;
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, state, completion = std::move(completion)](int result) {
                         const bool ok = result == QDialog::Accepted;
                         state->chosen.clear();
                         if (ok) {
                             const QStringList files = dialog->selectedFiles();
                             for (const QString& file : files)
                                 state->chosen.append(QUrl::fromLocalFile(file));
                         }
                         dialog->deleteLater();
                         if (completion)
                             completion(ok);
                     });
    if (window) {
        dialog->open();
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    }
}

QFileDialog* OpenPanel::visiblePanel(QWidget* window)
{
    return qobject_cast<QFileDialog*>(Sheet::visibleSheet(window, kPanelObjectName));
}

bool OpenPanel::chooseInVisiblePanel(QWidget* window, const QString& path)
{
    QFileDialog* dialog = visiblePanel(window);
    if (!dialog)
        return false;
    dialog->selectFile(path);
    // QFileDialog hides its accept(); the base call still reaches it.
    static_cast<QDialog*>(dialog)->accept();
    // The dialog stays up when it refuses what was typed.
    return !dialog->isVisible();
}

bool OpenPanel::cancelVisiblePanel(QWidget* window)
{
    QFileDialog* dialog = visiblePanel(window);
    if (!dialog)
        return false;
    dialog->reject();
    return true;
}
