// The export walks the tree with an explicit stack (any depth) and hands the
// text to the sink in blocks, through zlib's deflate when compressing.
#include "scan/VNTNcduWriter.h"

#include <cstdio>
#include <unistd.h>
#include <vector>

#include <zlib.h>

#include "scan/VNTArchiveFdSink.h"
#include "scan/VNTArchiveFileWriter.h"

namespace {

// Both the amount of text that triggers a flush and the size of the buffer for compressed output.
constexpr std::size_t kBlock = 1 << 16;

// Collects text and passes it on in blocks, compressed or not.
class Output {
public:
    Output(VNTArchiveSink& sink, bool gzip) : sink_(sink), gzip_(gzip)
    {
        if (gzip_) {
            // 16 added to the window bits selects the gzip wrapper. If this fails, failed_ is set
            // and pass() returns before it touches zs_.
            if (deflateInit2(&zs_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                fail("cannot start compressing");
            else
                deflating_ = true;
        }
        // The text is checked after a whole entry, so it may run over kBlock. The extra room takes
        // an entry of usual length without growing the string.
        text_.reserve(kBlock + 4096);
    }
    ~Output()
    {
        if (deflating_)
            deflateEnd(&zs_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // write() keeps this reference for the whole export, so pass() may clear the string but must
    // not replace the object.
    std::string& text() { return text_; }
    void maybeFlush()
    {
        if (text_.size() >= kBlock)
            pass(false);
    }
    // Call it once, at the end: it passes on the last partial block and, for gzip, closes the
    // stream with its trailer. Failures of earlier blocks also show up only here, as maybeFlush()
    // returns nothing.
    bool finish()
    {
        pass(true);
        return !failed_;
    }
    const std::string& error() const { return error_; }

private:
    void fail(std::string why)
    {
        if (!failed_)
            error_ = std::move(why);
        failed_ = true;
    }
    void pass(bool last)
    {
        // The walk over the tree goes on after a failure. Dropping its text keeps memory from
        // growing until finish() reports the error.
        if (failed_) {
            text_.clear();
            return;
        }
        if (!gzip_) {
            if (!text_.empty() && !sink_.write(text_.data(), text_.size()))
                fail(sink_.errorText());
            text_.clear();
            return;
        }
        zs_.next_in = reinterpret_cast<Bytef*>(text_.data());
        zs_.avail_in = uInt(text_.size());
        unsigned char out[kBlock];
        int result = Z_OK;
        do {
            zs_.next_out = out;
            zs_.avail_out = sizeof out;
            result = deflate(&zs_, last ? Z_FINISH : Z_NO_FLUSH);
            const std::size_t produced = sizeof out - zs_.avail_out;
            if (produced && !sink_.write(reinterpret_cast<const char*>(out), produced)) {
                fail(sink_.errorText());
                break;
            }
        } while (zs_.avail_out == 0 || (last && result != Z_STREAM_END));
        text_.clear();
    }

    VNTArchiveSink& sink_;
    bool gzip_;
    bool deflating_ = false;
    bool failed_ = false;
    z_stream zs_{};
    std::string text_;
    std::string error_;
};

void appendString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendNumber(std::string& out, std::string_view key, uint64_t value)
{
    // Starts with a comma, so the object must already have a member. The key is not escaped;
    // callers pass fixed plain names.
    out += ",\"";
    out += key;
    out += "\":";
    out += std::to_string(value);
}

void appendInfo(std::string& out, const VNTFileItem& node, std::string_view sizeKey)
{
    out += "{\"name\":";
    appendString(out, node.itemName());
    const VNTFileIdentity* identity = node.fileIdentity();
    // A further link to an inode has size 0 in the tree, but its identity holds the real one.
    // Writing that gives each link its full size, and a reader counts the inode once again.
    const uint64_t size = identity ? identity->size : node.itemSize();
    // A size of 0 is left out, which the reader takes as 0.
    if (size)
        appendNumber(out, sizeKey, size);
    if (identity) {
        appendNumber(out, "dev", identity->device);
        appendNumber(out, "ino", identity->inode);
        // Marks the entry as a link even when the count is unknown and "nlink" is left out; the
        // reader accepts either sign, together with "ino".
        out += ",\"hlnkc\":true";
        if (identity->linkCount)
            appendNumber(out, "nlink", identity->linkCount);
    }
    if (node.isGathered())
        appendNumber(out, "smaller_files", node.fileCount());
    // ncdu's mark of a folder it could not read, all or part of it.
    if (node.isUnreadable())
        out += ",\"read_error\":true";
    out += '}';
}

} // namespace

bool VNTNcduWriter::write(const VNTFileContainer& root, VNTArchiveSink& sink, const Options& options, std::string* error)
{
    Output output(sink, options.gzip);
    std::string& out = output.text();
    const std::string_view sizeKey = root.sizeMeasure() == VNTSizeMeasure::DiskUsage ? "dsize" : "asize";
    out += "[1,2,{\"progname\":";
    appendString(out, options.programName);
    out += ",\"progver\":";
    appendString(out, options.programVersion);
    out += ",\"timestamp\":";
    out += std::to_string(options.timestamp);
    if (!root.scanHost().empty()) {
        out += ",\"scan_host\":";
        appendString(out, root.scanHost());
    }
    if (root.prunedBelow())
        appendNumber(out, "pruned_below", root.prunedBelow());
    // Opens the root's array. Its closing bracket comes from the loop, like that of any other
    // folder.
    out += "},\n[";
    appendInfo(out, root, sizeKey);

    struct Frame {
        const VNTFileContainer* folder;
        // Index of the next child to write, so that the walk goes on where it left off when a
        // subfolder is done.
        std::size_t next;
    };
    std::vector<Frame> stack{{&root, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto children = frame.folder->subitems();
        if (frame.next == children.size()) {
            out += ']';
            stack.pop_back();
            continue;
        }
        // The index moves on before the push below, which may move the frames and leave `frame`
        // dangling.
        const VNTFileItem* child = children[frame.next++];
        out += ",\n";
        if (const VNTFileContainer* folder = child->asContainer()) {
            out += '[';
            appendInfo(out, *folder, sizeKey);
            stack.push_back({folder, 0});
        } else {
            appendInfo(out, *child, sizeKey);
        }
        output.maybeFlush();
    }
    out += "]\n";
    if (output.finish())
        return true;
    if (error)
        *error = output.error();
    return false;
}

bool VNTNcduWriter::writeFile(const VNTFileContainer& root, const std::string& path, const Options& options,
                              std::string* error)
{
    if (path == "-") {
        VNTArchiveFdSink sink(STDOUT_FILENO, "standard output");
        std::string why;
        // The sink may still hold text when write() succeeds, so flush() has to succeed too. If it
        // is the one that fails, `why` is empty and the sink's own message is used.
        if (write(root, sink, options, &why) && sink.flush())
            return true;
        if (error)
            *error = why.empty() ? sink.errorText() : why;
        return false;
    }
    return VNTArchiveFileWriter::save(
        path, [&](VNTArchiveSink& sink, std::string& why) { return write(root, sink, options, &why); }, error);
}
