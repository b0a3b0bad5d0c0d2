// The preview controller: the order of the folder listing it hands the panel,
// the one shared instance, the bookmark access it keeps balanced, and how it
// drives the shared preview panel.

#include "quicklook/TALVENQuicklookController.h"

#include "platform/Bookmark.h"
#include "platform/PlainText.h"
#include "platform/PreviewPanel.h"
#include "platform/UserDefaults.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using vantory::test::TemporaryFolder;

// The names the file system lists in `folder`, in its order.
std::vector<std::string> listed(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, which then fails the count of six in
    // SetUp.
    if (!dir)
        return names;
    // The order is whatever readdir gives, unsorted, and "." and ".." come along with it; the
    // fixture drops both through its test on the leading dot.
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// Fills one folder with the kinds of entry that the listing treats differently, then reads the
// folder back to build the expected lists. The order belongs to the file system and can differ
// between machines, so the tests derive it from files_ and never spell it out.
class PreviewListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tmp_.writeText("a.txt", "a");
        tmp_.writeText("b.txt", "b");
        tmp_.writeText("c.txt", "c");
        // The byte 0xE9 followed by a dot is not valid UTF-8, so this name comes through unchanged
        // only if paths stay raw bytes from the listing to the result.
        tmp_.writeText("caf\xe9.txt", "not UTF-8");
        tmp_.writeText(".hidden", "h");
        tmp_.writeText(".other", "o");
        tmp_.makeFolder("sub");
        tmp_.makeFolder(".git");
        // The three links have different fates: one to a folder is left out, one to a file and one
        // to nothing are kept.
        tmp_.makeLink("toSub", "sub");
        tmp_.makeLink("toA", "a.txt");
        tmp_.makeLink("dangling", "nothing-here");
        // The files a preview may page through, in listing order.
        for (const std::string& name : listed(tmp_.path()))
            if (name[0] != '.' && name != "sub" && name != "toSub")
                files_.push_back(tmp_.file(name));
        // a.txt, b.txt, c.txt, the name that is not UTF-8, toA and dangling make six. The tests
        // use files_[3], front() and back(), so a wrong count has to stop the test here.
        ASSERT_EQ(files_.size(), 6u);
        // With the hidden file asked for, it too, in its listed place.
        for (const std::string& name : listed(tmp_.path()))
            if (name == ".hidden" || (name[0] != '.' && name != "sub" && name != "toSub"))
                filesAndHidden_.push_back(tmp_.file(name));
    }

    // files_ rotated to begin at `first`.
    std::vector<std::string> from(std::size_t first) const
    {
        std::vector<std::string> order = files_;
        // With first = 3 the indices 0 1 2 3 4 5 become 3 4 5 0 1 2: what stood before the
        // requested file moves to the end and keeps its order.
        std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(first), order.end());
        return order;
    }
    // filesAndHidden_ rotated to begin at the hidden file.
    std::vector<std::string> hiddenFirst() const
    {
        std::vector<std::string> order = filesAndHidden_;
        // The search goes by full path, because the lists hold full paths and not bare names.
        const auto hidden = std::find(order.begin(), order.end(), tmp_.file(".hidden"));
        std::rotate(order.begin(), hidden, order.end());
        return order;
    }
    std::size_t indexOf(const std::string& name) const
    {
        // A name that is not in files_ gives files_.size(), and from() with that value returns the
        // list unrotated.
        return static_cast<std::size_t>(std::find(files_.begin(), files_.end(), tmp_.file(name)) - files_.begin());
    }

    TemporaryFolder tmp_;
    std::vector<std::string> files_;
    std::vector<std::string> filesAndHidden_;
};

