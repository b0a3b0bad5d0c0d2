// What the folder sections' tests share: the services a section is handed
// (preferences of the test's, a notifier that records, user defaults in a
// temporary file, a preview controller of the test's own, a file manager on
// a private session bus with no desktop services); the sections
// under test, shown as in their tab and ended with their background work;
// and reading a section's outlets.
#pragma once

#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENFolderSection.h"
#include "folders/TALVENScanNotifier.h"
#include "folders/TALVENSectionServices.h"
#include "platform/FileManager.h"
#include "platform/OpenPanel.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "quicklook/TALVENQuicklookController.h"
#include "tests/support/qt/PrivateSessionBus.h"
#include "tests/support/qt/TestPreferences.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantory::test {

inline std::vector<std::string> rowNames(const TALVENFolderSection& section)
{
    std::vector<std::string> names;
    for (const auto& row : section.scanArray())
        names.push_back(row->folderName());
    return names;
}

template <class T>
T* outlet(const TALVENFolderSection& section, const char* name)
{
    return qvariant_cast<T*>(section.property(name));
}

inline std::string text(const QLabel* label)
{
    return label ? label->text().toStdString() : std::string("(no label)");
}

inline bool shown(const QWidget* widget)
{
    return widget && !widget->isHidden();
}

// The scan-end notifications a section sent, in order, as "completed home
// PATH TOTAL" or "canceled folder PATH TOTAL", with " key K" for a record;
// from whatever thread.
class RecordingNotifier : public TALVENScanNotifier {
public:
    void showCompletedNotification(const ScanEnd& scan) override { record("completed " + describe(scan)); }
    void showCanceledNotification(const ScanEnd& scan) override { record("canceled " + describe(scan)); }
    static std::string describe(const ScanEnd& scan)
    {
        return ((scan.homeFolder ? QStringLiteral("home ") : QStringLiteral("folder ")) + scan.folder + QLatin1Char(' ')
                + scan.total + (scan.scanKey.isEmpty() ? QString() : QStringLiteral(" key ") + scan.scanKey))
            .toStdString();
    }

    std::vector<std::string> notifications() const
    {
        std::lock_guard lock(mutex_);
        return notifications_;
    }
    // True once `count` have come (within 10 s).
    bool waitFor(std::size_t count) const
    {
        return QTest::qWaitFor([&] { return notifications().size() >= count; }, 10000);
    }
    std::string last() const
    {
        const std::vector<std::string> all = notifications();
        return all.empty() ? std::string() : all.back();
    }

private:
    void record(std::string line)
    {
        std::lock_guard lock(mutex_);
        notifications_.push_back(std::move(line));
    }

    mutable std::mutex mutex_;
    std::vector<std::string> notifications_;
};

// Presses the folder-scan section's Scan and chooses `folder` in the
// folder picker it opens (within `waitMs`); false when either fails.
template <class ScanSection>
bool pressScanAndChoose(ScanSection& section, const std::string& folder, int waitMs = 30000)
{
    section.scanButtonPressed();
    QWidget* window = section.view()->window();
    return QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }, waitMs) &&
           OpenPanel::chooseInVisiblePanel(window, QString::fromStdString(folder));
}

template <class Section>
class FolderSectionFixture : public ::testing::Test {
protected:
    static constexpr int kSectionWaitMs = 30000;

    // Notifications shown, every hidden item and file above 1 byte listed,
    // the user defaults in a temporary file, a preview controller and a file
    // manager of the test's own.
    FolderSectionFixture()
    {
        // The process's session bus is a private one, with no desktop
        // services on it (before anything asks Qt for the session bus).
        sessionBus_ = PrivateSessionBus::instance().isRunning();
        preferences_.showNotification = 1;
        preferences_.hiddenItem = 4;   // hidden items above 1 byte
        preferences_.largeFile = 4;    // files above 1 byte
        defaults_.emplace(config_.filePath(QStringLiteral("Sections.conf")));
        quicklook_ = TALVENQuicklookController::makePrivate(*defaults_);
    }

    // What a section made now is handed.
    TALVENSectionServices services()
    {
        TALVENSectionServices services;
        services.preferences = &preferences_;
        services.notifier = &notifier_;
        services.defaults = &*defaults_;
        services.quicklook = [this] { return quicklook_.get(); };
        services.fileManager = &fileManager_;
        services.largeLevelSize = largeLevelSize_;
        return services;
    }

    // The sections gone and their background work ended.
    void endSections()
    {
        sections_.clear();
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kSectionWaitMs)));
    }

    void TearDown() override { endSections(); }

    // `section`, kept until the test ends, with its view on screen.
    Section& showSection(std::unique_ptr<Section> made)
    {
        sections_.push_back(std::move(made));
        Section& section = *sections_.back();
        QWidget* view = section.view();
        EXPECT_TRUE(view);
        if (view) {
            view->resize(900, 600);
            view->show();
        }
        return section;
    }

    // The cell the table shows for `row`, once it does (within 5 s).
    TALVENFolderCellView* cellAt(TALVENFolderSection& section, int row)
    {
        TableView* table = outlet<TableView>(section, "tableView");
        TALVENFolderCellView* cell = nullptr;
        (void)QTest::qWaitFor([&] {
            cell = table ? qobject_cast<TALVENFolderCellView*>(table->viewAtRow(row)) : nullptr;
            return cell != nullptr;
        }, 5000);
        return cell;
    }

    QTemporaryDir config_;
    TestPreferences preferences_;
    RecordingNotifier notifier_;
    std::optional<UserDefaults> defaults_;
    std::unique_ptr<TALVENQuicklookController> quicklook_;
    const FileManager fileManager_;
    std::size_t largeLevelSize_ = 0;
    // True when the private session bus runs: then no file manager answers.
    bool sessionBus_ = false;
    std::vector<std::unique_ptr<Section>> sections_;
};

} // namespace vantory::test
