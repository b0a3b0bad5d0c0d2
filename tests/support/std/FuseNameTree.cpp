// The FUSE protocol spoken directly on /dev/fuse: enough requests for listing
// folders, looking names up and reading attributes. A held listing is simply
// not answered yet: FUSE matches answers to requests by their number.
#include "tests/support/std/FuseNameTree.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vantory::test {

// Builds the whole tree before the server thread starts and leaves it unchanged afterwards, so the
// server reads nodes_ without a lock. A failed step returns early with mounted_ still false, and
// the destructor undoes whatever was reached.
FuseNameTree::FuseNameTree(const std::vector<Entry>& entries)
{
    nodes_.push_back({0, "", 0, true, 0, false, false, {}});
    for (const Entry& entry : entries) {
        const std::size_t slash = entry.path.rfind('/');
        uint64_t parent = 1;
        if (slash != std::string::npos) {
            // The parent is the folder already made with that path.
            const std::string parentPath = entry.path.substr(0, slash);
            // Entry i gets node id i + 2, as ids start at 1 and the root has the first. For {"a",
            // "a/b"}, "a" is node 2 and "a/b" is node 3 with parent 2. The search stops at the
            // entry itself, so a parent listed later is not found and the entry lands in the root.
            for (std::size_t i = 0; i < entries.size() && entries[i].path != entry.path; ++i)
                if (entries[i].path == parentPath)
                    parent = i + 2;
        }
        nodes_.push_back({parent, entry.path.substr(slash == std::string::npos ? 0 : slash + 1), entry.size,
                          entry.folder, entry.type, entry.unknownInListing, entry.held, {}});
        nodes_[parent - 1].children.push_back(nodes_.size());
    }

    char pattern[] = "/tmp/vantory-fuse-XXXXXX";
    if (!mkdtemp(pattern))
        return;
    path_ = pattern;
    fd_ = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    releaseFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ < 0 || releaseFd_ < 0)
        return;
    char options[128];
    // The kernel sends this mount's requests to the descriptor given as fd. rootmode is octal and
    // says directory; allow_other admits users other than the one who mounted.
    std::snprintf(options, sizeof options, "fd=%d,rootmode=40000,user_id=%u,group_id=%u,allow_other", fd_,
                  unsigned(getuid()), unsigned(getgid()));
    if (mount("vantory-test", path_.c_str(), "fuse", MS_NOSUID | MS_NODEV, options) != 0)
        return;
    mounted_ = true;
    server_ = std::thread([this] { serve(); });
}

FuseNameTree::~FuseNameTree()
{
    // A reader blocked in a held listing would keep the lazy unmount from
    // ending the server.
    releaseHeld();
    if (mounted_)
        umount2(path_.c_str(), MNT_DETACH);
    // The server leaves its loop when the unmount ends the connection. The descriptors are closed
    // only after the join because it polls them until then.
    if (server_.joinable())
        server_.join();
    if (fd_ >= 0)
        close(fd_);
    if (releaseFd_ >= 0)
        close(releaseFd_);
    if (!path_.empty())
        rmdir(path_.c_str());
}

// Sends one answer in a single write, as the device expects a whole message whose length matches
// header.len. Callers pass a positive errno, which goes out negated and without a body: ENOENT
// becomes 16 bytes with error -2.
void FuseNameTree::reply(uint64_t unique, int error, const void* body, std::size_t size)
{
    std::vector<char> out(sizeof(fuse_out_header) + (error ? 0 : size));
    fuse_out_header header{};
    header.len = static_cast<uint32_t>(out.size());
    header.error = -error;
    header.unique = unique;
    std::memcpy(out.data(), &header, sizeof header);
    if (!error && size)
        std::memcpy(out.data() + sizeof header, body, size);
    (void)!write(fd_, out.data(), out.size());
}

bool FuseNameTree::waitUntilHeld(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(holdMutex_);
    // A release also ends the wait, so a caller does not sit out the timeout for a listing that
    // will no longer be held.
    return holdChanged_.wait_for(lock, timeout, [this] { return !pending_.empty() || released_; }) &&
           !pending_.empty();
}

void FuseNameTree::releaseHeld()
{
    {
        std::lock_guard lock(holdMutex_);
        if (released_)
            return;
        // Set under the same lock as serve()'s decision to hold a listing: a listing is either in
        // pending_ before this, to be answered at the wake-up below, or it sees the flag and is
        // answered at once.
        released_ = true;
    }
    holdChanged_.notify_all();
    if (releaseFd_ >= 0) {
        const uint64_t one = 1;
        (void)!write(releaseFd_, &one, sizeof one);
    }
}

// Offsets count children. With three children and room for two, the entries carry off 1 and 2, the
// next request comes with offset 2 for the third, and the one at offset 3 gets an empty body,
// which ends the listing.
void FuseNameTree::replyListing(uint64_t unique, uint64_t node, uint64_t offset, uint32_t size)
{
    std::vector<char> out;
    const std::vector<uint64_t>& children = nodes_[node - 1].children;
    for (std::size_t i = offset; i < children.size(); ++i) {
        const Node& child = nodes_[children[i] - 1];
        // Records are padded to 8 bytes: a 300-byte name takes 24 + 300 = 324, padded to 328. Only
        // whole records go in, and namelen keeps the true length.
        const std::size_t length = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + child.name.size());
        if (out.size() + length > size)
            break;
        fuse_dirent entry{};
        entry.ino = children[i];
        entry.off = i + 1;
        entry.namelen = static_cast<uint32_t>(child.name.size());
        uint32_t type = DT_REG;
        if (child.unknownInListing)
            type = DT_UNKNOWN;
        else if (child.folder)
            type = DT_DIR;
        else if (child.type)
            type = IFTODT(child.type);
        entry.type = type;
        const std::size_t at = out.size();
        out.resize(at + length, 0);
        std::memcpy(out.data() + at, &entry, FUSE_NAME_OFFSET);
        std::memcpy(out.data() + at + FUSE_NAME_OFFSET, child.name.data(), child.name.size());
    }
    reply(unique, 0, out.data(), out.size());
}