TEST_F(PreviewListTest, theRequestedFileComesFirstAndTheRestKeepTheirListedOrder)
{
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> expected;
    };
    // Where the path asked for is not itself listed (a folder, a link to one, a missing file,
    // another spelling) the expected list is from(0), the plain listing with nothing moved to the
    // front.
    const std::vector<Case> cases = {
        {"the first listed", files_.front(), from(0)},
        {"one in the middle", files_[3], from(3)},
        {"the last listed: it, then the others from the first", files_.back(), from(files_.size() - 1)},
        {"a name that is not UTF-8", tmp_.file("caf\xe9.txt"), from(indexOf("caf\xe9.txt"))},
        {"a link to a file is a file", tmp_.file("toA"), from(indexOf("toA"))},
        {"a dangling link is listed like a file", tmp_.file("dangling"), from(indexOf("dangling"))},
        {"a folder is never listed", tmp_.file("sub"), from(0)},
        {"nor a link to one", tmp_.file("toSub"), from(0)},
        {"a hidden file asked for comes first; no other hidden file is listed", tmp_.file(".hidden"), hiddenFirst()},
        {"a hidden folder asked for is not", tmp_.file(".git"), from(0)},
        {"a file that is gone", tmp_.file("gone.txt"), from(0)},
        {"another spelling of the path is not the same string", tmp_.path() + "//a.txt", from(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TALVENQuicklookController::previewListForPath(c.path), c.expected);
    }
}

TEST(PreviewList, foldersWithoutPlainFilesOrThatCannotBeListedGiveNothing)
{
    // The folder "only" holds two folders and a hidden file that is not the one asked for, so
    // nothing in it qualifies. A parent that does not exist and a path without a slash give an
    // empty list too, not an error.
    TemporaryFolder tmp;
    tmp.makeFolder("only/one");
    tmp.makeFolder("only/two");
    tmp.writeText("only/.profile", "x");
    EXPECT_TRUE(TALVENQuicklookController::previewListForPath(tmp.file("only/one")).empty());
    EXPECT_TRUE(TALVENQuicklookController::previewListForPath(tmp.file("missing/a.txt")).empty());
    EXPECT_TRUE(TALVENQuicklookController::previewListForPath("a.txt").empty());
}

TEST(PreviewList, atTheTopOfTheRootTheItemsBeginWithTwoSlashes)
{
    std::vector<std::string> items = TALVENQuicklookController::previewListForPath("//no-such-file-here");
    // rfind with position 0 can match only at the start, so this is a prefix test. The folder part
    // of the path is kept as given: "/" plus the separator gives the two slashes.
    for (const std::string& item : items)
        EXPECT_EQ(item.rfind("//", 0), 0u) << item;
}

TEST(QuicklookSingleton, plainConstructionIsRefusedAndTheSharedOneIsMadeOnce)
{
    try {
        TALVENQuicklookController refused;
        FAIL() << "constructed";
    } catch (const TALVENQuicklookController::Singleton& error) {
        EXPECT_STREQ(error.what(), "Singleton");
    }

    std::atomic<bool> go{false};
    // Sized before the threads start, so the vector never reallocates, and each thread writes only
    // its own element. That is why no lock is needed.
    std::vector<TALVENQuicklookController*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            // The threads spin here until all of them exist, which makes their calls to
            // sharedStore() overlap as closely as possible.
            while (!go.load())
                std::this_thread::yield();
            seen[i] = &TALVENQuicklookController::sharedStore();
        });
    go = true;
    for (std::thread& t : threads)
        t.join();
    for (TALVENQuicklookController* controller : seen)
        EXPECT_EQ(controller, &TALVENQuicklookController::sharedStore());
    // The first call may have come from a worker thread that has ended by now. The instance must
    // still belong to the application's thread, since Qt delivers a QObject's queued calls and
    // events in the thread it belongs to.
    EXPECT_EQ(TALVENQuicklookController::sharedStore().thread(), QCoreApplication::instance()->thread());
}

