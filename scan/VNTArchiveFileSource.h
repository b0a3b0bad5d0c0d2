// An archive source reading an open file; its size is taken once, at open.
// One thread at a time.
#pragma once

#include <string>
#include <sys/types.h>

#include "scan/VNTArchiveSource.h"

class VNTArchiveFileSource final : public VNTArchiveSource {
public:
    VNTArchiveFileSource() = default;
    ~VNTArchiveFileSource() override;
    VNTArchiveFileSource(const VNTArchiveFileSource&) = delete;
    VNTArchiveFileSource& operator=(const VNTArchiveFileSource&) = delete;

    // Opens a regular file for reading, without waiting: a named pipe, a
    // socket, a device or a folder is refused at once. False with
    // errorText() on failure.
    bool open(const std::string& path);

    // What a file of `mode` is when it is not a regular file: "a named pipe",
    // "a socket", "a folder", "a character device", "a block device"; null
    // for a regular file or a kind without a name.
    static const char* kindOfFile(mode_t mode);

    std::size_t read(char* data, std::size_t length) override;
    uint64_t totalSize() const override { return size_; }
    const std::string& errorText() const override { return error_; }

private:
    bool refuse(const std::string& path, mode_t mode);

    int fd_ = -1;
    uint64_t size_ = 0;
    std::string error_;
};
