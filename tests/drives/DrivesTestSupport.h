// Shared by the drive section's tests: the private bus as the system bus (set
// before anything uses it), a section loaded from its interface file with a
// fixed list of volumes, and the cell of a row.
#pragma once

#include "drives/TALVENDriveCellView.h"
#include "drives/TALVENDriveViewController.h"
#include "platform/TableView.h"
#include "tests/drives/TestVolume.h"
#include "tests/support/qt/FakeUDisks2.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantory::test {

constexpr int kWaitMs = 10000;

class SystemBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override { available = FakeUDisks2::usePrivateBusAsSystemBus(&why); }
    static inline bool available = false;
    static inline QString why;
};

// A drive section on its own, shown, with the given volumes (or the real ones
// when `volumes` is null).
struct LoadedSection {
    explicit LoadedSection(std::shared_ptr<std::vector<VolumeInfo>> volumes, bool watch = false,
                           TALVENDrivePreferences preferences = {}, const Launcher* launcher = nullptr)
    {
        TALVENDriveViewController::Services services;
        services.preferences = std::move(preferences);
        services.launcher = launcher;
        section = std::make_unique<TALVENDriveViewController>(std::move(services));
        section->setWatchesMounts(watch);
        if (volumes)
            section->setVolumeSource([volumes] { return *volumes; });
        reloads = std::make_unique<QSignalSpy>(section.get(), &TALVENDriveViewController::drivesReloaded);
        view = section->view();
        if (view) {
            view->resize(900, 700);
            view->show();
        }
    }
    ~LoadedSection()
    {
        reloads.reset();
        section.reset();
    }
    bool waitForReloads(int count) { return QTest::qWaitFor([&] { return reloads->count() >= count; }, kWaitMs); }
    TALVENDriveCellView* cellAt(int row)
    {
        TALVENDriveCellView* cell = nullptr;
        (void)QTest::qWaitFor([&] {
            cell = qobject_cast<TALVENDriveCellView*>(section->tableView()->viewAtRow(row));
            return cell != nullptr;
        }, kWaitMs);
        return cell;
    }
    int rowOf(const std::string& mountPoint) const
    {
        const auto& rows = section->disksArray();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].diskFullPath() == mountPoint)
                return static_cast<int>(i);
        return -1;
    }

    std::unique_ptr<TALVENDriveViewController> section;
    std::unique_ptr<QSignalSpy> reloads;
    QWidget* view = nullptr;
};

} // namespace vantory::test
