// The kernel's table of mounts (/proc/self/mountinfo) read into plain
// entries, with the escaped fields decoded to their bytes. Values only; any
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;             // the part of the file system mounted here
    std::string mountPoint;       // bytes, as the kernel gives them once unescaped
    std::string mountOptions;
    std::string fileSystemType;   // "ext4", "fuse.sshfs"
    std::string source;           // "/dev/sda1", "host:/export", "tmpfs"
    std::string superOptions;

    // The value of "name=value" among the super options (FUSE's "user_id"),
    // or nothing.
    std::optional<std::string> superOption(std::string_view name) const;
};

class MountTable {
public:
    MountTable() = delete;

    static constexpr const char* kSelfMountInfo = "/proc/self/mountinfo";

    // One entry per well-formed line, in the kernel's order; a line that does
    // not have the fields of mountinfo is skipped.
    static std::vector<MountEntry> parse(std::string_view text);
    // The kernel's octal escapes ("\040" blank, "\011" tab, "\012" line feed,
    // "\134" backslash, any "\ooo") turned back into their bytes; a backslash
    // that starts no such escape stays as it is.
    static std::string decodeField(std::string_view field);
    // The whole file, or nothing when it cannot be read.
    static std::optional<std::string> readFile(const char* path = kSelfMountInfo);
};
