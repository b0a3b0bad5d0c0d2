// The extension table behind VNTFileKindOfName.
#include "scan/VNTFileKind.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// Tells a file's kind from its name by looking up the extension in a fixed table. The table is
// sorted while compiling, so it needs no set-up at run time and can be read from many threads. A
// lookup first settles versioned shared libraries, then cuts the extension after the last dot,
// lowers it into a small stack buffer and searches for exactly that text; whatever fails a step is
// Other.
struct Extension {
    std::string_view text;
    VNTFileKind kind;
};

// Sorted by text, so that a lookup is a binary search. Lower case.
constexpr auto kExtensions = [] {
    // The array size must follow the list: more entries than it states do not compile, and fewer
    // leave entries with an empty text. Texts must be lower case, since the key is lowered before
    // it is compared, and must not repeat, or it is open which kind is found.
    std::array<Extension, 115> table{{
        {"7z", VNTFileKind::Archive},      {"a", VNTFileKind::Executable},     {"aac", VNTFileKind::Audio},
        {"aiff", VNTFileKind::Audio},      {"apk", VNTFileKind::Archive},      {"appimage", VNTFileKind::Executable},
        {"avi", VNTFileKind::Video},       {"avif", VNTFileKind::Image},       {"bin", VNTFileKind::Executable},
        {"bmp", VNTFileKind::Image},       {"bz2", VNTFileKind::Archive},      {"c", VNTFileKind::Code},
        {"cc", VNTFileKind::Code},         {"cpp", VNTFileKind::Code},         {"cs", VNTFileKind::Code},
        {"css", VNTFileKind::Code},        {"csv", VNTFileKind::Document},     {"cxx", VNTFileKind::Code},
        {"deb", VNTFileKind::Archive},     {"djvu", VNTFileKind::Document},    {"dll", VNTFileKind::Executable},
        {"dmg", VNTFileKind::DiskImage},   {"doc", VNTFileKind::Document},     {"docx", VNTFileKind::Document},
        {"epub", VNTFileKind::Document},   {"exe", VNTFileKind::Executable},   {"flac", VNTFileKind::Audio},
        {"flv", VNTFileKind::Video},       {"gif", VNTFileKind::Image},        {"go", VNTFileKind::Code},
        {"gz", VNTFileKind::Archive},      {"h", VNTFileKind::Code},           {"heic", VNTFileKind::Image},
        {"hpp", VNTFileKind::Code},        {"htm", VNTFileKind::Document},     {"html", VNTFileKind::Document},
        {"img", VNTFileKind::DiskImage},   {"iso", VNTFileKind::DiskImage},    {"jar", VNTFileKind::Archive},
        {"java", VNTFileKind::Code},       {"jpeg", VNTFileKind::Image},       {"jpg", VNTFileKind::Image},
        {"js", VNTFileKind::Code},         {"json", VNTFileKind::Code},        {"jxl", VNTFileKind::Image},
        {"kt", VNTFileKind::Code},         {"lz", VNTFileKind::Archive},       {"lz4", VNTFileKind::Archive},
        {"lzma", VNTFileKind::Archive},    {"m4a", VNTFileKind::Audio},        {"m4v", VNTFileKind::Video},
        {"md", VNTFileKind::Document},     {"mid", VNTFileKind::Audio},        {"mkv", VNTFileKind::Video},
        {"mov", VNTFileKind::Video},       {"mp3", VNTFileKind::Audio},        {"mp4", VNTFileKind::Video},
        {"mpeg", VNTFileKind::Video},      {"mpg", VNTFileKind::Video},        {"o", VNTFileKind::Executable},
        {"odp", VNTFileKind::Document},    {"ods", VNTFileKind::Document},     {"odt", VNTFileKind::Document},
        {"ogg", VNTFileKind::Audio},       {"ogv", VNTFileKind::Video},        {"opus", VNTFileKind::Audio},
        {"pdf", VNTFileKind::Document},    {"php", VNTFileKind::Code},         {"pl", VNTFileKind::Code},
        {"png", VNTFileKind::Image},       {"ppt", VNTFileKind::Document},     {"pptx", VNTFileKind::Document},
        {"ps", VNTFileKind::Document},     {"psd", VNTFileKind::Image},        {"py", VNTFileKind::Code},
        {"qcow2", VNTFileKind::DiskImage}, {"rar", VNTFileKind::Archive},      {"raw", VNTFileKind::Image},
        {"rb", VNTFileKind::Code},         {"rpm", VNTFileKind::Archive},      {"rs", VNTFileKind::Code},
        {"rtf", VNTFileKind::Document},    {"sh", VNTFileKind::Code},          {"so", VNTFileKind::Executable},
        {"sql", VNTFileKind::Code},        {"squashfs", VNTFileKind::DiskImage}, {"svg", VNTFileKind::Image},
        {"swift", VNTFileKind::Code},      {"tar", VNTFileKind::Archive},      {"tex", VNTFileKind::Document},
        {"tgz", VNTFileKind::Archive},     {"tif", VNTFileKind::Image},        {"tiff", VNTFileKind::Image},
        {"toml", VNTFileKind::Code},       {"ts", VNTFileKind::Code},          {"txt", VNTFileKind::Document},
        {"vdi", VNTFileKind::DiskImage},   {"vhd", VNTFileKind::DiskImage},    {"vhdx", VNTFileKind::DiskImage},
        {"vmdk", VNTFileKind::DiskImage},  {"wav", VNTFileKind::Audio},        {"webm", VNTFileKind::Video},
        {"webp", VNTFileKind::Image},      {"wma", VNTFileKind::Audio},        {"wmv", VNTFileKind::Video},
        {"xcf", VNTFileKind::Image},       {"xls", VNTFileKind::Document},     {"xlsx", VNTFileKind::Document},
        {"xml", VNTFileKind::Code},        {"xz", VNTFileKind::Archive},       {"yaml", VNTFileKind::Code},
        {"yml", VNTFileKind::Code},        {"zip", VNTFileKind::Archive},      {"zst", VNTFileKind::Archive},
        {"nef", VNTFileKind::Image},
    }};
    // The binary search depends on this order, and sorting here lets a new entry stand anywhere in
    // the list: "nef", written last, ends up between "mpg" and "o".
    std::sort(table.begin(), table.end(), [](const Extension& a, const Extension& b) { return a.text < b.text; });
    return table;
}();

