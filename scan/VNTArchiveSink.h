// Where an archiver's bytes go: a file being saved or a string in memory.
#pragma once

#include <cstddef>
#include <string>

class VNTArchiveSink {
public:
    virtual ~VNTArchiveSink() = default;
    // Writes all `length` bytes or returns false with errorText() saying why.
    virtual bool write(const char* data, std::size_t length) = 0;
    virtual const std::string& errorText() const = 0;
};
