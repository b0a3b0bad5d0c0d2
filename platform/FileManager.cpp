// FileManager1 calls, sent without waiting; a failed reveal falls back to
// opening the item's folder with the desktop's default handler.

#include "platform/FileManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QStringList>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

// Empty until setFolderOpener() puts something in, and empty means QDesktopServices. A local
// static exists from its first use, whatever the order of other files' statics.
std::function<void(const QUrl&)>& folderOpener()
{
    static std::function<void(const QUrl&)> opener;
    return opener;
}

void openFolder(const QByteArray& folderUri)
{
    // The URI is already percent-encoded and is parsed as such; going through decoded text would
    // lose the %XX codes of bytes that are not UTF-8.
    const QUrl url = QUrl::fromEncoded(folderUri, QUrl::StrictMode);
    if (folderOpener())
        folderOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

// Sends `method` with the one URI; `onFailure` runs with the cause when the
// call cannot be sent or comes back with an error.
void callFileManager(const QString& method, const QByteArray& uri, std::function<void(const QString&)> onFailure)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // This failure is reported before the function returns, the others later from the event loop,
    // so an `onFailure` has to work in both situations.
    if (!bus.isConnected()) {
        if (onFailure)
            onFailure(QStringLiteral("there is no session bus to reach a file manager on."));
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    // The URI is plain ASCII once percent-encoded, so the text form loses nothing.
    message << QStringList{QString::fromLatin1(uri)} << QString();
    // The arguments are the list of URIs and an empty startup id. The application object owns the
    // watcher, so one still waiting at exit is deleted with it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [onFailure = std::move(onFailure)](QDBusPendingCallWatcher* call) {
                         if (call->isError() && onFailure) {
                             const QDBusError error = call->error();
                             // With these three nobody took the call, so the cause says what to
                             // install; other errors are passed on with their own message.
                             const bool nobody = error.type() == QDBusError::ServiceUnknown
                                                 || error.type() == QDBusError::NoServer
                                                 || error.type() == QDBusError::Disconnected;
                             onFailure(nobody ? QStringLiteral("no file manager offers it on the session bus (%1). "
                                                               "Install one that does, such as the nautilus, "
                                                               "dolphin, nemo or thunar package.")
                                                    .arg(kService)
                                              : QStringLiteral("the file manager answered: %1").arg(error.message()));
                         }
                         // The watcher is still emitting its signal here, so its deletion is left
                         // to the event loop.
                         call->deleteLater();
                     });
}

} // namespace

QByteArray FileManager::fileUriForPath(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return {};
    std::string collapsed;
    collapsed.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !collapsed.empty() && collapsed.back() == '/')
            continue;
        collapsed.push_back(c);
    }
    const QByteArray bytes(collapsed.data(), static_cast<qsizetype>(collapsed.size()));
    // "/" stays as it is to keep the path's structure, while "?", "#" and "%" are encoded, so that
    // a name holding one is not read as a query, a fragment or an escape.
    return QByteArrayLiteral("file://") + bytes.toPercentEncoding("/");
}

std::string FileManager::parentFolderOfPath(const std::string& path)
{
    std::string folder = path;
    // Without this, "/a/b/" would give "/a/b" instead of "/a". The size check keeps a lone "/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return {};
    folder.erase(slash);
    // A run of slashes leaves some behind: "/a//b" is cut to "/a/", then to "/a". For "/etc" the
    // cut leaves nothing, which stands for "/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder.empty() ? std::string("/") : folder;
}

bool FileManager::revealItem(const std::string& path)
{
    const QByteArray uri = fileUriForPath(path);
    if (uri.isEmpty())
        return false;
    const QByteArray folderUri = fileUriForPath(parentFolderOfPath(path));
    // The folder's URI is captured by value because the answer may come after this function has
    // returned. True therefore means that the path was usable, not that the item is shown.
    callFileManager(QStringLiteral("ShowItems"), uri, [folderUri](const QString&) { openFolder(folderUri); });
    return true;
}

bool FileManager::showItemProperties(const std::string& path, std::function<void(const QString& cause)> onFailure)
{
    const QByteArray uri = fileUriForPath(path);
    if (uri.isEmpty())
        return false;
    callFileManager(QStringLiteral("ShowItemProperties"), uri, std::move(onFailure));
    return true;
}

void FileManager::setFolderOpener(std::function<void(const QUrl& folder)> opener)
{
    folderOpener() = std::move(opener);
}
