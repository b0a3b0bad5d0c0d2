// An archive sink that writes straight to an open file descriptor, such as
// standard output for `vantory-scan --archive -`: buffered, no temporary file,
// no rename (a pipe cannot be replaced). One thread at a time.
#pragma once

#include <string>
#include <vector>

#include "scan/VNTArchiveSink.h"

class VNTArchiveFdSink final : public VNTArchiveSink {
public:
    // Does not own `fd`; `name` says what it is in messages ("standard output").
    VNTArchiveFdSink(int fd, std::string name);
    ~VNTArchiveFdSink() override;

    bool write(const char* data, std::size_t length) override;
    // Writes out what is buffered; false with errorText() when it cannot.
    bool flush();
    const std::string& errorText() const override { return error_; }

private:
    bool writeOut(const char* data, std::size_t length);

    int fd_;
    std::string name_;
    std::string error_;
    std::vector<char> buffer_;
    bool failed_ = false;
};
