// Tells when the mount table changes: the kernel marks /proc/self/mountinfo
// with POLLPRI on every mount and unmount (the file is always readable, so
// only that condition is watched). A burst of changes gives one
// mountsChanged() once it has settled, and only when the table's text did
// change. Made, used and signalled on the main thread.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

class MountWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr int kSettleMs = 100;

    explicit MountWatcher(QObject* parent = nullptr);
    // Watches another file of the same kind; for tests.
    MountWatcher(const QString& path, QObject* parent);
    ~MountWatcher() override;

    // False when the file could not be opened; nothing is then signalled.
    bool isWatching() const { return fd_ >= 0; }
    // How many times the kernel has marked the file since the start.
    int wakeCount() const { return wakeCount_; }

signals:
    void mountsChanged();

private:
    void marked();
    void settled();
    QByteArray readAll() const;

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer settle_;
    QByteArray lastText_;
    int wakeCount_ = 0;
};
