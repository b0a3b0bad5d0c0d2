// An archive sink that collects the bytes in a string (tests, fuzz corpora,
// archives embedded in other storage).
#pragma once

#include "scan/VNTArchiveSink.h"

class VNTArchiveStringSink final : public VNTArchiveSink {
public:
    bool write(const char* data, std::size_t length) override
    {
        bytes_.append(data, length);
        return true;
    }
    const std::string& errorText() const override { return error_; }

    const std::string& bytes() const { return bytes_; }
    std::string takeBytes() { return std::move(bytes_); }

private:
    std::string bytes_;
    std::string error_;
};
