// Runs the built vantory-scan on small fixtures and checks its output and exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/std/TemporaryFolder.h"

using vantory::test::TemporaryFolder;

namespace {

struct ScanRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    close(fd);
    return text;
}

ScanRun runScan(const std::vector<std::string>& arguments)
{
    const std::string binary = VANTORY_BINARY_DIR "/vantory-scan";
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    ScanRun run;
    // stderr is small; read stdout first, then stderr.
    run.out = readAll(out[0]);
    run.err = readAll(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The part of a JSON text from the "children" key on: it holds no timing.
std::string children(const std::string& json)
{
    const auto at = json.find("\"children\"");
    return at == std::string::npos ? std::string() : json.substr(at);
}

class VantoryScanCliTest : public testing::Test {
protected:
    void SetUp() override
    {
        tmp.writeFile("tree/big/one", 3000);
        tmp.writeFile("tree/big/deeper/two", 2000);
        tmp.writeFile("tree/small", 10);
        tmp.writeFile(std::string("tree/bad\xff name"), 1);
        tmp.writeText("tree/quote\"back\\slash", "xy");
    }
    TemporaryFolder tmp;
};

TEST_F(VantoryScanCliTest, JsonHasTotalsCountsAndChildrenLargestFirst)
{
    const ScanRun run = runScan({"--json", "--threads", "2", tmp.file("tree")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string& json = run.out;
    EXPECT_NE(json.find("\"path\":\"" + tmp.file("tree") + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"total\":5013,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"files\":5,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"folders\":2,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"unreadable\":0,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"seconds\":"), std::string::npos) << json;
    EXPECT_EQ(children(json),
              "\"children\":["
              "{\"name\":\"big\",\"bytes\":5000,\"isFolder\":true},"
              "{\"name\":\"small\",\"bytes\":10,\"isFolder\":false},"
              "{\"name\":\"quote\\\"back\\\\slash\",\"bytes\":2,\"isFolder\":false},"
              "{\"name\":\"bad\xEF\xBF\xBD name\",\"nameHex\":\"626164ff206e616d65\",\"bytes\":1,\"isFolder\":false}"
              "]}\n");
}

TEST_F(VantoryScanCliTest, TopListsOnlyTheLargestEntries)
{
    const ScanRun run = runScan({"--json", "--top", "2", tmp.file("tree")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(children(run.out),
              "\"children\":["
              "{\"name\":\"big\",\"bytes\":5000,\"isFolder\":true},"
              "{\"name\":\"small\",\"bytes\":10,\"isFolder\":false}"
              "]}\n");
    EXPECT_NE(run.out.find("\"total\":5013,\"files\":5,"), std::string::npos) << run.out;
}

TEST_F(VantoryScanCliTest, TableShowsSizeTextsSharesAndCounts)
{
    const ScanRun run = runScan({tmp.file("tree")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("     5.00 KB  100%  big/\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("     0.01 KB    0%  small\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Total:      5.01 KB (5013 bytes)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Files:      5\n"), std::string::npos);
    EXPECT_NE(run.out.find("Folders:    2\n"), std::string::npos);
    EXPECT_NE(run.out.find("Unreadable: 0\n"), std::string::npos);
    EXPECT_NE(run.out.find("Time:"), std::string::npos);
}

// Names come from the disk: in the table, none may move the cursor, clear the
// screen or start a line of its own, and none may read as another name.
TEST_F(VantoryScanCliTest, TableShowsNamesWithoutTheirControlCharacters)
{
    tmp.writeFile("tree/clear\x1b[2J", 1);
    tmp.writeFile("tree/two\nlines", 1);
    tmp.writeFile("tree/csi\xc2\x9b" "31m", 1);
    tmp.writeFile("tree/\xc3\xbc" "ber", 1); // valid UTF-8 is printed as it is
    const ScanRun run = runScan({tmp.file("tree")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string listed = run.out.substr(0, run.out.find("\nFolder:"));
    for (const char* shown : {"clear\\x1b[2J\n", "two\\x0alines\n", "csi\\xc2\\x9b31m\n", "\xc3\xbc" "ber\n",
                              "bad\\xff name\n", "quote\"back\\\\slash\n"})
        EXPECT_NE(listed.find(shown), std::string::npos) << shown << "\n" << listed;
    EXPECT_EQ(listed.find('\x1b'), std::string::npos);
    EXPECT_EQ(listed.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 8) << listed; // one line per entry
}

TEST_F(VantoryScanCliTest, ArchiveWrittenThenReadGivesTheSameResult)
{
    const std::string archive = tmp.file("tree.archive");
    const ScanRun scanned = runScan({"--json", "--archive", archive, tmp.file("tree")});
    ASSERT_EQ(scanned.exitCode, 0) << scanned.err;
    const ScanRun readBack = runScan({"--json", "--read", archive});
    ASSERT_EQ(readBack.exitCode, 0) << readBack.err;
    EXPECT_EQ(children(readBack.out), children(scanned.out));
    EXPECT_NE(readBack.out.find("\"total\":5013,\"files\":5,\"folders\":2,\"unreadable\":null"), std::string::npos)
        << readBack.out;
}

// A tree deeper than any path the system takes in one call, scanned, stored and read back.
TEST_F(VantoryScanCliTest, ATreeOf5000LevelsIsStoredAndReadBack)
{
    constexpr int kDepth = 5000;
    const char* name = "level";
    std::vector<int> fds{open(tmp.file("tree").c_str(), O_RDONLY | O_DIRECTORY)};
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(mkdirat(fds.back(), name, 0755), 0);
        fds.push_back(openat(fds.back(), name, O_RDONLY | O_DIRECTORY));
        ASSERT_GE(fds.back(), 0);
    }
    const int file = openat(fds.back(), "bottom", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(file, "12345", 5), 5);
    close(file);

    const std::string archive = tmp.file("deep.archive");
    const ScanRun scanned = runScan({"--json", "--archive", archive, tmp.file("tree")});
    const ScanRun readBack = runScan({"--json", "--read", archive});

    // The temporary folder's own clean-up works by path; take the chain down here.
    unlinkat(fds.back(), "bottom", 0);
    for (int i = kDepth; i > 0; --i) {
        close(fds[i]);
        unlinkat(fds[i - 1], name, AT_REMOVEDIR);
    }
    close(fds[0]);

    ASSERT_EQ(scanned.exitCode, 0) << scanned.err;
    ASSERT_EQ(readBack.exitCode, 0) << readBack.err;
    EXPECT_EQ(children(readBack.out), children(scanned.out));
    EXPECT_NE(readBack.out.find("\"total\":5018,\"files\":6,\"folders\":5002,"), std::string::npos) << readBack.out;
}

TEST_F(VantoryScanCliTest, BadInputExitCodes)
{
    tmp.writeText("garbage.archive", "this is not an archive at all");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
    };
    const Case cases[] = {
        {"no-arguments", {}, 2},
        {"unknown-option", {"--frobnicate", tmp.file("tree")}, 2},
        {"threads-zero", {"--threads", "0", tmp.file("tree")}, 2},
        {"threads-not-a-number", {"--threads", "many", tmp.file("tree")}, 2},
        {"threads-missing-value", {tmp.file("tree"), "--threads"}, 2},
        {"top-negative", {"--top", "-1", tmp.file("tree")}, 2},
        {"two-paths", {tmp.file("tree"), tmp.file("tree")}, 2},
        {"path-and-read", {"--read", tmp.file("garbage.archive"), tmp.file("tree")}, 2},
        {"missing-folder", {tmp.file("nowhere")}, 1},
        {"missing-archive", {"--read", tmp.file("nowhere.archive")}, 1},
        {"corrupt-archive", {"--read", tmp.file("garbage.archive")}, 1},
        {"unwritable-archive", {"--archive", tmp.file("no/such/dir/x.archive"), tmp.file("tree")}, 1},
        {"help", {"--help"}, 0},
    };
    for (const Case& c : cases) {
        const ScanRun run = runScan(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.err;
        if (c.exitCode == 2) {
            EXPECT_NE(run.err.find("usage: vantory-scan"), std::string::npos) << c.name;
        } else if (c.exitCode == 1) {
            EXPECT_FALSE(run.err.empty()) << c.name;
        }
    }
}

} // namespace
