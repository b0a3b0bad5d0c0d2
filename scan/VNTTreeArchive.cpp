// Both directions walk the tree with an explicit stack, so a deep tree costs
// heap, not call stack, and any depth is stored. The reader's depth is bounded
// by the file itself: every open folder took at least 3 bytes of it (tag,
// class, key), and a level costs a fixed 40 bytes of stack, so a hostile file
// cannot make the stack outgrow a fixed multiple of its own size. Reading goes straight from the token stream into the
// tree (no intermediate values): a node's name and size come first in the
// stream, so each node is made in place with its final name.
#include "scan/VNTTreeArchive.h"

#include <exception>
#include <vector>

#include "scan/VNTArchiveFileSource.h"
#include "scan/VNTArchiveFileWriter.h"
#include "scan/VNTArchiveFormat.h"
#include "scan/VNTArchiveReader.h"
#include "scan/VNTKeyedArchiver.h"

namespace F = VNTArchiveFormat;
using Tag = VNTArchiveReader::Tag;

namespace {

// These strings are the stored format: writeTree puts them in the archive, and keyOf and kindOf
// match them by exact text. Changing a key here would make the reader take the same key in
// existing archives for an unknown one and skip it, and changing a class name would make it refuse
// their nodes.
constexpr std::string_view kItemClass = "VNTFileItem";
constexpr std::string_view kContainerClass = "VNTFileContainer";
constexpr std::string_view kItemName = "itemName";
constexpr std::string_view kItemSize = "itemSize";
constexpr std::string_view kSubitems = "subitems";
constexpr std::string_view kParentContainer = "parentContainer";
constexpr std::string_view kSizeMeasure = "sizeMeasure";
constexpr std::string_view kScanHost = "scanHost";
constexpr std::string_view kPrunedBelow = "prunedBelow";
constexpr std::string_view kHardLink = "hardLink";
constexpr std::string_view kSmallerFiles = "smallerFiles";
constexpr std::string_view kUnreadableFolders = "unreadableFolders";
constexpr std::string_view kUnreadable = "unreadable";
constexpr std::string_view kFolderIdentity = "folderIdentity";

// Name and size go first in each node, because beginNode creates a node from these two leading
// keys and does not have to rename or resize it afterwards.
void writeNodeFields(VNTKeyedArchiver& a, const VNTFileItem& node)
{
    a.encodeText(kItemName, node.itemName());
    a.encodeUnsigned(kItemSize, node.itemSize());
}

// Writes no parentContainer for a file; its place in the enclosing subitems array already tells
// the reader which folder holds it.
void writeFileFields(VNTKeyedArchiver& a, const VNTFileItem& file)
{
    writeNodeFields(a, file);
    if (const VNTFileIdentity* identity = file.fileIdentity()) {
        // The four numbers carry no labels, so their order is part of the format: readFileKey
        // fills the identity from them by position.
        a.beginArray(kHardLink, 4);
        a.encodeUnsigned({}, identity->device);
        a.encodeUnsigned({}, identity->inode);
        a.encodeUnsigned({}, identity->linkCount);
        a.encodeUnsigned({}, identity->size);
        a.endArray();
    }
    if (file.isGathered())
        a.encodeUnsigned(kSmallerFiles, file.fileCount());
}

// Writes depth first, one step per loop turn: the folder on top of the stack either gets its next
// child written or is closed. For a root holding folder A (with one file f) and then file g, the
// order is root opened, A opened, f, A closed, g, root closed.
bool writeTree(const VNTFileContainer& root, VNTKeyedArchiver& a)
{
    struct Frame {
        // The folder being written, not owned; the caller's tree must stay unchanged until
        // writeTree returns.
        const VNTFileContainer* container;
        // The object number beginObject gave for this folder, which its child folders name as
        // their parentContainer.
        uint64_t number;
        // Index of the next child to write; equal to the child count when the folder is ready to
        // be closed.
        std::size_t next;
    };
    std::vector<Frame> stack;
    // The root is opened outside the loop because it carries keys that describe the whole tree,
    // which the reader accepts on the root frame alone.
    stack.push_back({&root, a.beginObject({}, kContainerClass), 0});
    writeNodeFields(a, root);
    a.encodeText(kSizeMeasure, VNTSizeMeasureName(root.sizeMeasure()));
    if (!root.scanHost().empty())
        a.encodeText(kScanHost, root.scanHost());
    if (root.prunedBelow())
        a.encodeUnsigned(kPrunedBelow, root.prunedBelow());
    // This tests whether a count is present, not its value, so a known count of 0 is still written
    // while an absent one leaves the key out.
    if (const std::optional<uint64_t> unreadable = root.unreadableFolders())
        a.encodeUnsigned(kUnreadableFolders, *unreadable);
    // The key's presence is the whole message, so its value is null, and the reader rejects any
    // other value for it.
    if (root.isUnreadable())
        a.encodeNull(kUnreadable);
    a.beginArray(kSubitems, root.subitems().size());
    // A failed archiver ends the loop early with folders still open; the result of finish() below
    // is what writeRoot reports.
    while (!stack.empty() && !a.failed()) {
        Frame& frame = stack.back();
        const auto children = frame.container->subitems();
        // All children are out, so the array is closed and the parent follows as the folder's last
        // key. An empty folder gets here on its first turn, since 0 equals 0.
        if (frame.next == children.size()) {
            a.endArray();
            if (stack.size() == 1)
                a.encodeNull(kParentContainer);
            else
                a.encodeReference(kParentContainer, stack[stack.size() - 2].number);
            a.endObject();
            stack.pop_back();
            continue;
        }
        // The index moves on before the child is handled, so when a child folder is popped again
        // this frame continues with the following sibling.
        const VNTFileItem* child = children[frame.next++];
        if (const VNTFileContainer* folder = child->asContainer()) {
            const uint64_t number = a.beginObject({}, kContainerClass);
            writeNodeFields(a, *folder);
            if (folder->isUnreadable())
                a.encodeNull(kUnreadable);
            // An identity of 0 means there is none and must not be written: the reader rejects 0
            // as out of range.
            if (const uint64_t identity = folder->folderIdentity())
                a.encodeUnsigned(kFolderIdentity, identity);
            a.beginArray(kSubitems, folder->subitems().size());
            // The push may move the stack's storage and leave the reference to the current frame
            // dangling, so it comes last and the next turn takes back() afresh.
            stack.push_back({folder, number, 0});
        } else {
            a.beginObject({}, kItemClass);
            writeFileFields(a, *child);
            a.endObject();
        }
    }
    return a.finish();
}

// Turns the token stream of one archive into a tree.
class TreeReader {
public:
    explicit TreeReader(VNTArchiveReader& reader) : r_(reader) {}

