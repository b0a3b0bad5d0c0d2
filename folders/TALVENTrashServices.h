// What a folder section's trash actions are handed by whoever makes the
// section (the window controller; a test, stand-ins of its own).
#pragma once

#include <functional>
#include <memory>
#include <string>

class Trash;

struct TALVENTrashServices {
    // Where moved entries go; none: nothing can be moved.
    std::shared_ptr<const Trash> trash;
    // Whether a scan, in any section, is walking a folder that holds `path`
    // (bytes) or lies inside it; empty: only the section's own scan counts.
    // Main thread.
    std::function<bool(const std::string& path)> scanRunningOver;
};
