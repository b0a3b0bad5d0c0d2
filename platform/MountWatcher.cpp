// An exception notifier (POLLPRI) on the open table, and a single-shot timer
// that restarts with every mark so that a burst is read once.

#include "platform/MountWatcher.h"

#include "platform/MountTable.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

MountWatcher::MountWatcher(QObject* parent)
    : MountWatcher(QString::fromLatin1(MountTable::kSelfMountInfo), parent)
{
}

MountWatcher::MountWatcher(const QString& path, QObject* parent)
    : QObject(parent)
{
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &MountWatcher::settled);
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    lastText_ = readAll();
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, &MountWatcher::marked);
}

MountWatcher::~MountWatcher()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

QByteArray MountWatcher::readAll() const
{
    QByteArray text;
    if (::lseek(fd_, 0, SEEK_SET) < 0)
        return text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, got);
    }
    return text;
}

void MountWatcher::marked()
{
    // poll() itself clears the mark as it reports it, so nothing is read
    // until the burst has settled.
    ++wakeCount_;
    settle_.start();
}

void MountWatcher::settled()
{
    QByteArray text = readAll();
    if (text == lastText_)
        return;
    lastText_ = std::move(text);
    emit mountsChanged();
}
