// CRC-32C (Castagnoli), the checksum of the archive format, computed in one
// running value over the whole payload.
#pragma once

#include <cstddef>
#include <cstdint>

class VNTArchiveChecksum {
public:
    void update(const void* data, std::size_t length);
    uint32_t value() const { return ~state_; }

    static uint32_t of(const void* data, std::size_t length);

private:
    uint32_t state_ = 0xffffffffu;
};
