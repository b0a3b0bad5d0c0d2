// The preview controller: folder listing with readdir, the bookmark access it
// keeps balanced, and its answers to the preview panel.

#include "quicklook/TALVENQuicklookController.h"

#include "platform/Bookmark.h"
#include "platform/FileManager.h"
#include "platform/PreviewPanel.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// Turns one file path into a list of its sibling files and serves that list to the preview panel
// by index. quickLookItems fills qlArray_ before it shows and reloads the panel, which then reads
// the list back through the count and item methods. The panel holds this object as delegate and
// data source from beginPreviewPanelControl until the matching end call, or until the destructor
// breaks the link. A non-empty homeURL_ or scanURL_ stands for one started bookmark access that
// still has to be stopped.
const QString kHomeFolderKey = QStringLiteral("homeFolder");

// Whether the entry names a folder, following symbolic links; the type the
// listing gives spares the stat for plain files and folders.
bool isFolder(const struct dirent& entry, const std::string& path)
{
#ifdef _DIRENT_HAVE_D_TYPE
    // Symbolic links and entries of unknown type match neither test and fall through to stat,
    // since some file systems report no type in the listing.
    if (entry.d_type == DT_REG)
        return false;
    if (entry.d_type == DT_DIR)
        return true;
#else
    (void)entry;
#endif
    struct stat st {};
    // A dangling link makes stat fail, so it counts as no folder and stays in the preview list.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

TALVENQuicklookController::Singleton::Singleton()
    : std::logic_error("Singleton")
{
}

TALVENQuicklookController::TALVENQuicklookController()
{
    throw Singleton();
}

TALVENQuicklookController::TALVENQuicklookController(PrivateTag, UserDefaults& defaults)
    : defaults_(&defaults)
{
    // An empty URL means that no access was started; the destructor makes the same test, so it
    // stops only what was started here.
    homeURL_ = Bookmark::URLByResolvingBookmarkForKey(*defaults_, kHomeFolderKey);
    if (!homeURL_.isEmpty())
        Bookmark::startAccessingSecurityScopedResource(homeURL_);
    // Right after the main window controller, which leads the panel's chain.
    // The chain belongs to the main thread, where a first call from another
    // thread hands the insertion.
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no main thread to hand over to, so the insertion is
    // made directly.
    if (!app || QThread::currentThread() == app->thread())
        PreviewPanel::insertResponderAfterFirst(this);
    else
        QMetaObject::invokeMethod(
            app, [this] { PreviewPanel::insertResponderAfterFirst(this); }, Qt::QueuedConnection);
}

TALVENQuicklookController& TALVENQuicklookController::sharedStore()
{
    static TALVENQuicklookController* const shared = [] {
        auto* controller = new TALVENQuicklookController(PrivateTag{}, UserDefaults::standardUserDefaults());
        // Made on whichever thread asked first, it lives on the main thread.
        if (QCoreApplication* app = QCoreApplication::instance(); app && controller->thread() != app->thread())
            controller->moveToThread(app->thread());
        return controller;
    }();
    return *shared;
}

std::unique_ptr<TALVENQuicklookController> TALVENQuicklookController::makePrivate(UserDefaults& defaults)
{
    return std::unique_ptr<TALVENQuicklookController>(new TALVENQuicklookController(PrivateTag{}, defaults));
}

TALVENQuicklookController::~TALVENQuicklookController()
{
    PreviewPanel::removeResponder(this);
    if (PreviewPanel::sharedPreviewPanelExists()) {
        PreviewPanel* panel = PreviewPanel::sharedPreviewPanel();
        // Each role is compared before it is cleared, so that another object that has meanwhile
        // become the panel's source or delegate keeps its place.
        if (panel->dataSource() == this)
            panel->setDataSource(nullptr);
        if (panel->delegate() == this)
            panel->setDelegate(nullptr);
    }
    if (!scanURL_.isEmpty())
        Bookmark::stopAccessingSecurityScopedResource(scanURL_);
    if (!homeURL_.isEmpty())
        Bookmark::stopAccessingSecurityScopedResource(homeURL_);
    qlArray_.clear();
}

void TALVENQuicklookController::quickLookItem(const std::string& path)
{
    quickLookItems(path);
}

bool TALVENQuicklookController::quickLookItem(const std::string& path, const QString& scanKey)
{
    const QUrl resolved = Bookmark::URLByResolvingBookmarkForKey(*defaults_, scanKey);
    if (!scanURL_.isEmpty())
        Bookmark::stopAccessingSecurityScopedResource(scanURL_);
    scanURL_ = resolved;
    if (scanURL_.isEmpty())
        return false;
    Bookmark::startAccessingSecurityScopedResource(scanURL_);
    quickLookItem(path);
    return true;
}

std::vector<std::string> TALVENQuicklookController::previewListForPath(const std::string& path)
{
    std::vector<std::string> items;
    const std::string folder = FileManager::parentFolderOfPath(path);
    if (folder.empty())
        return items;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return items;
    std::size_t start = 0;
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.empty())
            continue;
        std::string item = folder;
        item += '/';
        item += name;
        // Hidden files are left out, except the one asked for: a table that
        // lists hidden items previews them, and a list without it would open
        // on another file.
        if (name.front() == '.' && item != path)
            continue;
        if (isFolder(*entry, item))
            continue;
        if (item == path)
            start = items.size();
        items.push_back(std::move(item));
    }
    ::closedir(dir);
    std::rotate(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(start), items.end());
    return items;
}

