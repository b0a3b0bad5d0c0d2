// A tiny tmpfs mounted on a fresh folder and filled to the last byte, so
// that a write there fails as on a full disk (ENOSPC). Mounting needs root,
// as in CI; otherwise mounted() is false and whyNot() says why, for a skip.
// The file system is unmounted with the object.
#pragma once

#include <string>

namespace vantory::test {

class FullFileSystem {
public:
    // `folders` (a relative path) is made before it is filled; with
    // fillNow false it stays empty until fill().
    explicit FullFileSystem(const std::string& folders = "", bool fillNow = true);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    const std::string& path() const { return path_; }
    // Writes a new file until no byte more fits.
    void fill();

private:
    std::string path_;
    std::string whyNot_;
    bool mounted_ = false;
    int fillers_ = 0;
};

} // namespace vantory::test
