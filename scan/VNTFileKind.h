// The kind of a file as the map colours it, told from its name's extension
// alone (the map never opens a file). Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string_view>

enum class VNTFileKind : uint8_t {
    Image,
    Video,
    Audio,
    Archive,
    Document,
    Code,
    Executable, // programs and shared libraries
    DiskImage,
    Other,
};

inline constexpr int kVNTFileKindCount = 9;

// The kind of a file of that name: its extension after the last dot
// (compared without regard to ASCII case), "Other" without one; a name with
// ".so." in it is a versioned shared library. A name that starts with its
// only dot (".bashrc") has no extension.
VNTFileKind VNTFileKindOfName(std::string_view name);
