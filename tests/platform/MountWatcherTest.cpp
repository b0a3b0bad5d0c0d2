// The mount watcher for real: tmpfs mounts made and undone by the test are
// reported on the main thread, a burst as one change once it settles, and a
// mark that leaves the table as it was is not reported. Mounting needs root,
// as in CI; elsewhere the test is skipped.

#include "platform/MountWatcher.h"

#include "tests/support/std/TemporaryFolder.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sched.h>
#include <sys/mount.h>

namespace {

using vantory::test::TemporaryFolder;

// Other tests mount and unmount at the same time; in a mount namespace of
// this process's own, with nothing propagated in, their mounts stay out of
// the table. (One exception remains: a mount copied in at the start whose
// folder another test then removes is detached here too, so the counts
// below allow one stray change.)
bool ownMountNamespace(std::string* why)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = std::string("no mount namespace of our own (needs root): ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Mounts a small tmpfs, or says why it cannot.
bool mountTmpfs(const std::string& point, std::string* why)
{
    if (::mount("vantory-test", point.c_str(), "tmpfs", 0, "size=64k") == 0)
        return true;
    if (why)
        *why = std::string("cannot mount a tmpfs (needs root): ") + std::strerror(errno);
    return false;
}

TEST(MountWatcher, reportsMountsAndUnmountsOnTheMainThreadAndABurstOnce)
{
    TemporaryFolder folder;
    folder.makeFolder("probe");
    std::string why;
    if (!ownMountNamespace(&why))
        GTEST_SKIP() << why;
    if (!mountTmpfs(folder.file("probe"), &why))
        GTEST_SKIP() << why;
    ::umount2(folder.file("probe").c_str(), MNT_DETACH);

    MountWatcher watcher;
    ASSERT_TRUE(watcher.isWatching());
    int changes = 0;
    bool onMainThread = true;
    QObject::connect(&watcher, &MountWatcher::mountsChanged, [&] {
        ++changes;
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });

    folder.makeFolder("one");
    ASSERT_TRUE(mountTmpfs(folder.file("one"), &why)) << why;
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes >= 1; }, 5000)) << "the mount was not reported";
    const int mounted = changes;
    ::umount2(folder.file("one").c_str(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes > mounted; }, 5000)) << "the unmount was not reported";

    // Ten mounts in a row, then their unmounts, without a pause: one change
    // each way at most, since the burst settles only at the end.
    const int before = changes;
    const int wakesBefore = watcher.wakeCount();
    for (int i = 0; i < 10; ++i) {
        folder.makeFolder("b" + std::to_string(i));
        ASSERT_TRUE(mountTmpfs(folder.file("b" + std::to_string(i)), &why)) << why;
    }
    for (int i = 0; i < 10; ++i)
        ::umount2(folder.file("b" + std::to_string(i)).c_str(), 0);
    QTest::qWait(MountWatcher::kSettleMs * 5);
    EXPECT_GE(watcher.wakeCount() - wakesBefore, 1);
    // The table ends as it began, so the settled burst reports nothing.
    EXPECT_LE(changes - before, 1);

    const int beforeMounts = changes;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(mountTmpfs(folder.file("b" + std::to_string(i)), &why)) << why;
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > beforeMounts; }, 5000));
    QTest::qWait(MountWatcher::kSettleMs * 5);
    EXPECT_LE(changes - beforeMounts, 2) << "a burst of ten mounts gave " << (changes - beforeMounts) << " changes";
    for (int i = 0; i < 10; ++i)
        ::umount2(folder.file("b" + std::to_string(i)).c_str(), 0);
    EXPECT_TRUE(onMainThread);
}

TEST(MountWatcher, aFileThatCannotBeOpenedIsNotWatched)
{
    MountWatcher watcher(QStringLiteral("/no/such/mountinfo"), nullptr);
    EXPECT_FALSE(watcher.isWatching());
}

} // namespace
