// A fresh folder under $TMPDIR for one test's fixtures, removed with the object.
#pragma once

#include <string>

namespace vantory::test {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string file(const std::string& relative) const;

    // Writes `size` bytes (zeros) to a new file, making missing parent folders.
    void writeFile(const std::string& relative, std::size_t size) const;
    void writeText(const std::string& relative, const std::string& text) const;
    void makeFolder(const std::string& relative) const;
    void makeLink(const std::string& relative, const std::string& target) const;

private:
    std::string path_;
};

} // namespace vantory::test
