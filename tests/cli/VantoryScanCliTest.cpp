// Runs the built vantory-scan on small fixtures and checks its output and exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "scan/VNTFileContainer.h"
#include "scan/VNTTreeArchive.h"
#include "tests/support/std/FullFileSystem.h"
#include "tests/support/std/LargeSizeCases.h"
#include "tests/support/std/TemporaryFolder.h"
#include "tests/support/std/UnprivilegedChild.h"

#include "VantoryBuildInfo.h"

using vantory::test::TemporaryFolder;

namespace {

// Result of one run of the vantory-scan program, filled in by runScan and checked by the tests
// through its exit code and two captured streams. The exit code stays -1 if the pipes could not be
// made or the program did not exit by itself, and no test expects that value, so such a run fails
// its exit code check.
struct ScanRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads until read returns 0 or less, so a read error ends the text just as the end of the stream
// does. It takes over the descriptor and closes it; the caller must not use it afterwards.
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

// `output`: a file for standard output instead of the pipe (e.g. /dev/full).
ScanRun runScan(const std::vector<std::string>& arguments, const std::string& output = {})
{
    // The build directory macro has to be a string literal, because it is joined to the program
    // name at compile time.
    const std::string binary = VANTORY_BINARY_DIR "/vantory-scan";
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return {};
    // The child only redirects, builds its argument list and calls execv; the parent collects both
    // streams and then waits for it.
    const pid_t pid = fork();
    if (pid == 0) {
        // A run that hangs is killed and fails its test instead of stalling the suite.
        alarm(60);
        // The file is opened in the child, so the parent never holds it. O_CLOEXEC closes this
        // descriptor at execv, while the copy dup2 makes on descriptor 1 does not inherit the flag
        // and stays open for the program. With a file given, nothing reaches the stdout pipe and
        // the run's out text is empty.
        const int to = output.empty() ? out[1] : open(output.c_str(), O_WRONLY | O_CLOEXEC);
        dup2(to, 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        // execv wants pointers to non-const characters. They point into strings that stay alive
        // until the process image is replaced, and the list must end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and does not flush the
        // stdio buffers copied from the test process by fork, which would otherwise be written
        // twice.
        _exit(127);
    }
    // The parent has to give up its write ends before reading: a pipe reports end of file only
    // once no process holds a write end, so readAll would otherwise wait forever.
    close(out[1]);
    close(err[1]);
    ScanRun run;
    // stderr is small; read stdout first, then stderr.
    run.out = readAll(out[0]);
    // A program that filled the stderr pipe while stdout was still open would block, with the
    // parent waiting on stdout, until the alarm ended it. A test that provokes a lot of error
    // output would need both pipes read together.
    run.err = readAll(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A run ended by a signal, such as the SIGALRM from the alarm that stays armed across execv,
    // has no exit status and becomes -1. An execv that failed shows up as 127.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The part of a JSON text from the "children" key on: it holds no timing.
std::string children(const std::string& json)
{
    // A missing key gives an empty string, so two outputs that both lack it would compare equal.
    // The tests that compare two runs this way therefore also check the totals of one of them.
    const auto at = json.find("\"children\"");
    return at == std::string::npos ? std::string() : json.substr(at);
}

// Gives each test its own small tree with known sizes and awkward names. GoogleTest builds a new
// fixture object per test, so a test may add, rename or delete entries without affecting the
// others.
class VantoryScanCliTest : public testing::Test {
protected:
    // The sizes add up to 3000 + 2000 + 10 + 1 + 2 = 5013 bytes in 5 files and 2 folders, big and
    // big/deeper; the scanned folder itself is not counted. These numbers are repeated as literals
    // in many tests, so a change here has to be carried into them.
    void SetUp() override
    {
        tmp.writeFile("tree/big/one", 3000);
        tmp.writeFile("tree/big/deeper/two", 2000);
        tmp.writeFile("tree/small", 10);
        // The byte 0xff never occurs in valid UTF-8, so this name cannot be put into JSON as it
        // is.
        tmp.writeFile(std::string("tree/bad\xff name"), 1);
        // A quote and a backslash both need escaping in JSON, and the backslash also in the table.
        // The text is 2 bytes long.
        tmp.writeText("tree/quote\"back\\slash", "xy");
    }
    TemporaryFolder tmp;
};

TEST_F(VantoryScanCliTest, JsonHasTotalsCountsAndChildrenLargestFirst)
{
    const ScanRun run = runScan({"--json", "--threads", "2", tmp.file("tree")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string& json = run.out;
    // The path is expected exactly as it was passed on the command line.
    EXPECT_NE(json.find("\"path\":\"" + tmp.file("tree") + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"total\":5013,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"files\":5,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"folders\":2,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"unreadable\":0,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"seconds\":"), std::string::npos) << json;
    // Compared to the very end of the output, so an extra entry or key would fail too. The folder
    // big carries the sum of its subtree, 3000 + 2000 = 5000, and deeper is not listed because
    // only the first level is. The name with the invalid byte shows U+FFFD in its place and adds
    // nameHex with the raw bytes, 62 61 64 ff and so on, so the real name can be recovered.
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
    // The limit shortens the list only: the total and the file count still cover the whole tree,
    // including the two entries left out.
    EXPECT_NE(run.out.find("\"total\":5013,\"files\":5,"), std::string::npos) << run.out;
}

TEST_F(VantoryScanCliTest, TableShowsSizeTextsSharesAndCounts)
{
    const ScanRun run = runScan({tmp.file("tree")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Units are decimal, so 5000 bytes are 5.00 KB. The share is 5000 / 5013 = 99.7 percent,
    // rounded to 100, and a folder is marked with a trailing slash.
    EXPECT_NE(run.out.find("     5.00 KB  100%  big/\n"), std::string::npos) << run.out;
    // 10 of 5013 bytes are about 0.2 percent, which rounds to 0%; the size keeps KB as its
    // smallest unit and reads 0.01.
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
    // These two bytes are U+009B in UTF-8, a control character that some terminals take as the
    // start of an escape sequence. The literal is split because a hex escape swallows every hex
    // digit after it, and 31 would become part of it; the names with ber and bom are split for the
    // same reason.
    tmp.writeFile("tree/csi\xc2\x9b" "31m", 1);
    tmp.writeFile("tree/\xc3\xbc" "ber", 1); // valid UTF-8 is printed as it is
    // Right-to-left override: "evil\u202Etxt.exe" reads as "evilexe.txt".
    tmp.writeFile("tree/evil\xe2\x80\xaetxt.exe", 1);
    tmp.writeFile("tree/zero\xe2\x80\x8bwidth", 1);
    tmp.writeFile("tree/\xef\xbb\xbf" "bom", 1);
    tmp.writeFile("tree/line\xe2\x80\xa8sep", 1);
    tmp.writeFile("tree/isolate\xe2\x81\xa6x", 1);
    const ScanRun run = runScan({tmp.file("tree")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Keeps the rows and drops the summary that starts at the Folder line, so the checks and the
    // line count below see nothing but entries.
    const std::string listed = run.out.substr(0, run.out.find("\nFolder:"));
    // Each hidden byte is expected as a backslash, an x and two hex digits. A real backslash in a
    // name is doubled, so a name that literally contains such a sequence cannot be mistaken for an
    // escaped one. The line break at the end of each text shows that the name ends its row.
    for (const char* shown : {"clear\\x1b[2J\n", "two\\x0alines\n", "csi\\xc2\\x9b31m\n", "\xc3\xbc" "ber\n",
                              "bad\\xff name\n", "quote\"back\\\\slash\n", "evil\\xe2\\x80\\xaetxt.exe\n",
                              "zero\\xe2\\x80\\x8bwidth\n", "\\xef\\xbb\\xbf" "bom\n", "line\\xe2\\x80\\xa8sep\n",
                              "isolate\\xe2\\x81\\xa6x\n"})
        EXPECT_NE(listed.find(shown), std::string::npos) << shown << "\n" << listed;
    EXPECT_EQ(listed.find('\x1b'), std::string::npos);
    EXPECT_EQ(listed.find("\xc2\x9b"), std::string::npos);
    // Raw forms of the five invisible or direction-changing characters written above; none may
    // remain anywhere in the rows.
    for (const char* raw : {"\xe2\x80\xae", "\xe2\x80\x8b", "\xef\xbb\xbf", "\xe2\x80\xa8", "\xe2\x81\xa6"})
        EXPECT_EQ(listed.find(raw), std::string::npos) << listed;
    // The fixture has 4 entries at the first level and this test adds 9, which makes 13. A line
    // break printed raw from a name would raise the count.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 13) << listed; // one line per entry
}

TEST_F(VantoryScanCliTest, ArchiveWrittenThenReadGivesTheSameResult)
{
    const std::string archive = tmp.file("tree.archive");
    const ScanRun scanned = runScan({"--json", "--archive", archive, tmp.file("tree")});
    ASSERT_EQ(scanned.exitCode, 0) << scanned.err;
    const ScanRun readBack = runScan({"--json", "--read", archive});
    ASSERT_EQ(readBack.exitCode, 0) << readBack.err;
    // Whole outputs cannot be compared, since the time taken differs from run to run; the part
    // from the children key on has to match byte for byte.
    EXPECT_EQ(children(readBack.out), children(scanned.out));
    EXPECT_NE(readBack.out.find("\"total\":5013,\"files\":5,\"folders\":2,\"unreadable\":0"), std::string::npos)
        << readBack.out;
}

// A tree deeper than any path the system takes in one call, scanned, stored and read back.
TEST_F(VantoryScanCliTest, ATreeOf5000LevelsIsStoredAndReadBack)
{
    // With 6 bytes for each level and its slash, the path grows to about 30000 bytes, well above
    // the 4096 that Linux accepts in one call.
    constexpr int kDepth = 5000;
    const char* name = "level";
    // Holds one descriptor per level, starting with the tree itself, so each folder is made and
    // opened relative to its parent. At the end 5001 descriptors are open at once, and the limit
    // on open files has to allow that.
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
    // Works from the bottom up, because a folder can be removed only when empty: closing fds[i]
    // lets go of the folder, and its parent fds[i - 1] is then used to remove it by name.
    for (int i = kDepth; i > 0; --i) {
        close(fds[i]);
        unlinkat(fds[i - 1], name, AT_REMOVEDIR);
    }
    close(fds[0]);

    // The exit codes are checked only after the chain is gone, since a failing ASSERT returns at
    // once and would leave the deep folders behind.
    ASSERT_EQ(scanned.exitCode, 0) << scanned.err;
    ASSERT_EQ(readBack.exitCode, 0) << readBack.err;
    EXPECT_EQ(children(readBack.out), children(scanned.out));
    // The fixture's 5013 bytes, 5 files and 2 folders plus the 5 bytes, 1 file and 5000 folders
    // made here.
    EXPECT_NE(readBack.out.find("\"total\":5018,\"files\":6,\"folders\":5002,"), std::string::npos) << readBack.out;
}

// Pins the meaning of the exit codes: 2 for a command line that makes no sense, 1 for a valid
// request that failed, 0 for success.
TEST_F(VantoryScanCliTest, BadInputExitCodes)
{
    tmp.writeText("garbage.archive", "this is not an archive at all");
    // Nobody ever writes to this pipe. Opening one for reading normally waits for a writer, so a
    // program that just opened it would hang until the alarm and return -1 instead of the expected
    // 1.
    ASSERT_EQ(mkfifo(tmp.file("fifo.archive").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
    };
    // Some cases hold two errors at once to pin which wins: reading the garbage archive alone
    // gives 1, but together with --disk-usage or an extra path it gives 2, so the command line is
    // judged before the file.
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
        {"archive-is-a-named-pipe", {"--read", tmp.file("fifo.archive")}, 1},
        {"compare-with-a-named-pipe", {"--compare", tmp.file("fifo.archive"), tmp.file("tree")}, 1},
        {"unwritable-archive", {"--archive", tmp.file("no/such/dir/x.archive"), tmp.file("tree")}, 1},
        {"disk-usage-of-a-stored-result", {"--disk-usage", "--read", tmp.file("garbage.archive")}, 2},
        {"folders-without-compare", {"--folders", tmp.file("tree")}, 2},
        {"compare-one-value", {"--compare", tmp.file("tree")}, 2},
        {"compare-and-path", {"--compare", tmp.file("tree"), tmp.file("tree"), tmp.file("tree")}, 2},
        {"compare-and-archive", {"--archive", tmp.file("x.archive"), "--compare", tmp.file("tree"), tmp.file("tree")}, 2},
        {"compare-damaged", {"--compare", tmp.file("garbage.archive"), tmp.file("tree")}, 1},
        {"compare-missing", {"--compare", tmp.file("tree"), tmp.file("nowhere.archive")}, 1},
        {"help", {"--help"}, 0},
    };
    for (const Case& c : cases) {
        const ScanRun run = runScan(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.err;
        // A misuse must show the usage text, while a failed run only has to say something on
        // stderr; the wording of those messages is checked in other tests.
        if (c.exitCode == 2) {
            EXPECT_NE(run.err.find("usage: vantory-scan"), std::string::npos) << c.name;
        } else if (c.exitCode == 1) {
            EXPECT_FALSE(run.err.empty()) << c.name;
        }
    }
}

TEST_F(VantoryScanCliTest, DiskUsageSaysItsMeasure)
{
    const ScanRun run = runScan({"--json", "--disk-usage", tmp.file("tree")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\"measure\":\"disk-usage\""), std::string::npos) << run.out;
    // Every file takes at least one block, every folder its own blocks.
    EXPECT_EQ(run.out.find("\"total\":5013,"), std::string::npos) << run.out;
    const ScanRun lengths = runScan({tmp.file("tree")});
    EXPECT_NE(lengths.out.find("Measure:    file size\n"), std::string::npos) << lengths.out;
    const ScanRun blocks = runScan({"--disk-usage", "--archive", tmp.file("du.archive"), tmp.file("tree")});
    EXPECT_NE(blocks.out.find("Measure:    disk usage\n"), std::string::npos) << blocks.out;
    // The option is not repeated here: the measure has to come from the archive itself.
    const ScanRun stored = runScan({"--json", "--read", tmp.file("du.archive")});
    EXPECT_NE(stored.out.find("\"measure\":\"disk-usage\""), std::string::npos) << stored.out;
}

TEST_F(VantoryScanCliTest, LevelListsADeeperFolderForAScanAReadAndACompare)
{
    // Added before the archive is written, so the stored tree and the scanned folder both contain
    // it. Its raw bytes are fe 20 6f 64 64, the value expected in levelHex below.
    tmp.writeFile("tree/\xfe odd/inside", 4);
    const std::string archive = tmp.file("tree.archive");
    ASSERT_EQ(runScan({"--archive", archive, tmp.file("tree")}).exitCode, 0);
    // One level argument with its outcome, which must be the same whether the tree is scanned,
    // read or compared.
    struct Case {
        const char* name;
        std::string level;
        int exitCode;
        std::string expected; // in stdout, or in stderr when the exit code is not 0
    };
    // A level whose form is wrong, such as one with an empty part or a dot, gives 2; a well-formed
    // one that does not lead to a folder in the tree gives 1.
    const Case cases[] = {
        {"one level down", "big", 0, "\"children\":[{\"name\":\"one\",\"bytes\":3000,\"isFolder\":false},"
                                     "{\"name\":\"deeper\",\"bytes\":2000,\"isFolder\":true}]"},
        {"two levels down", "big/deeper", 0, "\"children\":[{\"name\":\"two\",\"bytes\":2000,\"isFolder\":false}]"},
        {"bytes that are not UTF-8", "\xfe odd", 0, "\"levelHex\":\"fe206f6464\",\"levelTotal\":4,"},
        {"unknown name", "big/nowhere", 1, "\"big\" has no entry named \"nowhere\""},
        {"a file's name", "small", 1, "\"small\" in the scanned folder is a file, not a folder"},
        {"a file on the way", "small/x", 1, "is a file, not a folder"},
        {"parent", "..", 2, "\"..\" is not one"},
        {"dot", "big/.", 2, "\".\" is not one"},
        {"empty part", "big//deeper", 2, "with none empty"},
        {"trailing slash", "big/", 2, "with none empty"},
        {"leading slash", "/big", 2, "with none empty"},
        {"empty", "", 2, "--level needs a value"},
    };
    for (const Case& c : cases) {
        // The first three arguments are the same in each list, so that the fourth tells the ways
        // apart: the folder's path, --read or --compare. Code below relies on that position.
        const std::vector<std::vector<std::string>> ways = {
            {"--json", "--level", c.level, tmp.file("tree")},
            {"--json", "--level", c.level, "--read", archive},
            {"--json", "--level", c.level, "--compare", archive, tmp.file("tree")},
        };
        for (const auto& arguments : ways) {
            const ScanRun run = runScan(arguments);
            const std::string way = arguments[3];
            EXPECT_EQ(run.exitCode, c.exitCode) << c.name << " (" << way << ")\n" << run.err;
            if (c.exitCode != 0) {
                EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.name << " (" << way << ")\n" << run.err;
            } else if (way == "--compare") {
                // The same names, all the same between the archive and the folder.
                EXPECT_NE(run.out.find("\"state\":\"same\""), std::string::npos) << c.name << "\n" << run.out;
                EXPECT_EQ(run.out.find("\"state\":\"new\""), std::string::npos) << c.name << "\n" << run.out;
            } else {
                EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.name << " (" << way << ")\n" << run.out;
            }
        }
    }
}

TEST_F(VantoryScanCliTest, CompareListsChangesAndWhereTheGrowthWent)
{
    // The archive has to be written before the changes below, as it is the old side of every
    // comparison in this test.
    const std::string before = tmp.file("before.archive");
    ASSERT_EQ(runScan({"--archive", before, tmp.file("tree")}).exitCode, 0);
    tmp.writeFile("tree/big/one", 9000);          // grown
    ASSERT_EQ(unlink(tmp.file("tree/small").c_str()), 0); // gone
    tmp.writeFile("tree/added/a", 100);           // a folder added
    tmp.writeFile("tree/added/b", 100);
    // Only the folder's name changes; its 2000 bytes stay inside big, so they add nothing to the
    // growth of big.
    ASSERT_EQ(rename(tmp.file("tree/big/deeper").c_str(), tmp.file("tree/big/renamed").c_str()), 0);

    const ScanRun run = runScan({"--json", "--compare", before, tmp.file("tree")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\"sameFolder\":true,\"measure\":\"file-size\""), std::string::npos) << run.out;
    // The folder big goes from 3000 + 2000 to 9000 + 2000, a change of 6000; added brings 2 times
    // 100, and small loses its 10.
    EXPECT_NE(run.out.find("\"children\":["
                           "{\"name\":\"big\",\"old\":5000,\"new\":11000,\"change\":6000,\"state\":\"grown\",\"isFolder\":true},"
                           "{\"name\":\"added\",\"old\":0,\"new\":200,\"change\":200,\"state\":\"new\",\"isFolder\":true},"
                           "{\"name\":\"small\",\"old\":10,\"new\":0,\"change\":-10,\"state\":\"gone\",\"isFolder\":false},"),
              std::string::npos)
        << run.out;
    // The renamed folder moved: its growth (none) is counted against itself.
    EXPECT_NE(run.out.find("\"ownGrowth\":[{\"path\":\"big\",\"change\":6000},"
                           "{\"path\":\"added\",\"change\":200}]"),
              std::string::npos)
        << run.out;
    // The growth of big comes from a single file and is absent from this list, while that of added
    // is shared by two files of 100 bytes and is present.
    EXPECT_NE(run.out.find("\"spreadGrowth\":[{\"path\":\"added\",\"change\":200}]"), std::string::npos) << run.out;

    // A folder renamed is the one folder moved, on both sides, one level
    // down; its size then is where it was, its change counted once.
    const ScanRun level = runScan({"--level", "big", "--compare", before, tmp.file("tree")});
    ASSERT_EQ(level.exitCode, 0) << level.err;
    EXPECT_NE(level.out.find("+6.00 KB  grown       one\n"), std::string::npos) << level.out;
    // The row at the old place has a dash for the new size, yet its change is 0 and not -2.00 KB,
    // because the folder still exists under its new name.
    EXPECT_NE(level.out.find("     2.00 KB             -       0.00 KB  moved       deeper/ (to big/renamed)\n"),
              std::string::npos) << level.out;
    EXPECT_NE(level.out.find("     2.00 KB       2.00 KB       0.00 KB  moved       renamed/ (from big/deeper)\n"),
              std::string::npos) << level.out;
    const ScanRun levelJson = runScan({"--json", "--level", "big", "--compare", before, tmp.file("tree")});
    EXPECT_NE(levelJson.out.find("{\"name\":\"deeper\",\"old\":2000,\"new\":0,\"change\":0,\"state\":\"moved\","
                                 "\"movedTo\":\"big/renamed\",\"isFolder\":true}"),
              std::string::npos) << levelJson.out;
    EXPECT_NE(levelJson.out.find("{\"name\":\"renamed\",\"old\":2000,\"new\":2000,\"change\":0,\"state\":\"moved\","
                                 "\"movedFrom\":\"big/deeper\",\"isFolder\":true}"),
              std::string::npos) << levelJson.out;
    // The level's old size is 5.00 KB, although the rows show old sizes of 3000, 2000 and 2000:
    // the moved folder appears in two rows but counts once.
    EXPECT_NE(level.out.find("Level:      big (5.00 KB to 11.00 KB)\n"), std::string::npos) << level.out;

    const ScanRun folders = runScan({"--json", "--folders", "--compare", before, tmp.file("tree")});
    ASSERT_EQ(folders.exitCode, 0) << folders.err;
    // The list closes right after added, which shows that --folders leaves out the deleted file
    // small.
    EXPECT_NE(folders.out.find("\"children\":[{\"name\":\"big\",\"old\":5000,\"new\":11000,\"change\":6000,\"state\":"
                               "\"grown\",\"isFolder\":true},{\"name\":\"added\",\"old\":0,\"new\":200,\"change\":200,"
                               "\"state\":\"new\",\"isFolder\":true}],"),
              std::string::npos)
        << folders.out;
}

TEST_F(VantoryScanCliTest, CompareOfOtherFoldersAndOtherMeasures)
{
    tmp.writeFile("elsewhere/big/one", 3000);
    const ScanRun other = runScan({"--compare", tmp.file("tree"), tmp.file("elsewhere")});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_NE(other.out.find("Note:       the two results are of different folders\n"), std::string::npos) << other.out;

    // Comparing a folder with itself must report no difference of any kind and leave both growth
    // lists empty.
    const ScanRun itself = runScan({"--json", "--compare", tmp.file("tree"), tmp.file("tree")});
    ASSERT_EQ(itself.exitCode, 0) << itself.err;
    for (const char* state : {"\"new\"", "\"gone\"", "\"grown\"", "\"shrunk\""})
        EXPECT_EQ(itself.out.find(std::string("\"state\":") + state), std::string::npos) << itself.out;
    EXPECT_NE(itself.out.find("\"ownGrowth\":[],\"spreadGrowth\":[]}"), std::string::npos) << itself.out;

    const std::string blocks = tmp.file("blocks.archive");
    ASSERT_EQ(runScan({"--disk-usage", "--archive", blocks, tmp.file("tree")}).exitCode, 0);
    // The archive counts blocks, but without --disk-usage the folder is scanned for file sizes, so
    // the sides do not match. The same comparison with the option, just below, succeeds because
    // the folder is then measured in blocks too.
    const ScanRun mixed = runScan({"--compare", blocks, tmp.file("tree")});
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_NE(mixed.err.find("only results of one measure can be compared"), std::string::npos) << mixed.err;
    EXPECT_EQ(runScan({"--disk-usage", "--compare", blocks, tmp.file("tree")}).exitCode, 0);

    // --disk-usage over a stored result of file sizes is refused, not
    // answered in lengths under the other measure's name.
    const std::string lengths = tmp.file("lengths.archive");
    ASSERT_EQ(runScan({"--archive", lengths, tmp.file("tree")}).exitCode, 0);
    // The first pair agrees with itself and is still refused, because it contradicts the option;
    // in the second only one side does.
    for (const std::vector<std::string>& sides :
         {std::vector<std::string>{lengths, lengths}, std::vector<std::string>{blocks, lengths}}) {
        std::vector<std::string> arguments{"--disk-usage", "--compare"};
        arguments.insert(arguments.end(), sides.begin(), sides.end());
        const ScanRun refused = runScan(arguments);
        EXPECT_EQ(refused.exitCode, 2) << refused.out;
        EXPECT_NE(refused.err.find("holds file sizes"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("usage: vantory-scan"), std::string::npos) << "exit 2 comes with the usage";
        // The refusal has to come before any part of a report is printed.
        EXPECT_EQ(refused.out, "");
    }

    // One folder however its path is written, stored or scanned now, is not
    // "different": the paths are compared resolved, two folders scanned now
    // by device and inode.
    tmp.makeLink("link to tree", "tree");
    const std::string stored = lengths; // of tmp.file("tree")
    // Covers a dot part, a doubled slash, a way through another folder and back, a symbolic link
    // and a trailing slash, with the stored result on either side or on neither.
    const std::vector<std::pair<std::string, std::string>> same = {
        {stored, tmp.path() + "/./tree/"},
        {stored, tmp.path() + "//elsewhere/../tree"},
        {tmp.file("tree"), tmp.file("link to tree")},
        {tmp.path() + "/tree/", stored},
    };
    for (const auto& [before, after] : same) {
        const ScanRun run = runScan({"--json", "--compare", before, after});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("\"sameFolder\":true"), std::string::npos) << before << " and " << after;
    }
    // The opposite case, so that a program which always answered true would fail.
    EXPECT_NE(runScan({"--json", "--compare", stored, tmp.file("elsewhere")}).out.find("\"sameFolder\":false"),
              std::string::npos);
}

// Writing fails: the scan's report still comes first, then one message that
// names the file once, and the run fails; a full standard output is an error
// too, said on standard error.
TEST_F(VantoryScanCliTest, AFailedWriteSaysWhereAndWhyAndFailsTheRun)
{
    const std::string missing = tmp.file("no such folder/t.archive");
    const ScanRun run = runScan({"--archive", missing, tmp.file("tree")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("Total:      5.01 KB (5013 bytes)\n"), std::string::npos) << "the report is kept\n" << run.out;
    // The whole of stderr is compared, so a second message or a repeated path would fail the test.
    EXPECT_EQ(run.err, "vantory-scan: cannot save " + missing +
                           ": cannot create a temporary file beside it: No such file or directory\n");

    vantory::test::FullFileSystem full;
    // A full file system cannot be mounted everywhere. This part is then reported by hand, since
    // GTEST_SKIP would leave the test and the checks on standard output below would not run.
    if (full.mounted()) {
        const std::string target = full.path() + "/t.archive";
        const ScanRun onFull = runScan({"--json", "--archive", target, tmp.file("tree")});
        EXPECT_EQ(onFull.exitCode, 1);
        EXPECT_NE(onFull.out.find("\"total\":5013,"), std::string::npos) << onFull.out;
        EXPECT_EQ(onFull.err, "vantory-scan: cannot save " + target + ": No space left on device\n");
    } else {
        std::cout << "[ SKIPPED ] a full disk: " << full.whyNot() << "\n";
    }

    // On Linux, writes to /dev/full fail with "No space left on device". Even --help, which
    // normally exits with 0, has to notice that its text was lost.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{tmp.file("tree")}, std::vector<std::string>{"--help"},
          std::vector<std::string>{"--version"}, std::vector<std::string>{"--compare", tmp.file("tree"), tmp.file("tree")}}) {
        const ScanRun toFull = runScan(arguments, "/dev/full");
        EXPECT_EQ(toFull.exitCode, 1) << arguments.front();
        EXPECT_EQ(toFull.err, "vantory-scan: cannot write to standard output: No space left on device\n")
            << arguments.front();
    }
}

// A folder made unreadable since the first scan: compared with a scan made
// now as a user who cannot read it, it is counted and marked unreadable,
// not shrunk; and a stored result keeps its count.
TEST_F(VantoryScanCliTest, CompareCountsAndMarksFoldersThatCouldNotBeRead)
{
    tmp.writeFile("tree/locked/secret", 900000);
    // Another user needs search permission on each folder along the way, and the process umask may
    // have withheld it.
    for (const std::string& path : {tmp.path(), tmp.file("tree"), tmp.file("tree/big"), tmp.file("tree/big/deeper"),
                                    tmp.file("tree/locked")})
        chmod(path.c_str(), 0755);
    const std::string archive = tmp.file("before.archive");
    ASSERT_EQ(runScan({"--archive", archive, tmp.file("tree")}).exitCode, 0);
    // The unprivileged user writes its own archive, so it needs a folder open to all users, and it
    // must be able to read the first archive.
    tmp.makeFolder("out");
    chmod(tmp.file("out").c_str(), 0777);
    chmod(archive.c_str(), 0644);
    const ScanRun stored = runScan({"--json", "--read", archive});
    EXPECT_NE(stored.out.find("\"unreadable\":0,"), std::string::npos) << stored.out;

    // Locked only after the first scan, so the old side knows the folder's 900000 bytes. The tests
    // may run as root, who can read a folder whatever its mode, which is why the runs below use
    // another user.
    chmod(tmp.file("tree/locked").c_str(), 0);
    // The function returns everything as one string, with the outputs separated by marker lines
    // and three exit codes as the last characters; the checks are made on that string afterwards.
    const vantory::test::UnprivilegedRun run = vantory::test::runAsUnprivilegedUser(tmp.path(), [&] {
        const ScanRun table = runScan({"--compare", archive, tmp.file("tree")});
        const ScanRun json = runScan({"--json", "--compare", archive, tmp.file("tree")});
        const ScanRun scanned = runScan({"--archive", tmp.file("out/after.archive"), tmp.file("tree")});
        const ScanRun reread = runScan({"--read", tmp.file("out/after.archive")});
        const ScanRun rereadJson = runScan({"--json", "--read", tmp.file("out/after.archive")});
        return table.out + "\n====\n" + json.out + "\n====\n" + reread.out + "\n====\n" + rereadJson.out + "\n====\n" +
               std::to_string(table.exitCode) + std::to_string(json.exitCode) + std::to_string(scanned.exitCode);
    });
    // The mode is restored before the skip or a failed assertion can leave the test, since a
    // folder without permissions cannot be listed and emptied by an ordinary user.
    chmod(tmp.file("tree/locked").c_str(), 0755);
    if (run.outcome == vantory::test::UnprivilegedRun::Outcome::CannotReach)
        GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder (" << tmp.path() << ")";
    ASSERT_EQ(run.outcome, vantory::test::UnprivilegedRun::Outcome::Finished);
    const std::string& out = run.result;
    EXPECT_NE(out.find("Unreadable: 0 old, 1 new"), std::string::npos) << out;
    EXPECT_NE(out.find("unreadable  locked/\n"), std::string::npos) << out;
    // Searches all four outputs: the bytes that could not be counted must not appear as a loss
    // anywhere.
    EXPECT_EQ(out.find("shrunk"), std::string::npos) << out;
    EXPECT_NE(out.find("\"unreadable\":0},\"new\":{"), std::string::npos) << out;
    EXPECT_NE(out.find("\"state\":\"unreadable\""), std::string::npos) << out;
    EXPECT_NE(out.find("Unreadable: 1\n"), std::string::npos) << "the stored result keeps it\n" << out;
    // And each entry's mark, in the table and as a key of its own.
    EXPECT_NE(out.find("locked/  (could not be read)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\"name\":\"locked\",\"bytes\":"), std::string::npos) << out;
    EXPECT_NE(out.find("\"isFolder\":true,\"unreadable\":true}"), std::string::npos) << out;
    // Both comparisons and the scan ended with 0, so a folder that cannot be read is reported but
    // does not fail the run.
    EXPECT_EQ(out.substr(out.size() - 3), "000") << out;
}

TEST_F(VantoryScanCliTest, VersionIsTheBuildsAndWinsOverAMissingPath)
{
    // Neither list names a folder, which without --version is a misuse with exit code 2.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version"}, std::vector<std::string>{"--json", "--version"}}) {
        const ScanRun run = runScan(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "vantory-scan " VANTORY_VERSION "\n");
    }
}

} // namespace

namespace {

// Builds the row expected for one entry: size right-aligned in 12 columns, share in 4, then the
// name. A width is a minimum, so "18437736.87 TB" with its 14 characters is printed whole and
// pushes the rest to the right. The buffer holds 127 characters with the line break, so names have
// to stay short.
std::string tableRow(const char* size, const char* share, const std::string& name)
{
    char line[128];
    std::snprintf(line, sizeof line, "%12s  %4s  %s\n", size, share, name.c_str());
    return line;
}

// Sparse files of the sizes whose low 32 bits read -1 or -2: each row and the
// total show their units, never "--" or an empty size.
TEST(VantoryScanCliLargeSizes, SparseFilesShowTheirSizeInUnits)
{
    TemporaryFolder tmp;
    uint64_t total = 0;
    std::vector<std::pair<std::string, const char*>> rows;
    for (const vantory::test::LargeSizeCase& c : vantory::test::kLargeSizeCases) {
        if (c.bytes > (uint64_t(1) << 40))
            continue; // beyond what a local file system's file holds
        const std::string name = "f" + std::to_string(c.bytes);
        tmp.writeFile(name, 0);
        // Extending an empty file sets its length without writing data, so huge sizes cost almost
        // no disk space.
        ASSERT_EQ(truncate(tmp.file(name).c_str(), off_t(c.bytes)), 0) << c.name;
        total += c.bytes;
        rows.emplace_back(name, c.text);
    }
    const ScanRun run = runScan({tmp.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto& [name, text] : rows) {
        // The two spaces in front and the line break behind make the whole name match, so a name
        // that is the beginning of a longer one does not find the wrong row.
        const auto end = run.out.find("  " + name + "\n");
        ASSERT_NE(end, std::string::npos) << name << "\n" << run.out;
        // Steps back to the start of the row. For the first row rfind finds nothing and returns
        // npos, and adding 1 wraps it to 0, the start of the output.
        const auto start = run.out.rfind('\n', end) + 1;
        // The expected text is padded to 12 columns; it must not be longer than that, as the
        // subtraction is unsigned.
        EXPECT_EQ(run.out.substr(start, 12), std::string(12 - std::strlen(text), ' ') + text) << name;
    }
    // The 1.14 TB is a literal for the sum of the cases kept above, so adding a case or moving the
    // size limit means updating it.
    EXPECT_NE(run.out.find("Total:      1.14 TB (" + std::to_string(total) + " bytes)"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("--"), std::string::npos) << run.out;
}

// The one file of 4,294,967,295 bytes, the largest a FAT32 volume holds.
TEST(VantoryScanCliLargeSizes, TheLargestFat32FileIsFourGigabytes)
{
    TemporaryFolder tmp;
    tmp.writeFile("f", 0);
    ASSERT_EQ(truncate(tmp.file("f").c_str(), off_t(4294967295)), 0);
    const ScanRun run = runScan({tmp.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(tableRow("4.29 GB", "100%", "f")), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Total:      4.29 GB (4294967295 bytes)"), std::string::npos) << run.out;
}

// Counts no local file holds, read from an archive: 2^53 + 1 and a total of
// 2^64 - 1, which is -1 as a signed 64-bit value.
TEST(VantoryScanCliLargeSizes, ArchivedCountsUpToTheLargestTotal)
{
    TemporaryFolder tmp;
    auto root = VNTFileContainer::make("/big", 0);
    // 2^53 + 1 = 9007199254740993 is the first whole number a double cannot hold, so counts passed
    // through floating point would lose the last digit.
    const uint64_t odd = (uint64_t(1) << 53) + 1;
    root->appendItem("odd", odd);
    // The remainder up to the largest 64-bit value, 18437736874454810622, so the two items add up
    // to exactly 2^64 - 1 without wrapping.
    root->appendItem("rest", ~uint64_t(0) - odd);
    const std::string archive = tmp.file("big.archive");
    // The tree is built in memory and written by the library, and the program then reads it like
    // any other archive.
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*root, archive));
    const ScanRun run = runScan({"--read", archive});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(tableRow("18437736.87 TB", "100%", "rest")), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(tableRow("9007.20 TB", "0%", "odd")), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Total:      18446744.07 TB (at least 18446744073709551615 bytes)"), std::string::npos)
        << run.out << "a sum stops at the limit, so it may stand for more";
    const ScanRun json = runScan({"--json", "--read", archive});
    EXPECT_NE(json.out.find("\"total\":18446744073709551615,\"totalIsAtLeast\":true,"), std::string::npos) << json.out;

    // Against a small result the change keeps its sign and its size: the old
    // -1 read as a signed number made it "+0.01 KB (7 bytes)".
    auto small = VNTFileContainer::make("/big", 0);
    small->appendItem("odd", 7);
    const std::string after = tmp.file("small.archive");
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*small, after));
    const ScanRun compared = runScan({"--compare", archive, after});
    ASSERT_EQ(compared.exitCode, 0) << compared.err;
    // 7 - 18446744073709551615 = -18446744073709551608, which is far below the smallest signed
    // 64-bit number, so the sign has to be kept apart from the amount.
    EXPECT_NE(compared.out.find("Change:     -18446744.07 TB (-18446744073709551608 bytes)\n"), std::string::npos)
        << compared.out;
    const ScanRun comparedJson = runScan({"--json", "--compare", archive, after});
    // The item rest is missing from the small tree, so its whole size appears as the negative
    // change, again beyond the signed range.
    EXPECT_NE(comparedJson.out.find("{\"name\":\"rest\",\"old\":18437736874454810622,\"new\":0,"
                                    "\"change\":-18437736874454810622,\"state\":\"gone\""),
              std::string::npos)
        << comparedJson.out;
}

} // namespace
