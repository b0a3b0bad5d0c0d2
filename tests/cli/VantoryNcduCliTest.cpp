// vantory-scan with ncdu's export format and with result files on standard
// output, against the real ncdu and gdu: round trips of ncdu -o, our export
// read by ncdu -f and gdu -f, pruned scans, and piped archives.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "scan/VNTArchiveMemorySource.h"
#include "scan/VNTNcduReader.h"
#include "scan/VNTTreeArchive.h"
#include "tests/support/std/TemporaryFolder.h"
#include "tests/support/std/TreeListing.h"

using vantory::test::TemporaryFolder;
using vantory::test::treeListing;

namespace {

// An exitCode of -1 means that the pipes or the error file could not be made, or that a signal
// ended the program. 127 means that it could not be executed at all.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `arguments`, feeding `input` on standard input; the
// error output goes to a file so that neither pipe can fill up and block.
ProgramRun run(const std::string& program, const std::vector<std::string>& arguments, const std::string& input = {})
{
    // mkstemp() writes the real name over the X's, so this has to be a writable array; the same
    // array later gives unlink() its path.
    char errorPath[] = "/tmp/vantory-cli-err-XXXXXX";
    const int errorFd = mkstemp(errorPath);
    int in[2], out[2];
    if (errorFd < 0 || pipe(in) != 0 || pipe(out) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(errorFd, 2);
        // If the child kept this write end open, it would hold its own standard input open and
        // never see the end of it.
        close(in[1]);
        close(out[0]);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
        // _exit() leaves without running exit handlers or flushing the stdio buffers copied by
        // fork(), so the test's own pending output is not printed twice.
        _exit(127);
    }
    close(in[0]);
    // The parent has to drop its copy of the write end, or the read loop below would wait for ever
    // after the child has ended.
    close(out[1]);
    // Inputs here are small enough for the pipe's buffer.
    if (!input.empty() && write(in[1], input.data(), input.size()) != ssize_t(input.size()))
        ADD_FAILURE() << "could not feed " << program;
    // Closing marks the end of the input. With an empty `input` the program meets the end of file
    // at once instead of waiting.
    close(in[1]);
    ProgramRun result;
    char buffer[65536];
    ssize_t n;
    // Draining the output comes before waitpid(): a program that writes more than the pipe holds
    // would block until someone reads, and would never exit to be waited for.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The child wrote through a duplicate of this descriptor, and duplicates share one file
    // offset. It now stands behind the last byte written, so reading without the rewind would find
    // nothing.
    lseek(errorFd, 0, SEEK_SET);
    while ((n = read(errorFd, buffer, sizeof buffer)) > 0)
        result.err.append(buffer, std::size_t(n));
    close(errorFd);
    unlink(errorPath);
    return result;
}

ProgramRun scan(const std::vector<std::string>& arguments, const std::string& input = {})
{
    return run(VANTORY_BINARY_DIR "/vantory-scan", arguments, input);
}

// An archive that cannot be read marks the test as failed but lets it run on with an empty
// listing.
std::string listingOfArchive(const std::string& path)
{
    std::string error;
    auto root = VNTTreeArchive::readRootFromFile(path, &error);
    EXPECT_TRUE(root) << error;
    return root ? treeListing(*root) : std::string();
}

// The export without its first line, which holds the writer and the time.
std::string body(const std::string& exportText)
{
    // Without a newline find() gives npos, and npos + 1 wraps round to 0, so the text comes back
    // whole.
    return exportText.substr(exportText.find('\n') + 1);
}

// Tests that start ncdu or gdu skip themselves when this is false; the others need only
// vantory-scan and run everywhere.
bool havePeers()
{
    return access("/usr/bin/ncdu", X_OK) == 0 && access("/usr/bin/gdu", X_OK) == 0;
}

// Hard links within the tree and out of it, names that are not UTF-8 or hold
// quotes, backslashes, control characters and newlines, an empty folder, a
// deep chain, a symbolic link.
void makeFixture(const TemporaryFolder& tmp)
{
    tmp.writeFile("docs/report.pdf", 70000);
    tmp.writeFile("docs/a \"quoted\" \\ name", 12);
    tmp.writeFile(std::string("odd/\xff\xfe not utf-8"), 5000);
    tmp.writeFile("odd/line\nbreak\ttab\x01", 3);
    // With 4096-byte blocks, one byte more than a block makes this file take two, so its size and
    // its disk usage differ clearly.
    tmp.writeFile("odd/caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", 4097);
    std::string deep = "deep";
    // The chain runs from deep/level0 down to level29, 31 nested folders counting "deep" itself.
    for (int i = 0; i < 30; ++i)
        deep += "/level" + std::to_string(i);
    tmp.writeFile(deep + "/bottom", 100);
    tmp.makeFolder("empty");
    tmp.writeFile("links/original", 9000);
    // link() makes no folders, so docs and links must already exist from the files written above.
    // The three names share one inode across two folders, which tests counting it once beyond a
    // single folder.
    EXPECT_EQ(link(tmp.file("links/original").c_str(), tmp.file("docs/second link").c_str()), 0);
    EXPECT_EQ(link(tmp.file("links/original").c_str(), tmp.file("links/third link").c_str()), 0);
    tmp.makeLink("links/symbolic", "original");
    // Sizes run from 0 to 39 * 37 = 1443 bytes. All stay below the 5000 that the pruning test
    // uses, so that test finds them gathered into one entry of 40; a larger count or factor here
    // has to keep to that.
    for (int i = 0; i < 40; ++i)
        tmp.writeFile("many/small" + std::to_string(i), std::size_t(i * 37));
}

TEST(VantoryNcduCli, NcduExportImportedExportedAndReimportedIsTheSameTree)
{
    if (!havePeers())
        GTEST_SKIP() << "ncdu and gdu are not installed";
    TemporaryFolder tmp;
    makeFixture(tmp);
    // Output files lie beside the fixture folder, not in it, so no scan picks them up. They are
    // therefore unlinked by hand.
    const std::string ncduExport = tmp.path() + ".ncdu.json";
    ASSERT_EQ(run("ncdu", {"-0", "-o", ncduExport, tmp.path()}).exitCode, 0);
    // The empty string stands for no option, which measures file sizes. The import, the reimport
    // and the reader below must all use the same measure for their listings to be comparable.
    for (const char* measure : {"--disk-usage", ""}) {
        std::vector<std::string> m;
        if (*measure)
            m.push_back(measure);
        const std::string a1 = tmp.path() + ".1.archive", a2 = tmp.path() + ".2.archive";
        const std::string e1 = tmp.path() + ".1.json", e2 = tmp.path() + ".2.json.gz";
        auto args = m;
        args.insert(args.end(), {"--import-ncdu", ncduExport, "--archive", a1, "--export-ncdu", e1});
        ProgramRun first = scan(args);
        ASSERT_EQ(first.exitCode, 0) << first.err;
        args = m;
        args.insert(args.end(), {"--import-ncdu", e1, "--archive", a2, "--export-ncdu", e2});
        ProgramRun second = scan(args);
        ASSERT_EQ(second.exitCode, 0) << second.err;
        const std::string listing = listingOfArchive(a1);
        EXPECT_EQ(listingOfArchive(a2), listing) << measure;
        // The three links of one file count once, as ncdu counts them.
        EXPECT_NE(listing.find("n=3 inode="), std::string::npos) << listing;
        // The export of the reimport (gzip this time) says the same.
        std::string error;
        auto fromGzip = VNTNcduReader::readFile(e2, {*measure ? VNTSizeMeasure::DiskUsage : VNTSizeMeasure::FileSize}, &error);
        ASSERT_TRUE(fromGzip) << error;
        EXPECT_EQ(treeListing(*fromGzip), listing);
        // The stored result exports to the same bytes, bar the first line's time.
        const std::string e3 = tmp.path() + ".3.json";
        ProgramRun third = scan({"--read", a2, "--export-ncdu", e3});
        ASSERT_EQ(third.exitCode, 0) << third.err;
        // e1 was written straight from ncdu's export, e3 from the archive of the reimport. Equal
        // bodies show that neither the second import nor the archive lost or reordered anything.
        ProgramRun cat1 = run("cat", {e1}), cat3 = run("cat", {e3});
        EXPECT_EQ(body(cat3.out), body(cat1.out));
        for (const std::string& f : {a1, a2, e1, e2, e3})
            unlink(f.c_str());
    }
    unlink(ncduExport.c_str());
}

TEST(VantoryNcduCli, OurExportReadByNcduAndGduShowsTheSameTotals)
{
    if (!havePeers())
        GTEST_SKIP() << "ncdu and gdu are not installed";
    TemporaryFolder tmp;
    makeFixture(tmp);
    const std::string ours = tmp.path() + ".ours.json";
    const std::string theirs = tmp.path() + ".ncdu-f.json";
    // One row per measure. The option for vantory-scan, the option for gdu and the reader's
    // measure have to agree; null leaves an option out because that program's default already
    // fits. gdu counts disk usage unless -a asks for apparent sizes.
    struct Case {
        const char* measure;
        const char* gduFlag;
        VNTSizeMeasure read;
    };
    for (const Case& c : {Case{"--disk-usage", nullptr, VNTSizeMeasure::DiskUsage},
                          Case{nullptr, "-a", VNTSizeMeasure::FileSize}}) {
        std::vector<std::string> args;
        if (c.measure)
            args.push_back(c.measure);
        args.insert(args.end(), {"--json", "--export-ncdu", ours, tmp.path()});
        ProgramRun exported = scan(args);
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        const auto at = exported.out.find("\"total\":");
        ASSERT_NE(at, std::string::npos);
        // The key with its quotes and colon is 8 characters long, so the number starts at `at +
        // 8`; stoull() stops at the first character that is not a digit.
        const uint64_t total = std::stoull(exported.out.substr(at + 8));

        // ncdu -f reads it and writes it out again: the same tree.
        ProgramRun ncdu = run("ncdu", {"-0", "-f", ours, "-o", theirs});
        ASSERT_EQ(ncdu.exitCode, 0) << ncdu.err;
        std::string error;
        auto mine = VNTNcduReader::readFile(ours, {c.read}, &error);
        ASSERT_TRUE(mine) << error;
        auto back = VNTNcduReader::readFile(theirs, {c.read}, &error);
        ASSERT_TRUE(back) << error;
        // ncdu keeps the entries' keys it knows, not the metadata's.
        back->setScanHost(mine->scanHost());
        EXPECT_EQ(treeListing(*back), treeListing(*mine));
        EXPECT_EQ(back->valueOfSubitems(), total);

        // gdu -f totals it by itself (hard links once), but gives every
        // folder 4096 bytes of its own, whatever the export says.
        uint64_t folders = 1, ownSizes = mine->itemSize();
        // The root is already counted in the starting values of both sums, so the loop adds only
        // the folders it finds below it. An explicit stack replaces recursion.
        std::vector<const VNTFileContainer*> todo{mine.get()};
        while (!todo.empty()) {
            const VNTFileContainer* f = todo.back();
            todo.pop_back();
            for (const VNTFileItem* child : f->subitems())
                if (const VNTFileContainer* sub = child->asContainer()) {
                    ++folders;
                    ownSizes += sub->itemSize();
                    todo.push_back(sub);
                }
        }
        // These options make gdu print a single plain total: no interface, no progress, only the
        // summary, and the size as a bare number without a unit prefix, which stoull() can read
        // exactly.
        std::vector<std::string> gduArgs{"-f", ours, "-n", "-p", "-s", "--no-prefix"};
        if (c.gduFlag)
            gduArgs.push_back(c.gduFlag);
        ProgramRun gdu = run("gdu", gduArgs);
        ASSERT_EQ(gdu.exitCode, 0) << gdu.err;
        // The folders' own sizes are swapped for gdu's fixed ones. For a total of 50000 with 3
        // folders holding 200 bytes of their own, gdu should say 50000 - 200 + 3 * 4096 = 62088.
        EXPECT_EQ(std::stoull(gdu.out), total - ownSizes + 4096 * folders) << gdu.out;
    }
    unlink(ours.c_str());
    unlink(theirs.c_str());
}

TEST(VantoryNcduCli, BrokenImportsSayWhereAndFail)
{
    TemporaryFolder tmp;
    // The newlines matter: the faulty "asize" stands on the third line, which the message has to
    // name.
    tmp.writeText("bad.json", "[1,2,{},\n[{\"name\":\"/r\"},\n{\"name\":\"f\",\"asize\":\"big\"}]]");
    ProgramRun bad = scan({"--import-ncdu", tmp.file("bad.json")});
    // Exit code 1 is for an import that fails while being read; 2, further down, is for arguments
    // refused as such, like an import together with a folder to scan.
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("cannot import ncdu export " + tmp.file("bad.json") + ": line 3"), std::string::npos)
        << bad.err;
    EXPECT_NE(bad.err.find("\"asize\" is a text, not a number"), std::string::npos) << bad.err;
    ProgramRun missing = scan({"--import-ncdu", tmp.file("none.json")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;
    ProgramRun both = scan({"--import-ncdu", tmp.file("bad.json"), tmp.path()});
    EXPECT_EQ(both.exitCode, 2);
    ProgramRun piped = scan({"--import-ncdu", "-"}, "[1,2,{},[{\"name\":\"/r\"},{\"name\":\"f\",\"asize\":5}]]");
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_NE(piped.out.find("5 bytes"), std::string::npos) << piped.out;
    // In turn: zero, an unknown unit, a negative number, a fraction, and a number beyond the
    // 64-bit limit of 18446744073709551615.
    for (const char* size : {"0", "12XB", "-5", "1.5MB", "99999999999999999999"}) {
        ProgramRun refused = scan({"--prune-below", size, tmp.path()});
        EXPECT_EQ(refused.exitCode, 2) << size;
        EXPECT_NE(refused.err.find("--prune-below needs a size"), std::string::npos) << refused.err;
    }
}

TEST(VantoryNcduCli, ArchiveToStandardOutputCarriesTheHost)
{
    TemporaryFolder tmp;
    makeFixture(tmp);
    ProgramRun piped = scan({"--archive", "-", tmp.path()});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    // The report went to standard error; standard output is the archive alone.
    EXPECT_NE(piped.err.find("Total:"), std::string::npos) << piped.err;
    VNTArchiveMemorySource source(piped.out);
    std::string error;
    auto root = VNTTreeArchive::readRoot(source, &error);
    ASSERT_TRUE(root) << error;
    // gethostname() may leave a cut-off name without its terminator. The zeroed array and the
    // length of one less keep the last byte 0 in any case.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(root->scanHost(), host);
    EXPECT_EQ(root->itemName(), tmp.path());

    // Read back from standard input as an ncdu export of the same tree.
    ProgramRun ncdu = scan({"--export-ncdu", "-", tmp.path()});
    ASSERT_EQ(ncdu.exitCode, 0) << ncdu.err;
    auto fromNcdu = VNTNcduReader::readBytes(ncdu.out, {}, &error);
    ASSERT_TRUE(fromNcdu) << error;
    EXPECT_EQ(fromNcdu->valueOfSubitems(), root->valueOfSubitems());
    EXPECT_EQ(fromNcdu->scanHost(), host);

    // Two results cannot share standard output, so asking for both there is a usage error.
    ProgramRun twice = scan({"--archive", "-", "--export-ncdu", "-", tmp.path()});
    EXPECT_EQ(twice.exitCode, 2);

    // Onto a terminal it is refused before anything is scanned.
    int master = -1, slave = -1;
    // run() always gives the program a pipe as standard output, so this case needs its own fork
    // with the slave side of a pseudo-terminal there.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(slave, 1);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2);
        execl(VANTORY_BINARY_DIR "/vantory-scan", "vantory-scan", "--archive", "-", tmp.path().c_str(), nullptr);
        _exit(127);
    }
    close(slave);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

TEST(VantoryNcduCli, PrunedScanKeepsCountsAndTotals)
{
    TemporaryFolder tmp;
    makeFixture(tmp);
    // The second round is not another measure: it scans with the default one on two threads, the
    // count being added below.
    for (const char* measure : {"--disk-usage", "--threads"}) {
        std::vector<std::string> base{measure};
        if (std::string(measure) == "--threads")
            base.push_back("2");
        auto whole = base, pruned = base;
        whole.insert(whole.end(), {"--json", tmp.path()});
        const std::string archive = tmp.path() + ".pruned.archive";
        pruned.insert(pruned.end(), {"--json", "--prune-below", "5000", "--archive", archive, tmp.path()});
        ProgramRun a = scan(whole), b = scan(pruned);
        ASSERT_EQ(a.exitCode, 0) << a.err;
        ASSERT_EQ(b.exitCode, 0) << b.err;
        // Cuts from the key up to the next comma, so `"files":52,"folders":9` gives `"files":52`
        // for "files". For a last key without a comma the length is huge and substr() stops at the
        // end of the text.
        auto field = [](const std::string& json, const std::string& key) {
            const auto at = json.find("\"" + key + "\":");
            return at == std::string::npos ? std::string() : json.substr(at, json.find(',', at) - at);
        };
        for (const char* key : {"total", "files", "folders"})
            EXPECT_EQ(field(b.out, key), field(a.out, key)) << measure << " " << key;
        const std::string listing = listingOfArchive(archive);
        EXPECT_NE(listing.find("/many/40 smaller files"), std::string::npos) << listing;
        // A disk-usage scan keeps which file each of the three links is.
        if (std::string(measure) == "--disk-usage") {
            // The link's own entry shows 0, and the size stands with the shared inode: 9000 bytes
            // fill three blocks of 4096, hence 12288. This expects a file system with blocks of
            // that size.
            EXPECT_NE(listing.find("/links/original 0 link="), std::string::npos) << listing;
            EXPECT_NE(listing.find(" n=3 inode=12288"), std::string::npos) << listing;
        }
        // Read back, the stored result counts the same.
        ProgramRun read = scan({"--json", "--read", archive});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        for (const char* key : {"total", "files", "folders"})
            EXPECT_EQ(field(read.out, key), field(a.out, key)) << measure << " " << key;
        unlink(archive.c_str());
    }
}

} // namespace
