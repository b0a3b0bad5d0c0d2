// The running system's version as the old-system code paths ask for it.
// Linux has no such version; VANTORY_SYSTEM_VERSION ("10.7", "10.8.5") can
// stand in for one. Values only; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

class SystemVersion {
public:
    // The version named by VANTORY_SYSTEM_VERSION, read at each call; nothing
    // when it is unset or cannot be parsed.
    static std::optional<SystemVersion> current();

    // "<major>.<minor>" with optional further ".<number>" parts, decimal,
    // nothing else (surrounding spaces aside); nothing for any other text.
    static std::optional<SystemVersion> parse(std::string_view text);

    constexpr SystemVersion(int32_t majorPart, int32_t minorPart) : major_(majorPart), minor_(minorPart) {}

    // In parentheses because glibc's <sys/sysmacros.h> defines function-like
    // macros of these names.
    int32_t(major)() const { return major_; }
    int32_t(minor)() const { return minor_; }

private:
    int32_t major_;
    int32_t minor_;
};
