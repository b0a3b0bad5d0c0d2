// The options vantory answers before Qt starts: --version and --help.
#include "platform/Application.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "VantoryBuildInfo.h"

namespace {

TEST(ApplicationOptions, VersionAndHelpAreAnsweredOthersGoToQt)
{
    struct Case {
        std::vector<std::string> arguments;
        // 0 means the option was answered and printed; -1 means nothing was recognised and
        // start-up should go on.
        int code;
        std::string startOfOutput;
    };
    const Case cases[] = {
        {{"--version"}, 0, "vantory " VANTORY_VERSION "\n"},
        {{"-platform", "offscreen", "--version"}, 0, "vantory " VANTORY_VERSION "\n"},
        {{"--help"}, 0, "usage: vantory"},
        {{"-h"}, 0, "usage: vantory"},
        {{}, -1, ""},
        {{"-platform", "offscreen"}, -1, ""},
        {{"--versions"}, -1, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> storage{"vantory"};
        storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        // The pointers are taken only after storage is complete, because a later insertion could
        // move the strings and leave argv dangling.
        for (std::string& argument : storage)
            argv.push_back(argument.data());
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Application::answerInformationOptions(int(argv.size()), argv.data(), out), c.code)
            << storage.back();
        // Switching a stream from writing to reading requires repositioning it first.
        std::rewind(out);
        std::string text;
        // An int keeps EOF distinct from every byte value.
        for (int ch; (ch = std::fgetc(out)) != EOF;)
            text += char(ch);
        std::fclose(out);
        EXPECT_EQ(text.substr(0, c.startOfOutput.size()), c.startOfOutput) << storage.back();
        // An empty expected prefix matches any output, so unanswered cases such as --versions need
        // this separate check for silence.
        if (c.code < 0) {
            EXPECT_TRUE(text.empty()) << storage.back();
        }
    }
}

} // namespace
