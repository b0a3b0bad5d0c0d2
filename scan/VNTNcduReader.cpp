// The ncdu export is `[major, minor, {metadata}, [root folder]]`, where a folder
// is an array whose first element is its own info object and whose further
// elements are its entries: an info object for a file, an array for a folder.
// The reader runs as a state machine under RapidJSON's iterative SAX parser,
// so neither the parser nor this code recurses: 10,000 levels or a million
// cost heap in proportion to the file, never call stack.
#include "scan/VNTNcduReader.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <zlib.h>

namespace {

// Raw bytes from a file descriptor or from memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `capacity` bytes; 0 at the end; -1 with `error` set on failure.
    virtual long read(unsigned char* buffer, std::size_t capacity, std::string& error) = 0;
};

class FdSource final : public ByteSource {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    long read(unsigned char* buffer, std::size_t capacity, std::string& error) override
    {
        // A signal can interrupt a read before it delivers a byte; EINTR is that case and the loop
        // just asks again. A short read is passed on as it comes, so callers must not take fewer
        // bytes than `capacity` for the end.
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, capacity);
            if (n >= 0)
                return long(n);
            if (errno != EINTR) {
                error = std::string("cannot read: ") + std::strerror(errno);
                return -1;
            }
        }
    }

private:
    // Borrowed: the source does not close it. readFile() opens the descriptor and closes it after
    // the parse, except for standard input.
    int fd_;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    long read(unsigned char* buffer, std::size_t capacity, std::string&) override
    {
        // offset_ never passes bytes_.size(), so the subtraction cannot wrap. Once all bytes are
        // handed out, n is 0, which is the end mark that ByteSource asks for.
        const std::size_t n = std::min(capacity, bytes_.size() - offset_);
        std::memcpy(buffer, bytes_.data() + offset_, n);
        offset_ += n;
        return long(n);
    }

private:
    // A view, not a copy: the caller's bytes must stay in place until the parse is over.
    std::string_view bytes_;
    std::size_t offset_ = 0;
};

// The decoded text as a RapidJSON input stream: plain bytes as they come, or
// gzip (one member or several) inflated on the way. Counts lines for messages.
// At the end, and after a read fault, Peek() gives '\0', which the parser
// takes as the end of the text.
class InputStream {
public:
    using Ch = char;

    explicit InputStream(ByteSource& source) : source_(source), raw_(kBufferSize), text_(kBufferSize)
    {
        // An empty window (next_ == end_) makes the first Peek() or Take() call fill(), so nothing
        // is read from the source before the parser asks.
        next_ = end_ = text_.data();
    }
    ~InputStream()
    {
        // inflateEnd() may run only on a stream that inflateInit2() set up; plain text and a
        // failed start leave inflating_ false.
        if (inflating_)
            inflateEnd(&zs_);
    }
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    Ch Peek()
    {
        if (next_ == end_ && !fill())
            return '\0';
        return *next_;
    }
    Ch Take()
    {
        if (next_ == end_ && !fill())
            return '\0';
        const char c = *next_++;
        if (c == '\n') {
            // lineStart_ is the offset of the byte after the newline, as next_ has already moved
            // on. In "[1,\n2" the newline is byte 3, so lineStart_ becomes 4 and the "2" at byte 4
            // is in column 1.
            ++line_;
            lineStart_ = Tell();
        }
        return c;
    }
    // An offset in the decoded text, not in the file: consumed_ holds the bytes of all earlier
    // windows and the difference is the place in the present one. After one full window of 65536
    // bytes, the first byte of the next is at 65536.
    std::size_t Tell() const { return consumed_ + std::size_t(next_ - text_.data()); }

    // Not used by a reader; RapidJSON's stream concept names them.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch*) { return 0; }

    uint64_t line() const { return line_; }
    // The column of byte `offset`, when it is on the current line.
    uint64_t column(std::size_t offset) const { return (offset >= lineStart_ ? offset : Tell()) - lineStart_ + 1; }
    bool atEnd() const { return ended_; }
    // A read or decompression fault, which ended the text early.
    const std::string& fault() const { return fault_; }
    bool compressed() const { return gzip_; }

private:
    static constexpr std::size_t kBufferSize = 1 << 16;

