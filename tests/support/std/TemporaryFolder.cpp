/*
 * Makes a unique folder, fills it with the files, folders and links a test asks for, and deletes
 * the whole tree when the object goes. Relative names pass through file(), and the parent folders
 * they need are made on the way. Setup failures throw, so that a test does not run on half-made
 * fixtures, while the destructor takes errors in an error_code instead.
 */
#include "tests/support/std/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantory::test {

TemporaryFolder::TemporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantory-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    // Make everything writable and listable again first, so that tests that
    // take permissions away cannot leave their fixtures behind.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The rights are added before increment() opens the folder, so a locked one can still be
        // entered. Links are skipped because permissions() would follow them to a target that may
        // lie outside.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string TemporaryFolder::file(const std::string& relative) const
{
    return path_ + "/" + relative;
}

void TemporaryFolder::writeFile(const std::string& relative, std::size_t size) const
{
    fs::path p = file(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    const std::string block(4096, '\0');
    while (size > 0) {
        // 10000 bytes go out as 4096, 4096 and 1808.
        std::size_t n = size < block.size() ? size : block.size();
        out.write(block.data(), static_cast<std::streamsize>(n));
        size -= n;
    }
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
}

void TemporaryFolder::writeText(const std::string& relative, const std::string& text) const
{
    fs::path p = file(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
}

void TemporaryFolder::makeFolder(const std::string& relative) const
{
    fs::create_directories(file(relative));
}

void TemporaryFolder::makeLink(const std::string& relative, const std::string& target) const
{
    fs::path p = file(relative);
    fs::create_directories(p.parent_path());
    // The target is stored as given and need not exist; a relative one is resolved from the link's
    // own folder.
    fs::create_symlink(target, p);
}

} // namespace vantory::test
