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
    [[nodiscard]] bool open(const std::string& path);

    // Opens `path` and hands the open source to `decode(source, &why)`, whose
    // result tests false when it failed. When the file cannot be opened or
    // decoded, `error` (when given) says why, with the path in it.
    template <class Decode>
    static auto decodeFile(const std::string& path, std::string* error, Decode decode)
    {
        VNTArchiveFileSource file;
        std::string why;
        decltype(decode(file, &why)) result{};
        if (!file.open(path)) {
            if (error)
                *error = file.errorText();
            return result;
        }
        result = decode(file, &why);
        if (!result && error)
            *error = path + ": " + why;
        return result;
    }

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
