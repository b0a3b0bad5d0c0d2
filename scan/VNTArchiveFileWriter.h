// Crash-safe saving of one file: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target, so the
// target is always either the old file or the complete new one. Where the
// file system allows it the temporary file has no name until it is complete
// (O_TMPFILE), so a crash while writing leaves nothing behind; only a kill in
// the instant between naming the complete file and renaming it leaves that
// complete copy, as ".<name>.tmp-XXXXXX". Elsewhere the temporary is such a
// named file from the start. Its writer holds it locked either way, and every
// save first removes this name's temporaries that no live writer holds.
// One thread at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scan/VNTArchiveSink.h"

class VNTArchiveFileWriter final : public VNTArchiveSink {
public:
    explicit VNTArchiveFileWriter(std::string targetPath);
    // Without a successful commit() the temporary file is removed here.
    ~VNTArchiveFileWriter() override;
    VNTArchiveFileWriter(const VNTArchiveFileWriter&) = delete;
    VNTArchiveFileWriter& operator=(const VNTArchiveFileWriter&) = delete;

    // Creates the temporary file; false with errorText() when it cannot.
    bool open();
    bool write(const char* data, std::size_t length) override;
    // Flushes, syncs and renames over the target; on failure the temporary
    // file is gone and the target is untouched.
    bool commit();
    // Gives up: removes the temporary file and leaves the target as it was.
    void abandon();

    // The whole save: opens, lets `encode` write to the file (it returns false
    // with the reason in `why` when it cannot), then commits, or abandons the
    // temporary file on any failure. False with the reason in *error, which
    // names the file once: "cannot save PATH: [step: ]reason".
    static bool save(const std::string& path, const std::function<bool(VNTArchiveSink&, std::string& why)>& encode,
                     std::string* error);

    const std::string& errorText() const override { return error_; }
    // The temporary file's name; empty while it has none (O_TMPFILE).
    const std::string& temporaryPath() const { return temporaryPath_; }

    // Named temporaries only, as on file systems without O_TMPFILE; for the
    // tests of that path. Process-wide.
    static void useNamedTemporariesOnly(bool only);

private:
    bool flushBuffer();
    bool fail(const std::string& what);
    bool openAnonymous();
    bool openNamed();
    bool linkAnonymous();
    void removeStaleTemporaries();

    std::string targetPath_;
    std::string temporaryPath_;
    std::string error_;
    std::vector<char> buffer_;
    int fd_ = -1;
    bool failed_ = false;
};