// Drives a private controller against the one shared panel. The panel, its responder chain and the
// bookmark access counts outlive a test, so SetUp puts them in a known state and TearDown undoes
// what the test did to them.
class QuicklookControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The count covers the whole process, so TearDown compares it with this starting value and
        // not with zero.
        baseline_ = Bookmark::totalAccessCount();
        defaults_ = std::make_unique<UserDefaults>(QString::fromStdString(tmp_.file("defaults.conf")));
        tmp_.writeText("home/h1.txt", "home");
        tmp_.writeText("scanA/a1.txt", "a1");
        tmp_.writeText("scanA/a2.txt", "a2");
        tmp_.writeText("scanB/b1.txt", "b1");
        // The bookmarks must be stored before controller() is first called, because a new
        // controller takes up the home folder from these defaults.
        ASSERT_TRUE(Bookmark::storeBookmarkForURL(*defaults_, url("home"), QStringLiteral("homeFolder")));
        ASSERT_TRUE(Bookmark::storeBookmarkForURL(*defaults_, url("scanA"), QStringLiteral("key-A")));
        ASSERT_TRUE(Bookmark::storeBookmarkForURL(*defaults_, url("scanB"), QStringLiteral("key-B")));

        panel_ = PreviewPanel::sharedPreviewPanel();
        panel_->orderOut();
        // The window controller leads the chain and declines the panel.
        PreviewPanel::setResponderChain([this] {
            // Counting the calls lets a test tell whether the panel went looking for a controller
            // again.
            ++chainAsked_;
            return QList<PreviewPanelController*>{&window_};
        });
    }
    void TearDown() override
    {
        // The controller goes first: its end releases the folders it holds, and only then can the
        // access count be back at the baseline.
        controller_.reset();
        panel_->orderOut();
        // The chain's function captures this fixture, so it must not stay installed after the
        // fixture is gone.
        PreviewPanel::setResponderChain({});
        EXPECT_EQ(Bookmark::totalAccessCount(), baseline_) << "access left unbalanced";
    }

    QUrl url(const std::string& relative) const
    {
        return QUrl::fromLocalFile(QString::fromStdString(tmp_.file(relative)));
    }
    TALVENQuicklookController& controller()
    {
        // Made on first use, so a test can change the defaults or open the panel beforehand. After
        // controller_.reset() the next call builds a new controller from the defaults as they are
        // then.
        if (!controller_)
            controller_ = TALVENQuicklookController::makePrivate(*defaults_);
        return *controller_;
    }
    bool shown(const std::function<void()>& action)
    {
        // The spy has to exist before the action runs. wait() counts only signals that arrive
        // while it waits, so this returns true when the item change comes through the event loop
        // after the action, within five seconds.
        QSignalSpy spy(panel_, &PreviewPanel::currentPreviewItemChanged);
        action();
        return spy.wait(5000);
    }

    struct DecliningWindow : PreviewPanelController {
        bool acceptsPreviewPanelControl(PreviewPanel*) override { return false; }
        void beginPreviewPanelControl(PreviewPanel*) override {}
        void endPreviewPanelControl(PreviewPanel*) override {}
    } window_;

    TemporaryFolder tmp_;
    int baseline_ = 0;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<TALVENQuicklookController> controller_;
    PreviewPanel* panel_ = nullptr;
    int chainAsked_ = 0;
};

TEST_F(QuicklookControllerTest, holdsTheHomeFolderForItsWholeLife)
{
    EXPECT_EQ(controller().homeURL(), url("home"));
    EXPECT_EQ(Bookmark::accessCount(url("home")), 1);
    EXPECT_TRUE(controller().scanURL().isEmpty());
    controller_.reset();
    EXPECT_EQ(Bookmark::accessCount(url("home")), 0);

    // Without the stored bookmark the next controller has no home folder: its homeURL() is empty,
    // and it is still made.
    defaults_->removeObjectForKey(QStringLiteral("homeFolder"));
    EXPECT_TRUE(controller().homeURL().isEmpty());
}

