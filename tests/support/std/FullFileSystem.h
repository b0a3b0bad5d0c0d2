// A tiny tmpfs mounted on a fresh folder and filled to the last byte, so
// that a write there fails as on a full disk (ENOSPC). Mounting needs root,
// as in CI; otherwise mounted() is false and whyNot() says why, for a skip.
// The file system is unmounted with the object.
#pragma once

#include <string>

namespace vantory::test {

class FullFileSystem {
public:
    // `folders` (relative paths) are made before it is filled.
    explicit FullFileSystem(const std::string& folders = "");
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string whyNot_;
    bool mounted_ = false;
};

} // namespace vantory::test