void FuseNameTree::serve()
{
    // Each read takes one whole request, and the kernel refuses a buffer that could not hold the
    // largest write agreed in FUSE_INIT.
    std::vector<char> buffer(1 << 20);
    const auto attrOf = [this](uint64_t id) {
        const Node& node = nodes_[id - 1];
        fuse_attr attr{};
        attr.ino = id;
        attr.size = node.size;
        attr.mode = node.folder ? (S_IFDIR | 0755) : ((node.type ? node.type : S_IFREG) | 0644);
        if (node.type == S_IFCHR || node.type == S_IFBLK)
            attr.rdev = makedev(1, 3);
        attr.nlink = node.folder ? 2 : 1;
        attr.uid = getuid();
        attr.gid = getgid();
        attr.blksize = 4096;
        return attr;
    };
    bool releasedSeen = false;
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {releaseFd_, POLLIN, 0}};
        // The eventfd is never read and stays readable, so it is left out once seen; otherwise
        // poll would keep returning at once.
        if (poll(fds, releasedSeen ? 1 : 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (!releasedSeen && (fds[1].revents & POLLIN)) {
            releasedSeen = true;
            std::vector<PendingListing> waiting;
            {
                // Takes the list under the lock but answers outside it, so that waitUntilHeld()
                // need not wait for the device.
                std::lock_guard lock(holdMutex_);
                waiting.swap(pending_);
            }
            for (const PendingListing& listing : waiting) {
                replyListing(listing.unique, listing.node, listing.offset, listing.size);
                ++releasedCount_;
            }
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const ssize_t got = read(fd_, buffer.data(), buffer.size());
        if (got < 0) {
            // ENOENT here means that the request was withdrawn before it was read.
            if (errno == EINTR || errno == EAGAIN || errno == ENOENT)
                continue;
            return; // ENODEV: unmounted
        }
        fuse_in_header in;
        std::memcpy(&in, buffer.data(), sizeof in);
        const char* body = buffer.data() + sizeof in;
        const bool known = in.nodeid >= 1 && in.nodeid <= nodes_.size();
        switch (in.opcode) {
        case FUSE_INIT: {
            fuse_init_in init;
            std::memcpy(&init, body, sizeof init);
            fuse_init_out out{};
            out.major = FUSE_KERNEL_VERSION;
            // Answering with minor 22 fixes the layout of this answer, hence the shorter size sent
            // below; fields added later are left out.
            out.minor = 22;
            out.max_readahead = init.max_readahead;
            out.max_background = 16;
            out.congestion_threshold = 12;
            out.max_write = 65536;
            reply(in.unique, 0, &out, FUSE_COMPAT_22_INIT_OUT_SIZE);
            break;
        }
        case FUSE_LOOKUP: {
            const std::string name(body);
            uint64_t found = 0;
            if (known)
                for (uint64_t child : nodes_[in.nodeid - 1].children)
                    if (nodes_[child - 1].name == name)
                        found = child;
            if (!found) {
                reply(in.unique, ENOENT, nullptr, 0);
                break;
            }
            fuse_entry_out out{};
            out.nodeid = found;
            // The kernel may reuse the answer for 60 seconds, which cannot go stale as the tree
            // stays fixed.
            out.entry_valid = out.attr_valid = 60;
            out.attr = attrOf(found);
            reply(in.unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_GETATTR: {
            if (!known) {
                reply(in.unique, ENOENT, nullptr, 0);
                break;
            }
            fuse_attr_out out{};
            out.attr_valid = 60;
            out.attr = attrOf(in.nodeid);
            reply(in.unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_OPENDIR: {
            fuse_open_out out{};
            reply(in.unique, known && nodes_[in.nodeid - 1].folder ? 0 : ENOTDIR, &out, sizeof out);
            break;
        }
        case FUSE_READDIR: {
            fuse_read_in request;
            std::memcpy(&request, body, sizeof request);
            if (!known) {
                reply(in.unique, ENOENT, nullptr, 0);
                break;
            }
            bool hold = false;
            if (nodes_[in.nodeid - 1].held) {
                std::lock_guard lock(holdMutex_);
                if (!released_) {
                    pending_.push_back({in.unique, in.nodeid, request.offset, request.size});
                    hold = true;
                }
            }
            // No reply yet: the reader stays blocked in the kernel while this loop goes on serving
            // other requests.
            if (hold) {
                holdChanged_.notify_all();
                break;
            }
            replyListing(in.unique, in.nodeid, request.offset, request.size);
            break;
        }
        case FUSE_STATFS: {
            fuse_statfs_out out{};
            out.st.bsize = out.st.frsize = 4096;
            // Tells callers that ask for the limit that names may be longer than 255 bytes.
            out.st.namelen = 1024;
            reply(in.unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_RELEASEDIR:
        case FUSE_RELEASE:
        case FUSE_FLUSH:
        case FUSE_ACCESS:
        case FUSE_DESTROY:
            reply(in.unique, 0, nullptr, 0);
            break;
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT:
            break; // these take no answer
        // A request not handled here still needs an answer, or its caller would stay blocked.
        default:
            reply(in.unique, ENOSYS, nullptr, 0);
        }
    }
}

} // namespace vantory::test
