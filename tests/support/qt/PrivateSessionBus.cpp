// Starts dbus-daemon with a minimal configuration (no service activation, so
// only the services a test registers exist) and reads the address it prints.

#include "tests/support/qt/PrivateSessionBus.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantory::test {

namespace {

// Runs one dbus-daemon as a child of the test process, started when instance() is first called.
// start() writes the configuration, forks, and reads the daemon's address back through a pipe. It
// then publishes the address in the environment, so the first call has to come before the process
// opens its session bus. The constructor cleans up after a failed start, and the destructor ends a
// running daemon.
constexpr int kStartTimeoutMs = 10000;

QByteArray configuration(const QString& socketFolder)
{
    // With unix:dir the daemon picks the socket's name inside the folder itself, so the address is
    // known only once it prints it. The policy lets a test own whatever service name it needs.
    return QByteArrayLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir=") +
           QFile::encodeName(socketFolder) +
           QByteArrayLiteral(
               "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n");
}

} // namespace

PrivateSessionBus& PrivateSessionBus::instance()
{
    static PrivateSessionBus bus;
    return bus;
}

PrivateSessionBus::PrivateSessionBus()
{
    if (!start()) {
        // A start can fail before the fork or after it. The check matters because kill with -1
        // would signal every process the user may signal; waitpid reaps the child.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        address_.clear();
    }
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool PrivateSessionBus::start()
{
    if (!folder_.isValid()) {
        error_ = QStringLiteral("no temporary folder for the bus");
        return false;
    }
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        error_ = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    const QString configPath = folder_.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(configuration(folder_.path())) < 0) {
        error_ = QStringLiteral("cannot write %1").arg(configPath);
        return false;
    }
    // Closing flushes the buffered text, so the daemon finds the file complete.
    config.close();

    // Everything the child needs is made before fork: between fork and exec
    // only async-signal-safe calls are allowed.
    const QByteArray daemonPath = QFile::encodeName(daemon);
    const QByteArray configArgument = "--config-file=" + QFile::encodeName(configPath);
    // --nofork keeps the daemon in the forked child, so pid_ is the process to stop. Descriptor 1
    // is the pipe by the time the daemon starts.
    const char* argv[] = {daemonPath.constData(), configArgument.constData(), "--nofork", "--print-address=1",
                          nullptr};

    int fds[2];
    if (pipe(fds) != 0) {
        error_ = QStringLiteral("pipe failed");
        return false;
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        close(fds[0]);
        close(fds[1]);
        error_ = QStringLiteral("fork failed");
        return false;
    }
    if (pid_ == 0) {
        // The daemon goes when the test process does, even on a crash.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid shows that case.
        if (getppid() != parent)
            _exit(1);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execv(argv[0], const_cast<char* const*>(argv));
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // With the parent's write end closed, a daemon that dies gives end of file at once instead of
    // a wait for the timeout.
    close(fds[1]);

    QByteArray printed;
    while (!printed.contains('\n')) {
        pollfd waitFor{fds[0], POLLIN, 0};
        // The limit applies to each wait, not to the whole loop. A signal that interrupts the wait
        // starts it again.
        const int ready = poll(&waitFor, 1, kStartTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[512];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // The line may arrive in pieces, so they are collected until a newline is in.
        printed.append(buffer, n);
    }
    close(fds[0]);
    if (!printed.contains('\n')) {
        error_ = QStringLiteral("dbus-daemon printed no address");
        return false;
    }
    address_ = QString::fromLocal8Bit(printed.left(printed.indexOf('\n')).trimmed());
    // Child processes started later inherit this address as well.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLocal8Bit());
    return true;
}

QDBusConnection PrivateSessionBus::connect(const QString& connectionName) const
{
    return QDBusConnection::connectToBus(address_, connectionName);
}

} // namespace vantory::test