    // Replaces the raw window, so call it only when rawNext_ == rawEnd_; bytes left there would be
    // lost. After the end or a failure, rawEnded_ keeps the source from being read again. A
    // failure leaves its text in fault_, which is how fill() tells it from a plain end.
    bool readRaw()
    {
        if (rawEnded_)
            return false;
        const long n = source_.read(raw_.data(), raw_.size(), fault_);
        if (n < 0) {
            rawEnded_ = true;
            return false;
        }
        if (n == 0) {
            rawEnded_ = true;
            return false;
        }
        rawNext_ = 0;
        rawEnd_ = std::size_t(n);
        return true;
    }

    // Called when the text window is used up; gives a new one of at least one byte, or false at
    // the end. The first call also decides between plain text and gzip, and that choice holds for
    // the whole input.
    bool fill()
    {
        if (ended_)
            return false;
        // Must come before the pointers are reset: it adds the finished window to consumed_, on
        // which Tell() rests. The ended_ test above keeps a repeated call at the end from counting
        // a window twice.
        consumed_ += std::size_t(end_ - text_.data());
        next_ = end_ = text_.data();
        if (!started_) {
            started_ = true;
            // Two bytes tell gzip from text; a plain file may be shorter.
            while (rawEnd_ - rawNext_ < 2 && !rawEnded_) {
                const std::size_t have = rawEnd_ - rawNext_;
                // A pipe may deliver a single byte. It is moved to the front and the next read
                // goes in behind it, so with have == 1 the new bytes start at raw_[1]. If the
                // input ends here, the byte that did arrive is still handed out as plain text.
                std::memmove(raw_.data(), raw_.data() + rawNext_, have);
                const long n = source_.read(raw_.data() + have, raw_.size() - have, fault_);
                if (n <= 0) {
                    rawEnded_ = true;
                    rawNext_ = 0;
                    rawEnd_ = have;
                    break;
                }
                rawNext_ = 0;
                rawEnd_ = have + std::size_t(n);
            }
            gzip_ = rawEnd_ - rawNext_ >= 2 && raw_[rawNext_] == 0x1f && raw_[rawNext_ + 1] == 0x8b;
            if (gzip_) {
                std::memset(&zs_, 0, sizeof zs_);
                // Adding 16 to the window bits makes zlib expect a gzip header and trailer, and
                // check the trailer's checksum, instead of the zlib format.
                if (inflateInit2(&zs_, 16 + MAX_WBITS) != Z_OK)
                    return stop("cannot start decompressing");
                inflating_ = true;
            }
        }
        if (!gzip_) {
            // An empty reason, because readRaw() has already put a read failure in fault_ and
            // stop() leaves that alone.
            if (rawNext_ == rawEnd_ && !readRaw())
                return stop({});
            const std::size_t n = rawEnd_ - rawNext_;
            // raw_ and text_ are both kBufferSize long, so whatever raw_ holds fits. Change the
            // size of one and this copy needs a bound.
            std::memcpy(text_.data(), raw_.data() + rawNext_, n);
            rawNext_ = rawEnd_;
            end_ = text_.data() + n;
            return true;
        }
        // One inflate() call may use up input without giving a byte, for instance when it has seen
        // just the gzip header. The loop goes on until there is text, as returning true with an
        // empty window would make Peek() read past end_.
        while (end_ == text_.data()) {
            if (rawNext_ == rawEnd_ && !readRaw()) {
                if (!fault_.empty())
                    return stop(fault_);
                // Running out of input between members is a normal end; within a member it means
                // the trailer was not reached. memberOpen_ tells the two apart.
                return stop(memberOpen_ ? "the gzip data ends early (the file is truncated)" : std::string());
            }
            zs_.next_in = raw_.data() + rawNext_;
            zs_.avail_in = uInt(rawEnd_ - rawNext_);
            zs_.next_out = reinterpret_cast<Bytef*>(text_.data());
            zs_.avail_out = uInt(text_.size());
            memberOpen_ = true;
            const int result = inflate(&zs_, Z_NO_FLUSH);
            // zlib stops when the text window is full, so input may be left over. With rawEnd_
            // 65536 and avail_in 1000, rawNext_ becomes 64536 and the next round goes on from
            // there.
            rawNext_ = rawEnd_ - zs_.avail_in;
            end_ = text_.data() + (text_.size() - zs_.avail_out);
            if (result == Z_STREAM_END) {
                // Another member may follow, as `cat a.gz b.gz` makes.
                memberOpen_ = false;
                // The reset keeps the gzip setting and is ready for a new header. Text that came
                // with the member's end is handed out first; the next fill() goes on with the
                // bytes that follow.
                inflateReset(&zs_);
            } else if (result != Z_OK && result != Z_BUF_ERROR) {
                return stop(std::string("the gzip data is corrupt (") + (zs_.msg ? zs_.msg : "zlib error") + ")");
            }
        }
        return true;
    }