TEST_F(QuicklookControllerTest, aRequestShowsThePanelOnTheRequestedFileAmongItsFolder)
{
    const std::string a1 = tmp_.file("scanA/a1.txt"), a2 = tmp_.file("scanA/a2.txt");
    ASSERT_TRUE(shown([&] { controller().quickLookItem(a2); }));
    EXPECT_TRUE(panel_->isVisible());
    EXPECT_EQ(panel_->currentController(), &controller()) << "found after the window controller";
    EXPECT_EQ(panel_->dataSource(), &controller());
    EXPECT_EQ(panel_->delegate(), &controller());
    // a2 was asked for, so it leads the list at index 0 wherever the file system lists it.
    EXPECT_EQ(panel_->currentPreviewItemIndex(), 0);
    EXPECT_EQ(panel_->currentPreviewItemPath(), a2);
    EXPECT_EQ(controller().qlArray().size(), 2u);

    // Again while it is visible: made key, not brought to the front anew (the
    // chain is asked only when the panel is ordered front), and the list is
    // built afresh for the new file.
    QTest::keyClick(panel_, Qt::Key_Right);
    // Taken after the key press, so the comparison below covers the second request alone.
    const int asked = chainAsked_;
    ASSERT_TRUE(shown([&] { controller().quickLookItem(a1); }));
    EXPECT_EQ(chainAsked_, asked);
    EXPECT_EQ(panel_->currentPreviewItemIndex(), 0);
    EXPECT_EQ(panel_->currentPreviewItemPath(), a1);
    EXPECT_EQ(controller().qlArray().front(), a1);

    panel_->orderOut();
    EXPECT_EQ(panel_->dataSource(), nullptr) << "control ends with the panel";
}

// The space bar in the sidebar before any preview opens the panel on "No
// items"; the first preview after that, which makes the controller, must
// still show its file, on the first request and on the next.
TEST_F(QuicklookControllerTest, theFirstPreviewAfterThePanelWasOpenedEmptyShowsItsFile)
{
    ASSERT_TRUE(shown([&] { PreviewPanel::toggleSharedPreviewPanel(); }));
    ASSERT_TRUE(panel_->isVisible());
    EXPECT_EQ(panel_->findChild<QStackedWidget*>()->currentWidget()->objectName(), QStringLiteral("emptyPage"));
    // The chain offers only the window that declines, so the panel is open with nobody in control
    // of it.
    ASSERT_FALSE(controller_) << "no controller yet";

    const std::string a1 = tmp_.file("scanA/a1.txt"), a2 = tmp_.file("scanA/a2.txt");
    for (const std::string& file : {a1, a2}) {
        // For ".../scanA/a1.txt" this gives "a1.txt". Its first two characters, "a1", are also the
        // text SetUp wrote into that file, which is what the text page is compared with below.
        const QString name = QString::fromStdString(file.substr(file.rfind('/') + 1));
        ASSERT_TRUE(shown([&] { controller().quickLookItem(file, QStringLiteral("key-A")); }));
        EXPECT_EQ(panel_->currentController(), &controller());
        EXPECT_EQ(panel_->currentPreviewItemPath(), file);
        EXPECT_EQ(panel_->findChild<QStackedWidget*>()->currentWidget()->objectName(), QStringLiteral("textPage"));
        EXPECT_EQ(panel_->findChild<QPlainTextEdit*>(QStringLiteral("previewText"))->toPlainText(),
                  name.left(2));
        EXPECT_EQ(PlainText::fittedLabelText(panel_->findChild<QLabel*>(QStringLiteral("itemCaption"))), name);
        EXPECT_EQ(panel_->windowTitle(), name);
    }
}

