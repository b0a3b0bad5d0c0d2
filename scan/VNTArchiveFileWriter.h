// Crash-safe saving of one file: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target, so the
// target is always either the old file or the complete new one.
// One thread at a time.
#pragma once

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

    const std::string& errorText() const override { return error_; }
    const std::string& temporaryPath() const { return temporaryPath_; }

private:
    bool flushBuffer();
    bool fail(const std::string& what);

    std::string targetPath_;
    std::string temporaryPath_;
    std::string error_;
    std::vector<char> buffer_;
    int fd_ = -1;
    bool failed_ = false;
};
