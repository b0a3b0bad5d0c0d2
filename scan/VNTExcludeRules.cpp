// Reading exclude patterns and matching entries against them.
#include "scan/VNTExcludeRules.h"

#include "scan/VNTGlob.h"

VNTExcludeRules VNTExcludeRules::fromLines(std::string_view text)
{
    VNTExcludeRules rules;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        rules.add(line);
    }
    return rules;
}

void VNTExcludeRules::add(std::string_view pattern)
{
    // Spaces at the ends are part of no sensible name pattern, but a name may
    // hold them inside: only the ends are trimmed.
    while (!pattern.empty() && (pattern.front() == ' ' || pattern.front() == '\t'))
        pattern.remove_prefix(1);
    while (!pattern.empty() && (pattern.back() == ' ' || pattern.back() == '\t'))
        pattern.remove_suffix(1);
    if (pattern.empty() || pattern.front() == '#')
        return;
    while (pattern.size() > 1 && pattern.back() == '/')
        pattern.remove_suffix(1);
    if (pattern == "/")
        return; // would name the root of everything, which is never left out
    Rule rule{Kind::Name, std::string(pattern)};
    if (pattern.front() == '/')
        rule.kind = Kind::Absolute;
    else if (pattern.find('/') != std::string_view::npos)
        rule.kind = Kind::Relative;
    needsPaths_ = needsPaths_ || rule.kind != Kind::Name;
    patterns_.emplace_back(pattern);
    rules_.push_back(std::move(rule));
}

bool VNTExcludeRules::ruleMatches(const Rule& rule, std::string_view rootPath, std::string_view path,
                                  std::string_view name) const
{
    switch (rule.kind) {
    case Kind::Name:
        return VNTGlob::matches(rule.glob, name);
    case Kind::Absolute:
        return VNTGlob::matches(rule.glob, path, VNTGlob::Slashes::Separate);
    case Kind::Relative: {
        if (path.size() <= rootPath.size() || path.compare(0, rootPath.size(), rootPath) != 0)
            return false;
        std::string_view below = path.substr(rootPath.size());
        if (below.front() == '/')
            below.remove_prefix(1);
        else if (!rootPath.empty() && rootPath.back() != '/')
            return false; // "/data2/x" is not below "/data"
        return VNTGlob::matches(rule.glob, below, VNTGlob::Slashes::Separate);
    }
    }
    return false;
}

bool VNTExcludeRules::excludes(std::string_view rootPath, std::string_view path, std::string_view name) const
{
    if (path == rootPath)
        return false;
    for (const Rule& rule : rules_)
        if (ruleMatches(rule, rootPath, path, name))
            return true;
    return false;
}

bool VNTExcludeRules::matchesRoot(std::string_view rootPath) const
{
    const std::size_t slash = rootPath.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? rootPath : rootPath.substr(slash + 1);
    for (const Rule& rule : rules_) {
        if (rule.kind == Kind::Name && VNTGlob::matches(rule.glob, name))
            return true;
        if (rule.kind == Kind::Absolute && VNTGlob::matches(rule.glob, rootPath, VNTGlob::Slashes::Separate))
            return true;
    }
    return false;
}
