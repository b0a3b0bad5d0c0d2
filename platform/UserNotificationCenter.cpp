// Notify calls over QtDBus. The call is sent asynchronously and its answer
// dropped, so a scanning thread never waits on a slow or absent server.

#include "platform/UserNotificationCenter.h"

#include "platform/UserNotificationActions.h"
#include "platform/UserNotificationCenterDelegate.h"

#include "VantoryBuildInfo.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QThread>
#include <QVariantMap>

#include <atomic>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QString uniqueConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("vantory-notifications-%1").arg(next++);
}

// The "image-data" hint: raw RGBA pixels, (iiibiiay).
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

} // namespace

Q_DECLARE_METATYPE(NotificationImage)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample
        >> image.channels >> image.data;
    argument.endStructure();
    return argument;
}

// The application's icon as the hint carries it, drawn once from the copy
// compiled into the program: the icon theme has it only once installed.
const NotificationImage& applicationImage()
{
    static const NotificationImage image = [] {
        qDBusRegisterMetaType<NotificationImage>();
        constexpr int kSide = 64;
        QImage drawn(kSide, kSide, QImage::Format_RGBA8888);
        drawn.fill(Qt::transparent);
        QSvgRenderer renderer(QStringLiteral(":/" VANTORY_APP_ID ".svg"));
        if (renderer.isValid()) {
            QPainter painter(&drawn);
            renderer.render(&painter);
        }
        NotificationImage made;
        made.width = drawn.width();
        made.height = drawn.height();
        made.rowStride = static_cast<int>(drawn.bytesPerLine());
        made.data = QByteArray(reinterpret_cast<const char*>(drawn.constBits()), drawn.sizeInBytes());
        return made;
    }();
    return image;
}

// Servers that read markup in the body read "&", "<" and ">" as markup;
// names and paths are text.
QString escapedBody(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            escaped += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QLatin1String("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

QDBusMessage notifyMessage(const UserNotification& notification)
{
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(VANTORY_APP_ID));
    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(applicationImage()));
    if (notification.playsDefaultSound)
        hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(UserNotificationCenter::kDefaultSoundName));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // A click on the notification (the "default" action) leads back to
    // what it is about; the label is for servers that show it as a button.
    const QStringList actions = notification.userInfo.isEmpty()
                                    ? QStringList()
                                    : QStringList{QStringLiteral("default"), QStringLiteral("Show")};
    message << QStringLiteral(VANTORY_APP_NAME)            // app_name
            << uint(0)                                     // replaces_id: a new notification
            << QStringLiteral(VANTORY_APP_ID)              // app_icon: the theme's name for our icon
            << notification.title                          // summary
            << escapedBody(notification.informativeText)   // body
            << actions                                     // actions
            << hints                                       // hints
            << int(-1);                                    // expire_timeout: the server's choice
    return message;
}

} // namespace

// The clicks' bookkeeping, made on the main thread on the first delivery
// that has an action.
struct UserNotificationCenter::Clicks {
    std::unique_ptr<UserNotificationActions> actions;
};

UserNotificationCenter& UserNotificationCenter::defaultCenter()
{
    // Never destroyed: scanning threads may post while the process ends.
    static auto* center = new UserNotificationCenter();
    return *center;
}

UserNotificationCenter::UserNotificationCenter()
    : clicks_(std::make_shared<Clicks>())
{
}

UserNotificationCenter::UserNotificationCenter(const QString& busAddress)
    : busAddress_(busAddress)
    , connectionName_(uniqueConnectionName())
    , clicks_(std::make_shared<Clicks>())
{
}

UserNotificationCenter::~UserNotificationCenter()
{
    clicks_.reset();
    std::lock_guard lock(connectionMutex_);
    if (!connectionName_.isEmpty() && connected_)
        QDBusConnection::disconnectFromBus(connectionName_);
}

void UserNotificationCenter::setDelegate(UserNotificationCenterDelegate* delegate)
{
    std::lock_guard lock(delegateMutex_);
    delegate_ = delegate;
}

UserNotificationCenterDelegate* UserNotificationCenter::delegate() const
{
    std::lock_guard lock(delegateMutex_);
    return delegate_;
}

bool UserNotificationCenter::connection(QDBusConnection& out)
{
    if (busAddress_.isEmpty()) {
        out = QDBusConnection::sessionBus();
        return out.isConnected();
    }
    // A failed connection is dropped and tried again at the next delivery:
    // connecting to an address nobody listens on fails at once.
    std::lock_guard lock(connectionMutex_);
    if (!connected_) {
        QDBusConnection made = QDBusConnection::connectToBus(busAddress_, connectionName_);
        if (!made.isConnected()) {
            QDBusConnection::disconnectFromBus(connectionName_);
            return false;
        }
        connected_ = true;
    }
    out = QDBusConnection(connectionName_);
    if (out.isConnected())
        return true;
    // The bus went away since; connect afresh next time.
    QDBusConnection::disconnectFromBus(connectionName_);
    connected_ = false;
    return false;
}

void UserNotificationCenter::deliverNotification(const QString& title, const QString& informativeText,
                                                 bool withDefaultSound)
{
    deliverNotification(UserNotification{title, informativeText, withDefaultSound, {}, {}});
}

void UserNotificationCenter::deliverNotification(const UserNotification& notification)
{
    {
        // Held while the delegate answers, so that setDelegate(nullptr) on
        // another thread cannot let the delegate go mid-question.
        std::lock_guard lock(delegateMutex_);
        if (delegate_ && !delegate_->shouldPresentNotification(*this, notification))
            return;
    }
    QDBusConnection bus(QString{});
    if (!connection(bus))
        return;
    // Nothing is reported back, and an error reply (no server on the bus)
    // is simply discarded. A notification with an action has its answer,
    // the server's id for it, taken in on the main thread.
    const QDBusPendingCall call = bus.asyncCall(notifyMessage(notification), kCallTimeoutMs);
    if (notification.userInfo.isEmpty())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    std::weak_ptr<Clicks> clicks = clicks_;
    auto track = [this, clicks, bus, call, notification] {
        const std::shared_ptr<Clicks> alive = clicks.lock();
        if (!alive)
            return;
        if (!alive->actions)
            alive->actions = std::make_unique<UserNotificationActions>(
                [this](const UserNotification& clicked) { activated(clicked); });
        alive->actions->listenOn(bus);
        alive->actions->track(call, notification);
    };
    if (QThread::currentThread() == app->thread())
        track();
    else
        QMetaObject::invokeMethod(app, track, Qt::QueuedConnection);
}

int UserNotificationCenter::shownNotificationCount() const
{
    return clicks_ && clicks_->actions ? static_cast<int>(clicks_->actions->pendingCount()) : 0;
}

void UserNotificationCenter::activated(const UserNotification& notification)
{
    std::lock_guard lock(delegateMutex_);
    if (delegate_)
        delegate_->didActivateNotification(*this, notification);
}
