// Where an unarchiver's bytes come from: an open file or a block of memory.
// The total size is known up front, so a reader can refuse any length or count
// that the bytes left could not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class VNTArchiveSource {
public:
    virtual ~VNTArchiveSource() = default;
    // Reads up to `length` bytes; 0 means end of data or an error (see errorText()).
    virtual std::size_t read(char* data, std::size_t length) = 0;
    virtual uint64_t totalSize() const = 0;
    // Empty unless a read failed for a reason other than the end of the data.
    virtual const std::string& errorText() const = 0;
};