    // Returns the finished tree, or null with the reason left in the reader. Good for one archive
    // per object, since the root is moved out at the end.
    std::shared_ptr<VNTFileContainer> read();

private:
    // The values double as bit positions in the 16-bit set of keys seen, which holds at most 16 of
    // them; the last one, Identity, is 12.
    enum class Key : uint8_t { Other, Name, Size, Subitems, Parent, Measure, Host, Pruned, HardLink, Smaller,
                               UnreadableCount, Unreadable, Identity };
    enum class Kind : uint8_t { Unknown, Item, Container };
    // For example, Name is 1 and Size is 2, so a node whose name and size have been read has 2 | 4
    // = 6 in its set.
    static constexpr uint16_t bit(Key k) { return uint16_t(1u << static_cast<unsigned>(k)); }

    // A folder that has been started but not read to its end. File nodes never get a frame, so the
    // stack's depth is the folder depth, and a size of 1 means the root is on top.
    struct Frame {
        VNTFileContainer* container;
        // The folder's object number in the archive, checked against the parentContainer of its
        // child folders and quoted in error messages.
        uint64_t number;
        uint64_t remaining;   // children still to read while inSubitems
        // Tells read() what comes next in the stream for this folder: child nodes while true, keys
        // while false.
        bool inSubitems;
        uint16_t seen;        // keys met so far
        bool hasPendingKey;   // a key read ahead by beginNode
        uint32_t pendingKey;
    };

