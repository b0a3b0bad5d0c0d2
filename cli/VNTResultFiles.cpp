/*
 * Connects the file options to the readers and writers of stored trees. Loading prefers the ncdu
 * export when its path is set and otherwise reads the archive; writing saves the archive first,
 * then the export, and stops at the first failure. Failures come back through the caller's error
 * string, with context added where the message lacks it.
 */
#include "cli/VNTResultFiles.h"

#include <climits>
#include <ctime>
#include <unistd.h>

#include "scan/VNTArchiveFdSink.h"
#include "scan/VNTNcduReader.h"
#include "scan/VNTNcduWriter.h"
#include "scan/VNTTreeArchive.h"

#include "VantoryBuildInfo.h"

std::shared_ptr<VNTFileContainer> VNTResultFiles::load(const VNTScanOptions& options, std::string& error)
{
    if (!options.importNcduPath.empty()) {
        VNTNcduReader::Options read;
        read.measure = options.diskUsage ? VNTSizeMeasure::DiskUsage : VNTSizeMeasure::FileSize;
        read.pruneBelow = options.pruneBelow;
        auto root = VNTNcduReader::readFile(options.importNcduPath, read, &error);
        if (!root)
            error = "cannot import ncdu export " + error;
        return root;
    }
    auto root = VNTTreeArchive::readRootFromFile(options.readPath, &error);
    if (!root)
        error = "cannot read archive " + options.readPath + ": " + error;
    return root;
}

bool VNTResultFiles::write(const VNTFileContainer& root, const VNTScanOptions& options, std::string& error)
{
    if (options.archivePath == "-") {
        VNTArchiveFdSink sink(STDOUT_FILENO, "standard output");
        std::string why;
        // Output counts as written only once the flush succeeds too. If the writer gave no reason,
        // the sink's own text is used.
        if (!VNTTreeArchive::writeRoot(root, sink, &why) || !sink.flush()) {
            error = "cannot write the archive to standard output: " + (why.empty() ? sink.errorText() : why);
            return false;
        }
    } else if (!options.archivePath.empty() && !VNTTreeArchive::writeRootToFile(root, options.archivePath, &error)) {
        return false; // "cannot save PATH: reason"
    }
    if (!options.exportNcduPath.empty()) {
        VNTNcduWriter::Options write;
        write.programVersion = VANTORY_VERSION;
        write.timestamp = int64_t(std::time(nullptr));
        const std::string& path = options.exportNcduPath;
        // The length test means a file named just ".gz" is not compressed.
        write.gzip = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
        if (!VNTNcduWriter::writeFile(root, path, write, &error)) {
            // A file's error names it already ("cannot save PATH: reason").
            if (path == "-")
                error = "cannot write the ncdu export to standard output: " + error;
            return false;
        }
    }
    return true;
}

std::string VNTResultFiles::hostName()
{
    // The zeroed array and the size one short keep the last byte 0, so a truncated name still ends
    // properly.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}
