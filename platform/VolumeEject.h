// Ejects or unmounts a mounted volume without blocking: through the disk
// service (UDisks2), which may ask for a password, or with fusermount3 for a
// FUSE mount of the user's own. Main thread only; the outcome arrives there.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class VolumeEject {
public:
    VolumeEject() = delete;

    enum class Mode {
        // The drive's other mounted file systems, then this one, are
        // unmounted, unlocked encrypted devices on it are locked, and the
        // drive is ejected when it can be, else powered off when it can be.
        EjectDrive,
        // This file system only.
        Unmount,
    };

    struct Outcome {
        enum class Kind {
            Done,
            Failed,   // message says why, for the user
            Silent,   // a dismissed password prompt, or the volume already gone
        };
        Kind kind = Kind::Done;
        QString message;   // the service's own message on failure
    };

    // Bounds each call: flushing a slow stick or a password prompt can take a
    // while, but never for ever.
    static constexpr int kCallTimeoutMs = 5 * 60 * 1000;
    static constexpr int kQueryTimeoutMs = 5000;

    // The program started for FUSE mounts, and the mount table read to find
    // them; tests hand in their own. Empty: "fusermount3" and
    // /proc/self/mountinfo.
    struct Tools {
        QString fuseUnmountProgram;
        std::string mountInfoPath;
    };

    // Starts the work and returns at once. `done` is called once on the main
    // thread, unless `context` is destroyed first.
    static void start(const std::string& mountPoint, Mode mode, QObject* context,
                      std::function<void(const Outcome&)> done, const Tools& tools = {});
};