    Key keyOf(uint32_t index);
    Kind kindOf(uint32_t index);
    bool beginNode(VNTFileContainer* parent);
    bool readKeyValue(Frame* frame, VNTFileItem* node, uint64_t number, uint32_t key, uint16_t& seen);
    bool readFileKey(VNTFileItem* file, uint64_t number, Key key, VNTArchiveReader::Tag tag);
    bool readName(std::string& name, uint64_t number);
    bool readSize(uint64_t& size, uint64_t number);
    std::string where(uint64_t number) const { return "object " + std::to_string(number); }

    VNTArchiveReader& r_;
    // Translated key names, indexed like the reader's key table, so each distinct name is compared
    // with the known ones once and not once per node.
    std::vector<Key> keys_;
    std::vector<Kind> kinds_;
    std::vector<Frame> stack_;
    uint64_t pendingChildren_ = 0;  // entries announced by open folders, not yet read
    std::shared_ptr<VNTFileContainer> root_;
    // The leading name of the node being started, kept as a member so that its buffer is reused
    // from node to node.
    std::string name_;
    // Working space for readStringBody. Each view obtained with it is used up or copied before
    // anything else is read.
    std::string scratch_;
};

TreeReader::Key TreeReader::keyOf(uint32_t index)
{
    // The reader's table can grow while the archive is read, so each call first translates the
    // names added since the last one and then looks up the index.
    while (keys_.size() < r_.keyNameCount()) {
        const std::string& name = r_.keyName(static_cast<uint32_t>(keys_.size()));
        keys_.push_back(name == kItemName           ? Key::Name
                        : name == kItemSize         ? Key::Size
                        : name == kSubitems         ? Key::Subitems
                        : name == kParentContainer  ? Key::Parent
                        : name == kSizeMeasure      ? Key::Measure
                        : name == kScanHost         ? Key::Host
                        : name == kPrunedBelow      ? Key::Pruned
                        : name == kHardLink         ? Key::HardLink
                        : name == kSmallerFiles     ? Key::Smaller
                        : name == kUnreadableFolders ? Key::UnreadableCount
                        : name == kUnreadable       ? Key::Unreadable
                        : name == kFolderIdentity   ? Key::Identity
                                                    : Key::Other);
    }
    return keys_[index];
}

TreeReader::Kind TreeReader::kindOf(uint32_t index)
{
    while (kinds_.size() < r_.classNameCount()) {
        const std::string& name = r_.className(static_cast<uint32_t>(kinds_.size()));
        kinds_.push_back(name == kItemClass ? Kind::Item : name == kContainerClass ? Kind::Container : Kind::Unknown);
    }
    return kinds_[index];
}

bool TreeReader::readName(std::string& name, uint64_t number)
{
    Tag tag{};
    if (!r_.readTag(tag))
        return false;
    // Names may be stored as Bytes as well as Text, whereas sizeMeasure and scanHost are accepted
    // as Text alone.
    if (tag != Tag::Text && tag != Tag::Bytes)
        return r_.fail("the itemName of " + where(number) + " is not a text");
    std::string_view view;
    if (!r_.readStringBody(view, scratch_))
        return false;
    name.assign(view);
    return true;
}

bool TreeReader::readSize(uint64_t& size, uint64_t number)
{
    Tag tag{};
    if (!r_.readTag(tag))
        return false;
    if (tag != Tag::Unsigned)
        return r_.fail("the itemSize of " + where(number) + " is not an unsigned number");
    return r_.readUnsignedBody(size);
}

// Reads one node's class and its leading name and size, then makes it: the
// root when parent is null, else a child of parent. A file node is read to
// its end here; a folder is left on the stack with its remaining keys.
bool TreeReader::beginNode(VNTFileContainer* parent)
{
    uint32_t classIndex;
    uint64_t number;
    if (!r_.readObjectClass(classIndex, number))
        return false;
    const Kind kind = kindOf(classIndex);
    if (kind == Kind::Unknown)
        return r_.fail(where(number) + " is of class \"" + r_.className(classIndex) + "\", not a tree node");
    // A null parent means the root is being read. The check also protects the code below, which
    // calls parent->appendItem for a file without testing the pointer.
    if (!parent && kind != Kind::Container)
        return r_.fail("the root object is not a VNTFileContainer");

    name_.clear();
    uint64_t size = 0;
    uint16_t seen = 0;
    uint32_t key = 0;
    bool atEnd = false;
    // Takes the first name and the first size in either order and stops at anything else, with
    // that key read but its value still in the stream. For itemName, itemSize, subitems the loop
    // ends with subitems in key. A repeated name also stops it, and readKeyValue then reports the
    // duplicate.
    for (;;) {
        if (!r_.readKey(key, atEnd))
            return false;
        if (atEnd)
            break;
        const Key k = keyOf(key);
        if (k == Key::Name && !(seen & bit(Key::Name))) {
            if (!readName(name_, number))
                return false;
        } else if (k == Key::Size && !(seen & bit(Key::Size))) {
            if (!readSize(size, number))
                return false;
        } else {
            break;
        }
        seen |= bit(k);
    }

    // Making nodes can throw, for one when memory runs out; the exception becomes a reader failure
    // so that callers see a single kind of error.
    try {
        if (kind == Kind::Item) {
            VNTFileItem* item = parent->appendItem(name_, size);
            // The key left over from the loop above is handled first, and each turn then reads the
            // next one. The null frame tells readKeyValue that the node is a file.
            while (!atEnd) {
                if (!readKeyValue(nullptr, item, number, key, seen) || !r_.readKey(key, atEnd))
                    return false;
            }
            return true;
        }
        VNTFileContainer* folder = nullptr;
        if (parent) {
            folder = parent->appendContainer(name_, size);
        } else {
            root_ = VNTFileContainer::make(name_, size);
            folder = root_.get();
        }
        // A folder of a name and a size only has been read to its end already.
        if (atEnd)
            return true;
        // The key already taken from the stream travels in the frame as pending; without it,
        // read() would take that key's value for the next key.
        stack_.push_back(Frame{folder, number, 0, false, seen, true, key});
        return true;
    } catch (const std::exception& e) {
        return r_.fail(std::string("cannot build the tree: ") + e.what());
    }
}

// One keyed value of a node after its leading name and size. `frame` is the
// node's own frame when it is a folder.
// The keys only a file node has: its hard-link identity and, for a gathered
// node, how many files it stands for.
bool TreeReader::readFileKey(VNTFileItem* file, uint64_t number, Key key, Tag tag)
{
    // The caller has already read the tag and passes only HardLink or Smaller, so whatever is not
    // HardLink below is the gathered count.
    if (key == Key::HardLink) {
        uint64_t count = 0;
        // A reader that has already failed keeps its own, more exact error; the message about the
        // array's shape is for a wrong tag or count.
        if (tag != Tag::Array || !r_.readArrayCount(count) || count != 4)
            return !r_.failed() ? r_.fail("the hardLink of " + where(number) + " is not an array of 4 numbers") : false;
        uint64_t values[4];
        for (uint64_t& value : values) {
            if (!r_.readTag(tag))
                return false;
            if (tag != Tag::Unsigned)
                return r_.fail("the hardLink of " + where(number) + " holds a value that is not an unsigned number");
            if (!r_.readUnsignedBody(value))
                return false;
        }
        file->setFileIdentity({values[0], values[1], values[2], values[3]});
        return true;
    }
    if (tag != Tag::Unsigned)
        return r_.fail("the smallerFiles of " + where(number) + " is not an unsigned number");
    uint64_t count = 0;
    if (!r_.readUnsignedBody(count))
        return false;
    // The node already has its name here, and markGathered can refuse the count; a refusal makes
    // the whole archive fail instead of leaving an ordinary file behind.
    if (!file->markGathered(count))
        return r_.fail(where(number) + " stands for " + std::to_string(count) + " smaller files but is named \"" +
                       std::string(file->itemName()) + "\"");
    return true;
}

// Reads the value of one key and stores, checks or skips it; false means that the reader holds an
// error. The frame is null for a file, whose folder keys are then skipped. Children are not read
// here: subitems only prepares the frame, and read() goes on from there.
bool TreeReader::readKeyValue(Frame* frame, VNTFileItem* node, uint64_t number, uint32_t key, uint16_t& seen)
{
    const Key k = keyOf(key);
    // All unknown names share the one value Other, so two different unknown keys would look like a
    // repeat; they are left out of the duplicate check.
    if (k != Key::Other) {
        if (seen & bit(k))
            return r_.fail("key \"" + r_.keyName(key) + "\" appears twice in " + where(number));
        seen |= bit(k);
    }
    // Reached when the name comes after some other key, so the node already exists with an empty
    // name and is renamed. Name and size are handled before the tag is read below because their
    // helpers read it themselves.
    if (k == Key::Name) {
        std::string name;
        if (!readName(name, number))
            return false;
        node->setItemName(name);
        return true;
    }
    if (k == Key::Size) {
        uint64_t size;
        if (!readSize(size, number))
            return false;
        node->setItemSize(size);
        return true;
    }
    Tag tag{};
    // From here on the tag is consumed, and each branch that succeeds must consume exactly the
    // rest of the value, or the next readKey would start in the middle of it.
    if (!r_.readTag(tag))
        return false;
    // The measure is the whole tree's and only the root's key; elsewhere, and
    // keys this reader does not know, are skipped.
    if (k == Key::Measure && frame && stack_.size() == 1) {
        if (tag != Tag::Text)
            return r_.fail("the sizeMeasure of " + where(number) + " is not a text");
        std::string_view name;
        if (!r_.readStringBody(name, scratch_))
            return false;
        const auto measure = VNTSizeMeasureNamed(name);
        if (!measure)
            return r_.fail("the tree measures \"" + std::string(name) + "\", a size this reader does not know");
        frame->container->setSizeMeasure(*measure);
        return true;
    }
    // The stack size alone does not identify the root: it is also 1 while a file directly in the
    // root is read. The frame, null for files, tells the two apart.
    if (frame && stack_.size() == 1 && (k == Key::Host || k == Key::Pruned)) {
        if (k == Key::Host) {
            if (tag != Tag::Text)
                return r_.fail("the scanHost of " + where(number) + " is not a text");
            std::string_view host;
            if (!r_.readStringBody(host, scratch_))
                return false;
            frame->container->setScanHost(std::string(host));
            return true;
        }
        uint64_t below = 0;
        if (tag != Tag::Unsigned)
            return r_.fail("the prunedBelow of " + where(number) + " is not an unsigned number");
        if (!r_.readUnsignedBody(below))
            return false;
        frame->container->setPrunedBelow(below);
        return true;
    }
    if (!frame && (k == Key::HardLink || k == Key::Smaller))
        return readFileKey(node, number, k, tag);
    // How many folders the scan could not read: the root's too (version 2 on).
    if (k == Key::UnreadableCount && frame && stack_.size() == 1) {
        uint64_t count;
        // With a wrong tag the body is not touched and the message is made here; with the right
        // tag a failed body read has already left its error in the reader.
        if (tag != Tag::Unsigned || !r_.readUnsignedBody(count))
            return tag == Tag::Unsigned ? false
                                        : r_.fail("the unreadableFolders of " + where(number) + " is not an unsigned number");
        frame->container->setUnreadableFolders(count);
        return true;
    }
    // A folder whose contents the scan could not read (version 2 on).
    if (k == Key::Unreadable && frame) {
        if (tag != Tag::Null)
            return r_.fail("the unreadable mark of " + where(number) + " is not null");
        frame->container->markUnreadable();
        return true;
    }
    // Who a folder was on its file system (version 3 on), for finding moves.
    if (frame && k == Key::Identity) {
        uint64_t identity = 0;
        if (tag != Tag::Unsigned)
            return r_.fail("the folderIdentity of " + where(number) + " is not an unsigned number");
        if (!r_.readUnsignedBody(identity))
            return false;
        // Accepts 1 to 2^48 - 1, that is up to 281474976710655.
        if (identity == 0 || identity >= (uint64_t(1) << 48))
            return r_.fail("the folderIdentity of " + where(number) + " is out of range");
        frame->container->setFolderIdentity(identity);
        return true;
    }
    // Skips what does not apply to this node, such as a hardLink on a folder, a scanHost below the
    // root or any remaining key of a file. Past this point the node is a folder and the key is
    // either Subitems or Parent.
    if (!frame || k == Key::Other || k == Key::Measure || k == Key::Host || k == Key::Pruned || k == Key::HardLink ||
        k == Key::Smaller || k == Key::UnreadableCount || k == Key::Unreadable || k == Key::Identity)
        return r_.skipValue(tag);
    if (k == Key::Subitems) {
        if (tag != Tag::Array)
            return r_.fail("the subitems of " + where(number) + " are not an array");
        uint64_t count;
        if (!r_.readArrayCount(count))
            return false;
        if (count > UINT32_MAX)
            return r_.fail("a folder of " + std::to_string(count) + " entries is over the limit");
        // An empty array has no entries to wait for, so the frame stays in key mode.
        if (count == 0)
            return true;
        // A node takes at least 3 bytes (tag, class, end), so every entry still
        // announced by the open folders must fit in the bytes left. This keeps
        // the lists reserved here, summed over all levels, within a fixed
        // multiple of the file's size.
        if (count > (r_.bytesLeft() / 3) - std::min(pendingChildren_, r_.bytesLeft() / 3))
            return r_.fail("the subitems of " + where(number) + " announce " + std::to_string(count) +
                           " entries, more than the rest of the file can hold");
        // The count has passed the bound above: with 300 bytes left and 40 entries pending, 100 -
        // 40 lets 60 through and stops 61. The min there keeps the unsigned subtraction from
        // wrapping when more entries are pending than would fit.
        frame->container->reserveSubitems(frame->container->subitems().size() + static_cast<std::size_t>(count));
        frame->remaining = count;
        frame->inSubitems = true;
        // Counted for all open folders together and lowered in read() as each entry is started, so
        // nested folders cannot each claim the same remaining bytes.
        pendingChildren_ += count;
        return true;
    }
    // The parent: null for the root, else the folder that lists this one.
    const bool isRoot = stack_.size() == 1;
    if (tag == Tag::Null) {
        if (!isRoot)
            return r_.fail("the parentContainer of " + where(number) + " is null, but a folder lists it");
        return true;
    }
    if (tag != Tag::Reference)
        return r_.fail("the parentContainer of " + where(number) + " is not an object reference");
    uint64_t target;
    if (!r_.readReferenceBody(target))
        return false;
    if (isRoot)
        return r_.fail("the root " + where(number) + " names a parentContainer");
    // The folder being read is on top of the stack and the one that lists it is directly below. If
    // object 5 lies on top of object 2, its parentContainer must be 2.
    const uint64_t lister = stack_[stack_.size() - 2].number;
    if (target != lister)
        return r_.fail("the parentContainer of " + where(number) + " is object " + std::to_string(target) +
                       ", but object " + std::to_string(lister) + " lists it");
    return true;
}

// Drives the whole read without recursion. Each turn looks at the top frame and either starts its
// next child, which may push a new frame, or handles one of its keys; a folder's end pops it, and
// the archive's root is complete when the stack is empty.
std::shared_ptr<VNTFileContainer> TreeReader::read()
{
    Tag tag{};
    if (!r_.readHeader() || !r_.readTag(tag))
        return nullptr;
    if (tag != Tag::Object) {
        r_.fail("the root value is not an object");
        return nullptr;
    }
    if (!beginNode(nullptr))
        return nullptr;
    try {
        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            if (frame.inSubitems) {
                if (frame.remaining == 0) {
                    // The last child is done, so the same folder goes back to reading keys, such
                    // as the parentContainer that writeTree puts after the array.
                    frame.inSubitems = false;
                    continue;
                }
                // Both counters are lowered before beginNode, because a child folder pushed there
                // may move the stack's storage and invalidate this reference.
                --frame.remaining;
                --pendingChildren_;
                if (!r_.readTag(tag))
                    return nullptr;
                if (tag != Tag::Object) {
                    // Each node must be written out inside the folder that lists it. A reference
                    // would give one node two places, which a tree cannot hold.
                    r_.fail(tag == Tag::Reference
                                ? "the subitems of " + where(frame.number) + " list a node that is listed elsewhere"
                                : "the subitems of " + where(frame.number) + " hold a value that is not a node");
                    return nullptr;
                }
                if (!beginNode(frame.container))
                    return nullptr;
                continue;
            }
            // The key beginNode read ahead is used once, on the folder's first turn; later turns
            // read a new key from the stream.
            uint32_t key = frame.pendingKey;
            bool atEnd = false;
            if (frame.hasPendingKey)
                frame.hasPendingKey = false;
            else if (!r_.readKey(key, atEnd))
                return nullptr;
            if (atEnd) {
                stack_.pop_back();
                continue;
            }
            Frame* self = &stack_.back();
            // The set of seen keys is the frame's own, so duplicates are found even when a whole
            // subtree was read between the two keys.
            if (!readKeyValue(self, self->container, self->number, key, self->seen))
                return nullptr;
        }
    } catch (const std::exception& e) {
        r_.fail(std::string("cannot build the tree: ") + e.what());
        return nullptr;
    }
    // A complete root is not enough: the reader must also accept the end of the archive before the
    // tree is handed out.
    if (!r_.finish())
        return nullptr;
    // Moves the tree out of the member. On the failing paths it stays there, and this reader's
    // hold on the partial tree ends when the TreeReader is destroyed.
    return std::move(root_);
}

} // namespace

