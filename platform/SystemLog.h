// Diagnostic lines for the system log (syslog), never for the screen.
// Any thread may call write(); the test hook is set on the main thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class SystemLog {
public:
    SystemLog() = delete;

    // Writes one line at the informational level under the application's name.
    static void write(const QString& line);

    // While set, lines go to `observer` as well as to the log (for tests);
    // an empty function removes it.
    static void setObserver(std::function<void(const QByteArray& line)> observer);
};