// The length of "appimage" and "squashfs". A longer entry in the table needs a larger value here,
// or names with that extension are turned away before the search.
constexpr std::size_t kLongestExtension = 8;

// Changes ASCII capitals only and ignores the locale, so the bytes of other UTF-8 characters pass
// through as they are.
char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// The ".so." test must come first, because the last dot of "libc.so.6" would give the extension
// "6". It looks anywhere in the name and minds case, so "x.so.txt" is Executable, not Document.
VNTFileKind VNTFileKindOfName(std::string_view name)
{
    // A shared library keeps its version after the extension: libc.so.6.
    if (name.find(".so.") != std::string_view::npos)
        return VNTFileKind::Executable;
    const std::size_t dot = name.rfind('.');
    // Turns away "README", ".bashrc" and "notes.", so the extension below has at least one byte.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return VNTFileKind::Other;
    const std::string_view extension = name.substr(dot + 1);
    // Must stay ahead of the copy, since the buffer holds no more than this many bytes.
    if (extension.size() > kLongestExtension)
        return VNTFileKind::Other;
    char buffer[kLongestExtension];
    std::transform(extension.begin(), extension.end(), buffer, lowered);
    const std::string_view key(buffer, extension.size());
    // This finds the first entry not less than the key, which may be a mere neighbour: "jp" lands
    // on "jpeg". Hence the test for equality below, after the one for the end, which a key such as
    // "zzz" reaches.
    const auto it = std::lower_bound(kExtensions.begin(), kExtensions.end(), key,
                                     [](const Extension& e, std::string_view k) { return e.text < k; });
    return it != kExtensions.end() && it->text == key ? it->kind : VNTFileKind::Other;
}