// The error text is set only on failure and may be null when the caller does not want it.
bool VNTTreeArchive::writeRoot(const VNTFileContainer& root, VNTArchiveSink& sink, std::string* error)
{
    VNTKeyedArchiver archiver(sink);
    if (writeTree(root, archiver))
        return true;
    if (error)
        *error = archiver.error();
    return false;
}

bool VNTTreeArchive::writeRootToFile(const VNTFileContainer& root, const std::string& path, std::string* error)
{
    // save supplies the sink and its own string for the reason, so a failure inside the tree
    // reaches it through the lambda's result and that string.
    return VNTArchiveFileWriter::save(
        path, [&](VNTArchiveSink& sink, std::string& why) { return writeRoot(root, sink, &why); }, error);
}

std::shared_ptr<VNTFileContainer> VNTTreeArchive::readRoot(VNTArchiveSource& source, std::string* error)
{
    VNTArchiveReader reader(source);
    TreeReader tree(reader);
    auto root = tree.read();
    // The reason is copied out here because the reader that holds it ends with this function.
    if (!root && error)
        *error = reader.error();
    return root;
}

std::shared_ptr<VNTFileContainer> VNTTreeArchive::readRootFromFile(const std::string& path, std::string* error)
{
    VNTArchiveFileSource file;
    if (!file.open(path)) {
        if (error)
            *error = file.errorText();
        return nullptr;
    }
    // The reason is collected locally so that the path can be put in front of it; the text of a
    // failed open is passed on as it is.
    std::string why;
    auto root = readRoot(file, &why);
    if (!root && error)
        *error = path + ": " + why;
    return root;
}
