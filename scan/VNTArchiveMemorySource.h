// An archive source over bytes in memory; the bytes must outlive the source.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "scan/VNTArchiveSource.h"

// Hands out a borrowed byte range from front to back. Each read copies the next bytes and moves
// position_ on, so once the range is used up every further read returns 0.
class VNTArchiveMemorySource final : public VNTArchiveSource {
public:
    explicit VNTArchiveMemorySource(std::string_view bytes) : bytes_(bytes) {}

    std::size_t read(char* data, std::size_t length) override
    {
        const std::size_t n = std::min(length, bytes_.size() - position_);
        // An empty view may hold a null pointer, which memcpy must not be given.
        if (n > 0)
            std::memcpy(data, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    uint64_t totalSize() const override { return bytes_.size(); }
    const std::string& errorText() const override { return error_; }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
    std::string error_;
};
