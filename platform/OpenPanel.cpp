// Open panels on QFileDialog, the desktop's native one or Qt's own, opened
// window-modal with open() and ended through a completion; the document
// portal's paths are resolved over D-Bus.
#include "platform/OpenPanel.h"

#include "platform/Alert.h"
#include "platform/UserDefaults.h"
#include "platform/Sheet.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// Set on each dialog in beginSheetModalForWindow() and searched for in visiblePanel(); the two
// must use the same name, or the panel is not found.
const QString kPanelObjectName = QStringLiteral("VantoryOpenPanel");

const QString kDocumentsService = QStringLiteral("org.freedesktop.portal.Documents");
const QString kDocumentsPath = QStringLiteral("/org/freedesktop/portal/documents");
// Limits one blocking call, during which the main thread waits. Resolving one document path can
// take two calls, so up to ten seconds, and that again for the next chosen file.
constexpr int kPortalTimeoutMs = 5000;

// A byte string of the portal (a path ending in a NUL) as a path.
QString portalPath(const QByteArray& bytes)
{
    // The trailing NUL must go before decoding: kept in the string, it would spoil the prefix
    // comparison and anything appended to the path.
    QByteArray path = bytes;
    while (path.endsWith('\0'))
        path.chop(1);
    return QFile::decodeName(path);
}

QDBusMessage documentsCall(const QString& method)
{
    // The portal's interface has the same name as its service, so the constant serves as both the
    // first and the third argument.
    return QDBusMessage::createMethodCall(kDocumentsService, kDocumentsPath, kDocumentsService, method);
}

// The document store's mount point: the portal's answer, else the usual
// place under $XDG_RUNTIME_DIR (which is only for telling its paths apart).
QString documentStoreFolder(bool* fromPortal)
{
    *fromPortal = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The reply is valid only if it carries a byte array, so an error, a timeout or an answer
        // of another type falls through to the guess below.
        const QDBusReply<QByteArray> reply = bus.call(documentsCall(QStringLiteral("GetMountPoint")),
                                                      QDBus::Block, kPortalTimeoutMs);
        if (reply.isValid() && !reply.value().isEmpty()) {
            *fromPortal = true;
            return QDir::cleanPath(portalPath(reply.value()));
        }
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // On this way out *fromPortal stays false, which keeps localPathOfChosen() from asking for
    // host paths and selects the "cannot be reached" wording.
    return runtime.isEmpty() ? QString() : QDir::cleanPath(runtime + QStringLiteral("/doc"));
}

// The sheet saying that a chosen item cannot be used.
void tellRefused(QWidget* window, const QString& path, const QString& why, bool folders)
{
    Alert alert;
    alert.addButtonWithTitle(QStringLiteral("ok"));
    alert.setMessageText(QStringLiteral("Vantory Message"));
    // A path that ends in a slash has an empty file name; the whole path is shown then, so the
    // quotes are not left empty.
    const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
    // Both values go into one arg() call, which replaces the markers in a single pass: a file
    // named "a%2" keeps its "%2" instead of having the reason put there.
    alert.setInformativeText((folders ? QStringLiteral("The folder \u201c%1\u201d cannot be scanned: %2.")
                                      : QStringLiteral("The file \u201c%1\u201d cannot be opened: %2."))
                                 .arg(name, why));
    alert.setAlertStyle(Alert::Warning);
    alert.beginSheetModalForWindow(window, nullptr);
}

} // namespace

bool OpenPanel::usesDesktopChooser()
{
    return usesDesktopChooser(QGuiApplication::platformName());
}

bool OpenPanel::usesDesktopChooser(const QString& platform)
{
    // Any one of the three conditions is enough for Qt's own dialog; the desktop's chooser is the
    // answer only when all of them fail.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    if (qEnvironmentVariable("VANTORY_QT_FILE_DIALOG") == QLatin1String("1"))
        return false;
    return !UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("useQtFileDialog")).toBool();
}

