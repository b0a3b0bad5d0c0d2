// A small file system of its own mounted on a fresh folder for one test:
// a tmpfs, or an ext4 image on a loop device; read-only on request (after
// `prepare` has filled it while still writable). Mounting needs root and,
// for ext4, a loop device; otherwise mounted() is false and whyNot() says
// why, for a skip. Unmounted and removed with the object.
#pragma once

#include <functional>
#include <string>

namespace vantory::test {

class ScratchMount {
public:
    enum class Kind { Tmpfs, Ext4 };
    explicit ScratchMount(Kind kind, bool readOnly = false,
                          const std::function<void(const std::string& top)>& prepare = {});
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string image_;
    std::string whyNot_;
    bool mounted_ = false;
};

} // namespace vantory::test