TEST_F(QuicklookControllerTest, keyedRequestsHoldOneScanFolderAtATime)
{
    const std::string a1 = tmp_.file("scanA/a1.txt"), b1 = tmp_.file("scanB/b1.txt");
    ASSERT_TRUE(shown([&] { controller().quickLookItem(a1, QStringLiteral("key-A")); }));
    EXPECT_EQ(controller().scanURL(), url("scanA"));
    EXPECT_EQ(Bookmark::accessCount(url("scanA")), 1);
    EXPECT_EQ(panel_->currentPreviewItemPath(), a1);

    ASSERT_TRUE(shown([&] { controller().quickLookItem(b1, QStringLiteral("key-B")); }));
    // Taking up the second folder stops access to the first, so the controller never ends up
    // holding both.
    EXPECT_EQ(Bookmark::accessCount(url("scanA")), 0);
    EXPECT_EQ(Bookmark::accessCount(url("scanB")), 1);
    EXPECT_EQ(panel_->currentPreviewItemPath(), b1);

    // A key without a bookmark lets go of the last folder and leaves the panel alone.
    panel_->orderOut();
    const std::vector<std::string> before = controller().qlArray();
    // Called without shown(), since no item change is expected and waiting for one would only run
    // into the timeout.
    controller().quickLookItem(a1, QStringLiteral("no-such-key"));
    EXPECT_TRUE(controller().scanURL().isEmpty());
    EXPECT_EQ(Bookmark::accessCount(url("scanB")), 0);
    EXPECT_FALSE(panel_->isVisible());
    EXPECT_EQ(controller().qlArray(), before);

    // Takes a folder up again so that the controller is destroyed while it holds an access and
    // controls a visible panel; both must be given up.
    ASSERT_TRUE(shown([&] { controller().quickLookItem(a1, QStringLiteral("key-A")); }));
    controller_.reset();
    EXPECT_EQ(Bookmark::accessCount(url("scanA")), 0) << "the controller's end stops the scan folder's access";
    EXPECT_EQ(panel_->dataSource(), nullptr);
}

TEST_F(QuicklookControllerTest, anEmptyFolderShowsThePanelWithNoItem)
{
    tmp_.makeFolder("empty/sub");
    // The item change is signalled for an empty list too, which is what lets shown() return true
    // here.
    ASSERT_TRUE(shown([&] { controller().quickLookItem(tmp_.file("empty/nothing.txt")); }));
    EXPECT_TRUE(panel_->isVisible());
    EXPECT_EQ(controller().numberOfPreviewItemsInPreviewPanel(panel_), 0);
    EXPECT_TRUE(panel_->currentPreviewItem().isEmpty());
}

TEST_F(QuicklookControllerTest, aFolderAskedForLeadsAheadOfTheFilesBesideIt)
{
    tmp_.makeFolder("level/sub");
    tmp_.writeFile("level/a.txt", 3);
    ASSERT_TRUE(shown([&] { controller().quickLookItem(tmp_.file("level/sub")); }));
    // previewListForPath() never lists a folder, so the list for this request is the requested
    // folder followed by that listing.
    EXPECT_EQ(controller().qlArray(), (std::vector<std::string>{tmp_.file("level/sub"), tmp_.file("level/a.txt")}));
    EXPECT_EQ(panel_->currentPreviewItemPath(), tmp_.file("level/sub"));
}

TEST_F(QuicklookControllerTest, answersThePanelWithBytesAndEncodedUrlsAndClaimsOnlyKeyPresses)
{
    const std::string name = tmp_.file("scanA/\xff-raw.txt");
    tmp_.writeText("scanA/\xff-raw.txt", "raw");
    ASSERT_TRUE(shown([&] { controller().quickLookItem(name); }));
    EXPECT_EQ(controller().previewItemPathAtIndex(panel_, 0), name);
    // 0xFF cannot occur in UTF-8. In the URL it must appear percent-encoded as the single byte
    // %FF, while the path form returns the raw byte.
    EXPECT_TRUE(controller().previewItemAtIndex(panel_, 0).toEncoded().endsWith("/scanA/%FF-raw.txt"));
    // The list holds three files, so 99 is past its end and -1 is before its start. Both give an
    // empty answer instead of an error.
    EXPECT_EQ(controller().previewItemPathAtIndex(panel_, 99), "");
    EXPECT_TRUE(controller().previewItemAtIndex(panel_, -1).isEmpty());
    EXPECT_EQ(panel_->currentPreviewItemPath(), name);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QEvent other(QEvent::MouseButtonPress);
    // True means the controller claims the event. The release of the same key and the mouse press
    // must be left to the panel.
    EXPECT_TRUE(controller().handleEvent(panel_, &press));
    EXPECT_FALSE(controller().handleEvent(panel_, &release));
    EXPECT_FALSE(controller().handleEvent(panel_, &other));
    EXPECT_TRUE(controller().acceptsPreviewPanelControl(panel_));
    EXPECT_TRUE(controller().sourceFrameOnScreenForPreviewItem(panel_, 0).isNull());
}

} // namespace
