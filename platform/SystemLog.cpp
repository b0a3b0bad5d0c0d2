// The system log through syslog(3), opened once with the application's name.

#include "platform/SystemLog.h"

#include "VantoryBuildInfo.h"

#include <mutex>
#include <syslog.h>

namespace {

std::mutex& observerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(const QByteArray&)>& observer()
{
    static std::function<void(const QByteArray&)> function;
    return function;
}

} // namespace

void SystemLog::write(const QString& line)
{
    static std::once_flag opened;
    // openlog keeps the pointer it is given, so the name must live on.
    std::call_once(opened, [] { ::openlog(VANTORY_APP_NAME, LOG_PID, LOG_USER); });
    const QByteArray bytes = line.toUtf8();
    // The line is an argument, never the format: names may hold '%'.
    ::syslog(LOG_INFO, "%s", bytes.constData());
    std::lock_guard lock(observerMutex());
    if (observer())
        observer()(bytes);
}

void SystemLog::setObserver(std::function<void(const QByteArray& line)> function)
{
    std::lock_guard lock(observerMutex());
    observer() = std::move(function);
}