void TALVENQuicklookController::quickLookItems(const std::string& path)
{
    qlArray_ = previewListForPath(path);
    // A folder asked for leads, ahead of the files beside it: the panel
    // shows its facts rather than a file the user did not pick.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        qlArray_.insert(qlArray_.begin(), path);
    PreviewPanel* panel = PreviewPanel::sharedPreviewPanel();
    if (panel->isVisible())
        panel->makeKeyWindow();
    else
        panel->makeKeyAndOrderFront();
    panel->setCurrentPreviewItemIndex(0);
    panel->reloadData();
}

bool TALVENQuicklookController::acceptsPreviewPanelControl(PreviewPanel* panel)
{
    (void)panel;
    return true;
}

void TALVENQuicklookController::beginPreviewPanelControl(PreviewPanel* panel)
{
    panel->setDelegate(this);
    panel->setDataSource(this);
}

void TALVENQuicklookController::endPreviewPanelControl(PreviewPanel* panel)
{
    panel->setDelegate(nullptr);
    panel->setDataSource(nullptr);
}

int TALVENQuicklookController::numberOfPreviewItemsInPreviewPanel(PreviewPanel* panel)
{
    (void)panel;
    return static_cast<int>(qlArray_.size());
}

QUrl TALVENQuicklookController::previewItemAtIndex(PreviewPanel* panel, int index)
{
    (void)panel;
    // An empty list rejects index 0 as well, so the caller gets an empty URL instead of a read
    // past the end.
    if (index < 0 || static_cast<std::size_t>(index) >= qlArray_.size())
        return {};
    return QUrl::fromEncoded(FileManager::fileUriForPath(qlArray_[static_cast<std::size_t>(index)]));
}

std::string TALVENQuicklookController::previewItemPathAtIndex(PreviewPanel* panel, int index)
{
    (void)panel;
    if (index < 0 || static_cast<std::size_t>(index) >= qlArray_.size())
        return {};
    return qlArray_[static_cast<std::size_t>(index)];
}

bool TALVENQuicklookController::handleEvent(PreviewPanel* panel, QEvent* event)
{
    (void)panel;
    // A null event is tested first and counts as not handled.
    return event && event->type() == QEvent::KeyPress;
}

QRect TALVENQuicklookController::sourceFrameOnScreenForPreviewItem(PreviewPanel* panel, int index) const
{
    (void)panel;
    (void)index;
    return QRect();
}
