// What the folder sections' tests share: the application delegate with its
// preferences in a temporary file, reaching the fake desktop services on the
// private session bus; the sections under test, shown as in their tab and
// ended with their background work; and reading a section's outlets.
#pragma once

#include "app/TALVENAppDelegate.h"
#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENFolderSection.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "tests/support/qt/FakeDesktopServices.h"
#include "tests/support/qt/PrivateSessionBus.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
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

template <class Section>
class FolderSectionFixture : public ::testing::Test {
protected:
    static constexpr int kSectionWaitMs = 30000;

    // The delegate with notifications shown and every hidden item and file
    // above 1 byte listed, its notifications going to the fake desktop
    // services on `bus` when that runs, or nowhere.
    void setUpDelegate(PrivateSessionBus* bus)
    {
        const bool running = bus && bus->isRunning();
        center_.emplace(running ? bus->address() : QStringLiteral("unix:path=/nonexistent/vantory-test/bus"));
        if (running) {
            server_ = std::make_unique<FakeDesktopServices>(bus->address(), FakeDesktopServices::Notifications);
            if (!server_->isRegistered())
                server_.reset();
        }
        defaults_.emplace(config_.filePath(QStringLiteral("Delegate.conf")));
        delegate_ = std::make_unique<TALVENAppDelegate>(*defaults_, *center_);
        delegate_->setShowNotificationPreference(1);
        delegate_->setHiddenItemPreference(4);   // hidden items above 1 byte
        delegate_->setLargeFilePreference(4);    // files above 1 byte
    }

    // The sections gone and their background work ended.
    void endSections()
    {
        sections_.clear();
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kSectionWaitMs)));
    }

    void TearDown() override
    {
        endSections();
        delegate_.reset();
    }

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
    std::optional<UserNotificationCenter> center_;
    std::unique_ptr<FakeDesktopServices> server_;
    std::optional<UserDefaults> defaults_;
    std::unique_ptr<TALVENAppDelegate> delegate_;
    std::vector<std::unique_ptr<Section>> sections_;
};

} // namespace vantory::test
