// An archive source reading an open file; its size is taken once, at open.
// One thread at a time.
#pragma once

#include <string>

#include "scan/VNTArchiveSource.h"

class VNTArchiveFileSource final : public VNTArchiveSource {
public:
    VNTArchiveFileSource() = default;
    ~VNTArchiveFileSource() override;
    VNTArchiveFileSource(const VNTArchiveFileSource&) = delete;
    VNTArchiveFileSource& operator=(const VNTArchiveFileSource&) = delete;

    // Opens a regular file for reading; false with errorText() on failure.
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

    std::size_t read(char* data, std::size_t length) override;
    uint64_t totalSize() const override { return size_; }
    const std::string& errorText() const override { return error_; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    std::string error_;
};
