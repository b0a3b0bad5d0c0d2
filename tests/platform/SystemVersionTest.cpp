// The stand-in system version: what parses, and what counts as no version.

#include "platform/SystemVersion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// An empty expected value means the text must not parse at all; otherwise it holds the major and
// minor numbers, and further parts such as the 5 in 10.7.5 are dropped.
struct Case {
    const char* text;
    std::optional<std::pair<int32_t, int32_t>> expected;
};

TEST(SystemVersionTest, ParsesMajorAndMinorOrNothing)
{
    const Case cases[] = {
        {"10.7", std::pair{10, 7}},
        {"10.8", std::pair{10, 8}},
        {"10.7.5", std::pair{10, 7}},
        {"10.9.1.2", std::pair{10, 9}},
        {" 11.0\n", std::pair{11, 0}},
        {"", std::nullopt},
        {"10", std::nullopt},
        {"10.", std::nullopt},
        {".7", std::nullopt},
        {"10.7.", std::nullopt},
        {"10.7a", std::nullopt},
        {"10,7", std::nullopt},
        {"-10.7", std::nullopt},
        {"10.-7", std::nullopt},
        {"+10.7", std::nullopt},
        {"ten.seven", std::nullopt},
        {"99999999999.7", std::nullopt},
        {"10 .7", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto version = SystemVersion::parse(c.text);
        ASSERT_EQ(version.has_value(), c.expected.has_value()) << '"' << c.text << '"';
        // The assertion above has already matched presence with expectation, so expected can be
        // dereferenced here; rejected texts have nothing more to compare.
        if (version) {
            // The parentheses keep major and minor from being expanded where a system header
            // defines them as function-like macros.
            EXPECT_EQ((version->major)(), c.expected->first) << c.text;
            EXPECT_EQ((version->minor)(), c.expected->second) << c.text;
        }
    }
}

TEST(SystemVersionTest, CurrentFollowsTheEnvironment)
{
    // Start from an unset variable so that the result does not depend on the shell that runs the
    // tests.
    unsetenv("VANTORY_SYSTEM_VERSION");
    EXPECT_FALSE(SystemVersion::current().has_value());

    setenv("VANTORY_SYSTEM_VERSION", "10.8", 1);
    const auto forced = SystemVersion::current();
    ASSERT_TRUE(forced.has_value());
    EXPECT_EQ((forced->major)(), 10);
    EXPECT_EQ((forced->minor)(), 8);

    setenv("VANTORY_SYSTEM_VERSION", "lion", 1);
    EXPECT_FALSE(SystemVersion::current().has_value());
    // The environment belongs to the whole process, so the variable is removed again for the tests
    // that follow.
    unsetenv("VANTORY_SYSTEM_VERSION");
}

} // namespace