QString OpenPanel::localPathOfChosen(const QString& path, QString* why)
{
    // Cleaned first, so that doubled slashes and ".." parts are gone before the prefix comparisons
    // below.
    const QString clean = QDir::cleanPath(path);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Most paths are plain ones: the bus is asked only about a path that
    // may lie in the document store.
    if (runtime.isEmpty() || !clean.startsWith(QDir::cleanPath(runtime) + QLatin1Char('/')))
        return clean;
    bool fromPortal = false;
    const QString store = documentStoreFolder(&fromPortal);
    // The added slash makes the match end at a folder boundary: with the store at
    // /run/user/1000/doc, a path in /run/user/1000/docs is returned as it is, and so is the store
    // folder itself.
    if (store.isEmpty() || !clean.startsWith(store + QLatin1Char('/')))
        return clean;

    // ID/NAME[/rest]: the document's host path stands for ID/NAME.
    const QStringList parts = clean.mid(store.size() + 1).split(QLatin1Char('/'));
    const QString id = parts.value(0);
    QString host;
    if (fromPortal && parts.size() >= 2) {
        QDBusMessage call = documentsCall(QStringLiteral("GetHostPaths"));
        call << QStringList{id};
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kPortalTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const auto paths = qdbus_cast<QMap<QString, QByteArray>>(reply.arguments().constFirst());
            // value() gives an empty array for an ID the portal left out, so an unknown document
            // ends in the refusal below, as an error reply does.
            host = portalPath(paths.value(id));
        }
    }
    // A relative host path is refused too, since it would be read against this process's working
    // folder. A path with an ID but no NAME also ends here, because the portal was not asked.
    if (host.isEmpty() || !QDir::isAbsolutePath(host)) {
        if (why) {
            *why = fromPortal ? QStringLiteral("the document portal does not say where it is stored")
                              : QStringLiteral("the document portal cannot be reached");
        }
        return QString();
    }
    // The host path is NAME's; what follows NAME lies inside it.
    const QStringList rest = parts.mid(2);
    return QDir::cleanPath(rest.isEmpty() ? host : host + QLatin1Char('/') + rest.join(QLatin1Char('/')));
}

// Shared by all copies of a panel and by the handler of an open dialog. The settings are read when
// the dialog is built; chosen is filled only when it is accepted and every path resolves.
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
    // Setters called after this method returns do not alter the dialog already showing; only
    // canChooseDirectories is read again at the end, for the wording of a refusal.
    const State& settings = *state_;
    auto* dialog = new QFileDialog(window);
    dialog->setObjectName(kPanelObjectName);
    // Set before the other properties, as Qt asks: this option decides which dialog the later
    // settings are applied to.
    dialog->setOption(QFileDialog::DontUseNativeDialog, !usesDesktopChooser());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (settings.canChooseFiles && !settings.canChooseDirectories) {
        dialog->setFileMode(settings.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    } else {
        // Reached for folders only, for both kinds, and also when neither is allowed, which
        // therefore acts as a folder chooser. Multiple selection has no effect in this mode.
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, !settings.canChooseFiles);
    }
    // An unset or non-file URL starts the panel in the home folder.
    if (settings.directoryURL.isLocalFile())
        dialog->setDirectory(settings.directoryURL.toLocalFile());
    else
        dialog->setDirectory(QDir::homePath());
    if (!settings.prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, settings.prompt);
    if (!settings.message.isEmpty())
        dialog->setWindowTitle(settings.message);

    // Clears the previous answer, so URL() is empty while the panel is open. The method is const,
    // but that covers the pointer and not the shared State.
    state_->chosen.clear();
    std::shared_ptr<State> state = state_;
    // The handler holds the State itself and not this object, so the caller's OpenPanel may go out
    // of scope before the answer. With the dialog as context, the connection ends when the dialog
    // is destroyed.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, state, completion = std::move(completion)](int result) {
                         bool ok = result == QDialog::Accepted;
                         state->chosen.clear();
                         QString refused;
                         QString why;
                         if (ok) {
                             const QStringList files = dialog->selectedFiles();
                             // One path that cannot be resolved refuses the whole selection: the
                             // loop stops there, and the URLs gathered so far are dropped below.
                             for (const QString& file : files) {
                                 const QString local = localPathOfChosen(file, &why);
                                 if (local.isEmpty()) {
                                     refused = file;
                                     break;
                                 }
                                 state->chosen.append(QUrl::fromLocalFile(local));
                             }
                         }
                         QWidget* window = dialog->parentWidget();
                         // Deferred, because the dialog is still emitting finished() here and owns
                         // the connection this handler runs from; chooseInVisiblePanel() also
                         // still looks at it after accept().
                         dialog->deleteLater();
                         if (!refused.isEmpty()) {
                             state->chosen.clear();
                             ok = false;
                             tellRefused(window, refused, why, state->canChooseDirectories);
                         }
                         // Called last, when chosen already holds its final value, so the
                         // completion can read URL() and may show the same panel again.
                         if (completion)
                             completion(ok);
                     });
    if (window) {
        dialog->open();
    } else {
        // open() would make the dialog window-modal, so without a window the modality is set by
        // hand. show() is used rather than exec() to keep the call from blocking.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    }
}

QFileDialog* OpenPanel::visiblePanel(QWidget* window)
{
    // The cast gives nullptr both when nothing is found and when the sheet found is not a
    // QFileDialog.
    return qobject_cast<QFileDialog*>(Sheet::visibleSheet(window, kPanelObjectName));
}

// accept() emits finished() directly, so when this returns true the completion has already run and
// URL() can be read at once.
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
    // Goes through the same finished() handler as a user's Cancel, so the completion has received
    // false before this returns.
    dialog->reject();
    return true;
}