    // Ends the text for good and returns false, so that fill() can return its result directly. An
    // empty `why` leaves fault_ as it is, so a read error noted earlier survives.
    bool stop(std::string why)
    {
        ended_ = true;
        if (!why.empty())
            fault_ = std::move(why);
        next_ = end_ = text_.data();
        return false;
    }

    ByteSource& source_;
    std::vector<unsigned char> raw_;
    std::size_t rawNext_ = 0, rawEnd_ = 0;
    bool rawEnded_ = false;
    std::vector<char> text_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t consumed_ = 0;
    uint64_t line_ = 1;
    std::size_t lineStart_ = 0;
    bool started_ = false, gzip_ = false, inflating_ = false, memberOpen_ = false, ended_ = false;
    std::string fault_;
    z_stream zs_{};
};

// A name for a message: control characters as \xNN, at most 200 bytes.
std::string shown(std::string_view name)
{
    std::string out;
    for (const char c : name.substr(0, 200)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    if (name.size() > 200)
        out += "...";
    return out;
}

// Inode numbers are unique only within one device, so both parts make the key.
struct LinkKey {
    uint64_t device, inode;
    bool operator==(const LinkKey&) const = default;
};
struct LinkKeyHash {
    // The product is taken before the XOR, as * binds tighter than ^. The hash only picks a
    // bucket; operator== settles whether two keys are the same, so a collision costs time and not
    // correctness.
    std::size_t operator()(const LinkKey& k) const { return std::hash<uint64_t>()(k.inode * 0x9E3779B97F4A7C15ull ^ k.device); }
};

// The SAX handler: one call per token, each checked against what may come next.
class Builder {
public:
    Builder(const VNTNcduReader::Options& options, InputStream& stream) : options_(options), in_(stream) {}

    bool Null() { return scalar("null"); }
    bool Bool(bool value) { return scalar(value ? "true" : "false", &value); }
    // The handler interface requires the typed number calls, but with kParseNumbersAsStringsFlag
    // numbers arrive through RawNumber() as their own text.
    bool Int(int) { return scalar("a number"); }
    bool Uint(unsigned) { return scalar("a number"); }
    bool Int64(int64_t) { return scalar("a number"); }
    bool Uint64(uint64_t) { return scalar("a number"); }
    bool Double(double) { return scalar("a number"); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) { return number(std::string_view(text, length)); }
    bool String(const char* text, rapidjson::SizeType length, bool) { return string(std::string_view(text, length)); }
    bool StartObject();
    bool Key(const char* text, rapidjson::SizeType length, bool);
    bool EndObject(rapidjson::SizeType);
    bool StartArray();
    bool EndArray(rapidjson::SizeType);

    // Gives the tree away and leaves root_ empty. readFrom() calls it once, after the parse is
    // known to be complete.
    std::shared_ptr<VNTFileContainer> takeRoot() { return std::move(root_); }
    bool done() const { return state_ == State::Done; }
    const std::string& error() const { return error_; }
    // The folder being read, as a path from the root, for messages.
    std::string folderPath() const;

private:
    // What the next token may be. For [1,2,{},[{"name":"a"}]] the states run Start, Major, Minor,
    // Skip (the metadata), Root, DirInfo, Info, Value, Info, Entries, AfterRoot, Done. Skip counts
    // brackets until its container closes, then goes on in resume_.
    enum class State : uint8_t { Start, Major, Minor, Meta, Root, DirInfo, Info, Value, Entries, AfterRoot, Skip, Done };
    // Each value but Other doubles as a bit number in Entry::seen: Name is bit 0, Smaller bit 7.
    // `seen` has 32 bits, which limits how many fields can be added.
    enum class Field : uint8_t { Name, Asize, Dsize, Dev, Ino, Nlink, Hlnkc, Smaller, ReadError, Other };
    enum class MetaField : uint8_t { Host, Pruned, Other };

    struct Entry {
        std::string name;
        uint64_t asize = 0, dsize = 0, dev = 0, ino = 0, nlink = 0, smaller = 0;
        // Zero is a possible device or inode number, so presence is noted apart from the value. An
        // entry without "dev" takes its folder's device; one without "ino" cannot be matched with
        // other links.
        bool hasDev = false, hasIno = false, hlnkc = false;
        bool readError = false; // a folder ncdu could not read (all or part of it)
        uint32_t seen = 0;
    };
    // One per open folder, pushed when its info object ends and popped when its array closes.
    // stack_.back() is the folder that the next entry goes into.
    struct Frame {
        // Points into the tree that root_ holds, so root_ has to stay in place as long as frames
        // are open.
        VNTFileContainer* folder = nullptr;
        uint64_t dev = 0;
        // Files gathered for pruning; the first is held as itself until a
        // second one comes, so that a lone small file keeps its name.
        uint64_t smallCount = 0;
        uint64_t smallTotal = 0;
        std::string firstName;
        uint64_t firstSize = 0;
        bool firstHasIdentity = false;
        VNTFileIdentity firstIdentity;
    };

    // Returns false, which makes RapidJSON stop the parse. The first message stays, as it is the
    // nearest to the cause.
    bool fail(std::string message)
    {
        if (error_.empty())
            error_ = std::move(message);
        return false;
    }
    bool expected(const char* what, const char* got)
    {
        return fail(std::string("expected ") + what + ", found " + got);
    }
    bool scalar(const char* got, const bool* boolean = nullptr);
    // An object or array (`got`) where a field's value was expected: an
    // error for the fields we read, skipped for any other.
    bool compoundValue(const char* got);
    bool number(std::string_view text);
    bool string(std::string_view text);
    bool skip(State resume)
    {
        resume_ = resume;
        // The opening bracket that led here is already read, so the count starts at 1 and the
        // matching close brings it to 0.
        skipDepth_ = 1;
        state_ = State::Skip;
        return true;
    }
    bool parseUnsigned(std::string_view text, uint64_t& value);
    static const char* fieldName(Field field);
    bool finishEntry();
    bool addFile(Frame& frame, const std::string& name, uint64_t size, const VNTFileIdentity* identity);
    bool closeFolder();
    bool countSize(uint64_t size);

    const VNTNcduReader::Options& options_;
    InputStream& in_;
    State state_ = State::Start;
    State resume_ = State::Start;
    uint64_t skipDepth_ = 0;
    bool metaLevel_ = false;      // inside the metadata object's own members
    MetaField metaField_ = MetaField::Other;
    std::string host_;
    // Read from the metadata before the root folder exists, and so kept here, like host_, until
    // EndArray() sets them on the root.
    uint64_t prunedBelow_ = 0;
    bool entryIsFolder_ = false;
    Field field_ = Field::Other;
    std::string key_;
    Entry entry_;
    std::vector<Frame> stack_;
    std::shared_ptr<VNTFileContainer> root_;
    // Spans the whole export and not one folder, since the links of an inode may lie in different
    // folders.
    std::unordered_set<LinkKey, LinkKeyHash> links_;
    // The sum of all sizes counted so far, kept for the overflow check in countSize().
    uint64_t total_ = 0;
    std::string error_;
};

const char* Builder::fieldName(Field field)
{
    switch (field) {
    case Field::Name: return "name";
    case Field::Asize: return "asize";
    case Field::Dsize: return "dsize";
    case Field::Dev: return "dev";
    case Field::Ino: return "ino";
    case Field::Nlink: return "nlink";
    case Field::Hlnkc: return "hlnkc";
    case Field::Smaller: return "smaller_files";
    case Field::ReadError: return "read_error";
    case Field::Other: break;
    }
    return "?";
}

std::string Builder::folderPath() const
{
    std::string path;
    for (const Frame& frame : stack_) {
        const std::string_view name = frame.folder->itemName();
        // A root named "/" already ends in a slash, so "/" and "usr" give "/usr", while "/data"
        // and "a" give "/data/a".
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += shown(name);
    }
    return path;
}

bool Builder::parseUnsigned(std::string_view text, uint64_t& value)
{
    // The state picks the name used in the messages, so for a field's value number() must call
    // this while state_ is still Value.
    const char* const what = state_ == State::Value ? fieldName(field_) : "the version";
    if (!text.empty() && text[0] == '-')
        return fail(std::string("\"") + what + "\" is " + std::string(text) + ", a negative number");
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (code == std::errc::result_out_of_range)
        return fail(std::string("\"") + what + "\" is " + std::string(text) + ", more than 2^64-1");
    // from_chars() stops at the first character that is no digit. For "12.5" or "1e3" that is
    // before the end of the text, and the number is refused. `value` may have been written by
    // then, so use it only after true.
    if (code != std::errc() || end != text.data() + text.size())
        return fail(std::string("\"") + what + "\" is " + std::string(text) + ", not a whole number");
    return true;
}

// The field's value is stored only after parseUnsigned() accepts it. For Name and Hlnkc a number
// is the wrong type; for Other and ReadError it is read over unparsed, so a fraction or a negative
// number is fine there.
bool Builder::number(std::string_view text)
{
    switch (state_) {
    case State::Major: {
        uint64_t major = 0;
        if (!parseUnsigned(text, major))
            return false;
        if (major != 1)
            return fail("the export is of format version " + std::to_string(major) + ", not 1 (ncdu's JSON export)");
        state_ = State::Minor;
        return true;
    }
    case State::Minor: {
        // Minor versions only add data: any of them reads.
        uint64_t minor = 0;
        if (!parseUnsigned(text, minor))
            return false;
        state_ = State::Meta;
        return true;
    }
    case State::Value: {
        uint64_t value = 0;
        const Field field = field_;
        state_ = State::Info;
        switch (field) {
        case Field::Name:
            return fail("\"name\" is a number, not a text");
        case Field::Hlnkc:
            return fail("\"hlnkc\" is a number, not true or false");
        case Field::Other:
        case Field::ReadError:
            return true;
        default:
            break;
        }
        // Back to Value for the call below, whose messages name the field by it; Info is set again
        // once the number is accepted.
        state_ = State::Value;
        if (!parseUnsigned(text, value))
            return false;
        state_ = State::Info;
        switch (field) {
        case Field::Asize: entry_.asize = value; break;
        case Field::Dsize: entry_.dsize = value; break;
        case Field::Dev: entry_.dev = value; entry_.hasDev = true; break;
        case Field::Ino: entry_.ino = value; entry_.hasIno = true; break;
        case Field::Nlink: entry_.nlink = value; break;
        case Field::Smaller: entry_.smaller = value; break;
        default: break;
        }
        return true;
    }
    case State::Skip:
        // Depth 1 means directly inside the metadata object, so a "pruned_below" nested deeper has
        // no effect.
        if (metaLevel_ && skipDepth_ == 1 && metaField_ == MetaField::Pruned) {
            metaField_ = MetaField::Other;
            return parseUnsigned(text, prunedBelow_);
        }
        metaField_ = MetaField::Other;
        return true;
    case State::AfterRoot:
        return true;
    default:
        return scalar("a number");
    }
}

bool Builder::string(std::string_view text)
{
    if (state_ == State::Value) {
        const Field field = field_;
        state_ = State::Info;
        if (field == Field::Other || field == Field::ReadError)
            return true;
        if (field != Field::Name)
            return fail(std::string("\"") + fieldName(field) + "\" is a text, not " +
                        (field == Field::Hlnkc ? "true or false" : "a number"));
        // Copied, since the parser's text is good only for this call. The length comes with it, so
        // a NUL written as an escape stays in the name and finishEntry() can refuse it.
        entry_.name.assign(text);
        return true;
    }
    if (state_ == State::Skip) {
        if (metaLevel_ && skipDepth_ == 1 && metaField_ == MetaField::Host)
            host_.assign(text);
        metaField_ = MetaField::Other;
        return true;
    }
    return scalar("a text");
}

// Takes null and booleans, and also stands in for tokens of other kinds in states that cannot use
// them, where `got` names the token in the message. `boolean` is set only for true and false, so a
// null "hlnkc" is an error while a null "read_error" leaves the mark unset.
bool Builder::scalar(const char* got, const bool* boolean)
{
    switch (state_) {
    case State::Value:
        if (field_ == Field::Hlnkc && boolean) {
            entry_.hlnkc = *boolean;
            state_ = State::Info;
            return true;
        }
        if (field_ == Field::ReadError && boolean)
            entry_.readError = *boolean;
        if (field_ == Field::Other || field_ == Field::ReadError) {
            state_ = State::Info;
            return true;
        }
        return fail(std::string("\"") + fieldName(field_) + "\" is " + got + ", not " +
                    (field_ == Field::Name ? "a text" : field_ == Field::Hlnkc ? "true or false" : "a number"));
    case State::Skip:
        metaField_ = MetaField::Other;
        return true;
    case State::AfterRoot:
        // Elements behind the root folder in the outer array are accepted and dropped, whatever
        // their type.
        return true;
    case State::Start: return expected("the export's opening \"[\" (this is not an ncdu export)", got);
    case State::Major:
    case State::Minor: return expected("the export's version number", got);
    case State::Meta: return expected("the metadata object", got);
    case State::Root: return expected("the root folder's array", got);
    case State::DirInfo: return expected("the folder's info object", got);
    case State::Entries: return expected("an entry (a file's object or a folder's array)", got);
    default: return expected("a key", got);
    }
}

bool Builder::StartObject()
{
    switch (state_) {
    case State::Meta:
        metaLevel_ = true;
        return skip(State::Root);
    case State::DirInfo:
    case State::Entries:
        // Must be read before state_ changes: an object right after a "[" describes that folder,
        // one among the entries is a file.
        entryIsFolder_ = state_ == State::DirInfo;
        // Without a fresh Entry the `seen` bits of the last one would make every "name" a
        // duplicate, and its sizes would carry over.
        entry_ = Entry{};
        state_ = State::Info;
        return true;
    case State::Value:
        return compoundValue("an object");
    case State::Skip:
        ++skipDepth_;
        return true;
    case State::AfterRoot:
        return skip(State::AfterRoot);
    default:
        return scalar("an object");
    }
}

bool Builder::compoundValue(const char* got)
{
    state_ = State::Info;
    if (field_ != Field::Other)
        return fail(std::string("\"") + fieldName(field_) + "\" is " + got + ", not " +
                    (field_ == Field::Name ? "a text" : "a number"));
    // Once the nested value closes, the state is Info again, so the entry goes on with its next
    // key or its end.
    return skip(State::Info);
}

bool Builder::StartArray()
{
    switch (state_) {
    case State::Start:
        state_ = State::Major;
        return true;
    case State::Root:
    case State::Entries:
        // The folder is not made yet, as its name and size are unknown. That happens in
        // finishEntry(), when the info object ends.
        state_ = State::DirInfo;
        return true;
    case State::Value:
        return compoundValue("an array");
    case State::Skip:
        ++skipDepth_;
        return true;
    case State::AfterRoot:
        return skip(State::AfterRoot);
    default:
        return scalar("an array");
    }
}

bool Builder::Key(const char* text, rapidjson::SizeType length, bool)
{
    const std::string_view key(text, length);
    if (state_ == State::Skip) {
        if (metaLevel_ && skipDepth_ == 1)
            metaField_ = key == "scan_host" ? MetaField::Host : key == "pruned_below" ? MetaField::Pruned : MetaField::Other;
        return true;
    }
    if (state_ != State::Info)
        return fail("a key where none belongs");
    Field field = key == "name"            ? Field::Name
                  : key == "asize"         ? Field::Asize
                  : key == "dsize"         ? Field::Dsize
                  : key == "dev"           ? Field::Dev
                  : key == "ino"           ? Field::Ino
                  : key == "nlink"         ? Field::Nlink
                  : key == "hlnkc"         ? Field::Hlnkc
                  : key == "smaller_files" ? Field::Smaller
                  : key == "read_error"    ? Field::ReadError
                                           : Field::Other;
    if (field != Field::Other) {
        // Duplicates are refused for the fields that are read, since it would be unclear which
        // value counts. Unknown keys carry no bit and may repeat.
        const uint32_t bit = 1u << unsigned(field);
        if (entry_.seen & bit)
            return fail("\"" + std::string(key) + "\" appears twice in one entry");
        entry_.seen |= bit;
    }
    field_ = field;
    state_ = State::Value;
    return true;
}

bool Builder::countSize(uint64_t size)
{
    // Tests the room left instead of the sum, which would wrap. With total_ at 2^64-11 there is
    // room for 10 more bytes, so a size of 11 fails. As each size passes here first, no partial
    // sum, such as a frame's smallTotal, can overflow either.
    if (size > UINT64_MAX - total_)
        return fail("the sizes add up to more than 2^64-1 bytes");
    total_ += size;
    return true;
}

// An exception from the tree is left to the caller; both callers hold a try block for it.
bool Builder::addFile(Frame& frame, const std::string& name, uint64_t size, const VNTFileIdentity* identity)
{
    VNTFileItem* item = frame.folder->appendItem(name, size);
    if (identity)
        item->setFileIdentity(*identity);
    return true;
}

bool Builder::EndObject(rapidjson::SizeType)
{
    if (state_ == State::Skip) {
        if (--skipDepth_ == 0) {
            state_ = resume_;
            metaLevel_ = false;
        }
        return true;
    }
    if (state_ != State::Info)
        return fail("an object ends where none began");
    return finishEntry();
}

// Runs when an info object closes. A folder is created, pushed on stack_ and stays open for its
// entries; a file is added at once, or held in the frame for pruning.
bool Builder::finishEntry()
{
    Entry& e = entry_;
    if (!(e.seen & (1u << unsigned(Field::Name))))
        return fail(entryIsFolder_ ? "a folder has no \"name\"" : "a file has no \"name\"");
    const bool isRoot = stack_.empty();
    if (e.name.empty())
        return fail("an entry's \"name\" is empty");
    if (e.name.find('\0') != std::string::npos)
        return fail("the name \"" + shown(e.name) + "\" holds a NUL byte");
    // The root may be named by a path such as "/home/data". Below it a slash or a dot name would
    // make the entry point to some other place in the tree.
    if (!isRoot && (e.name.find('/') != std::string::npos || e.name == "." || e.name == ".."))
        return fail("the name \"" + shown(e.name) + "\" is not a single file name");
    // "dev" is taken from the enclosing folder when absent. In a folder on device 5, a file
    // without the key is on 5 too; a root without it gets 0.
    const uint64_t dev = e.hasDev ? e.dev : isRoot ? 0 : stack_.back().dev;
    uint64_t size = options_.measure == VNTSizeMeasure::DiskUsage ? e.dsize : e.asize;
    state_ = State::Entries;
    try {
        if (entryIsFolder_) {
            if (!countSize(size))
                return false;
            VNTFileContainer* folder = nullptr;
            if (isRoot) {
                root_ = VNTFileContainer::make(e.name, size);
                root_->setSizeMeasure(options_.measure);
                folder = root_.get();
            } else {
                folder = stack_.back().folder->appendContainer(e.name, size);
            }
            if (e.readError)
                folder->markUnreadable();
            // Pushing may move the frames, so no reference into stack_ may be held across this
            // line.
            stack_.emplace_back();
            stack_.back().folder = folder;
            stack_.back().dev = dev;
            return true;
        }
        // There is a frame for any file: the Entries state is first reached when the root's info
        // has pushed one, and left when the last is popped.
        Frame& frame = stack_.back();
        // A file of several links counts once, on its first link here.
        VNTFileIdentity identity;
        const bool linked = e.hasIno && (e.hlnkc || e.nlink > 1);
        if (linked) {
            // The identity keeps the full size although the entry may count 0. For two links of a
            // 4096-byte inode the tree gets 4096 and 0, total_ grows by 4096, and both identities
            // say 4096, which the writer puts out again.
            identity = {dev, e.ino, e.nlink, size};
            if (!links_.insert(LinkKey{dev, e.ino}).second)
                size = 0;
        }
        if (!countSize(size))
            return false;
        // An entry that already stands for many files is kept as it is. It returns before the
        // pruning below, which would count it as one small file and lose its number.
        if (e.seen & (1u << unsigned(Field::Smaller))) {
            VNTFileItem* item = frame.folder->appendItem(e.name, size);
            if (!item->markGathered(e.smaller))
                return fail("the entry \"" + shown(e.name) + "\" stands for " + std::to_string(e.smaller) +
                            " smaller files but is not named so");
            return true;
        }
        // A file is gathered by its inode's size, so the other links of a
        // large file stay as themselves, as the first one does.
        if (options_.pruneBelow && (linked ? identity.size : size) < options_.pruneBelow) {
            if (frame.smallCount++ == 0) {
                frame.firstName = e.name;
                frame.firstSize = size;
                frame.firstHasIdentity = linked;
                frame.firstIdentity = identity;
            }
            frame.smallTotal += size;
            return true;
        }
        return addFile(frame, e.name, size, linked ? &identity : nullptr);
    } catch (const std::exception& ex) {
        return fail(std::string("cannot build the tree: ") + ex.what());
    }
}

bool Builder::closeFolder()
{
    // Gathered files join the tree only here, when their number is known, so they come after the
    // folder's other entries. This has to precede pop_back(), which destroys the frame.
    Frame& frame = stack_.back();
    try {
        if (frame.smallCount == 1)
            addFile(frame, frame.firstName, frame.firstSize, frame.firstHasIdentity ? &frame.firstIdentity : nullptr);
        else if (frame.smallCount > 1)
            frame.folder->appendGathered(frame.smallCount, frame.smallTotal);
    } catch (const std::exception& ex) {
        return fail(std::string("cannot build the tree: ") + ex.what());
    }
    stack_.pop_back();
    // For an inner folder the state stays Entries, which is right for the parent that is now on
    // top.
    if (stack_.empty())
        state_ = State::AfterRoot;
    return true;
}

bool Builder::EndArray(rapidjson::SizeType)
{
    switch (state_) {
    case State::Skip:
        if (--skipDepth_ == 0)
            state_ = resume_;
        return true;
    case State::Entries:
        return closeFolder();
    case State::DirInfo:
        return fail("a folder's array holds no info object");
    case State::AfterRoot:
        state_ = State::Done;
        if (root_) {
            root_->setScanHost(host_);
            // The higher limit wins. If the export was pruned below 4096 and this read prunes
            // below 1000, files under 4096 are missing, so 4096 is what the tree must say.
            if (options_.pruneBelow)
                root_->setPrunedBelow(std::max(options_.pruneBelow, prunedBelow_));
            else
                root_->setPrunedBelow(prunedBelow_);
        }
        return true;
    case State::Major:
    case State::Minor: return fail("the export ends before its version numbers");
    case State::Meta: return fail("the export ends before its metadata object");
    case State::Root: return fail("the export holds no root folder");
    default: return fail("an array ends where none began");
    }
}

std::shared_ptr<VNTFileContainer> readFrom(ByteSource& source, const VNTNcduReader::Options& options, std::string* error)
{
    InputStream stream(source);
    Builder builder(options, stream);
    rapidjson::Reader reader;
    // The iterative flag keeps nesting off the call stack. Numbers as strings let parseUnsigned()
    // see the exact digits, where a number beyond 64 bits would otherwise arrive as a rounded
    // double.
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
    // The stream's fault counts even when the JSON is complete: a gzip file cut within its trailer
    // can still yield the whole text.
    if (result && builder.done() && stream.fault().empty())
        return builder.takeRoot();
    if (error) {
        // From cause to symptom: a read or gzip fault also cuts the text short, and a refusal by
        // the builder reaches RapidJSON as mere termination, so the parser's own message comes
        // last.
        std::string why;
        if (!stream.fault().empty())
            why = stream.fault();
        else if (!builder.error().empty())
            why = builder.error();
        else if (stream.atEnd() || stream.Peek() == '\0')
            why = stream.Tell() == 0 ? "the file is empty" : "the export ends early (the file is truncated)";
        else if (result.Offset() == 0)
            why = std::string("this is not an ncdu export (not valid JSON: ") + rapidjson::GetParseError_En(result.Code()) + ")";
        else
            why = std::string("not valid JSON: ") + rapidjson::GetParseError_En(result.Code());
        // After a failed parse stack_ still holds the open folders, so this names the place where
        // reading stopped.
        const std::string folder = builder.folderPath();
        const std::size_t offset = result.Offset() ? result.Offset() : stream.Tell();
        *error = "line " + std::to_string(stream.line()) + ", column " + std::to_string(stream.column(offset)) +
                 " (byte " + std::to_string(offset) + (stream.compressed() ? " of the decompressed text" : "") +
                 "): " + why + (folder.empty() ? std::string() : " (in folder \"" + folder + "\")");
    }
    return nullptr;
}

} // namespace

std::shared_ptr<VNTFileContainer> VNTNcduReader::readFile(const std::string& path, const Options& options,
                                                          std::string* error)
{
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is read before any other system call can change it.
        if (error)
            *error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    FdSource source(fd);
    // Collected here even if the caller passed no `error`; the path is put in front of it below.
    std::string why;
    auto root = readFrom(source, options, &why);
    if (!standardInput)
        ::close(fd);
    if (!root && error)
        *error = (standardInput ? std::string("standard input") : path) + ": " + why;
    return root;
}

std::shared_ptr<VNTFileContainer> VNTNcduReader::readBytes(std::string_view bytes, const Options& options,
                                                           std::string* error)
{
    MemorySource source(bytes);
    return readFrom(source, options, error);
}
