// The drawn controls made from an interface file through the loader's
// registry, with the looks an interface file gives them.

#include "controls/ControlsRegistration.h"

#include <QWidget>

#include <gtest/gtest.h>
#include <memory>

#include "controls/TALVENButton.h"
#include "controls/TALVENButtonCell.h"
#include "controls/TALVENProgressBar.h"
#include "controls/TALVENTitleView.h"
#include "platform/NibLoader.h"
#include "tests/support/std/TemporaryFolder.h"

namespace {

// The object names here are the keys the test later passes to findChild, and the class names must
// match the registered ones. Only the two buttons get a text property; the title view and the bar
// keep whatever their constructors set.
const char kSample[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>ControlsSample</class>
 <widget class="QWidget" name="ControlsSample">
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="TALVENTitleView" name="titleview"/></item>
   <item><widget class="TALVENProgressBar" name="folderGraph"/></item>
   <item>
    <widget class="TALVENButton" name="scanButton">
     <property name="text"><string>Scan</string></property>
    </widget>
   </item>
   <item>
    <widget class="TALVENButtonCell" name="chooseButton">
     <property name="text"><string>Choose</string></property>
    </widget>
   </item>
  </layout>
 </widget>
 <customwidgets>
  <customwidget><class>TALVENTitleView</class><extends>QWidget</extends><header>controls/TALVENTitleView.h</header></customwidget>
  <customwidget><class>TALVENProgressBar</class><extends>QWidget</extends><header>controls/TALVENProgressBar.h</header></customwidget>
  <customwidget><class>TALVENButton</class><extends>QPushButton</extends><header>controls/TALVENButton.h</header></customwidget>
  <customwidget><class>TALVENButtonCell</class><extends>QPushButton</extends><header>controls/TALVENButtonCell.h</header></customwidget>
 </customwidgets>
</ui>
)";

} // namespace

TEST(ControlsRegistration, InterfaceFilesMakeTheControlsWithTheirLooks)
{
    // Registration comes before loadNib because the loader makes these classes by name from its
    // registry.
    registerControlClasses();
    registerControlClasses();   // a second call changes nothing
    for (const char* name : {"TALVENButton", "TALVENButtonCell", "TALVENProgressBar", "TALVENTitleView"})
        EXPECT_TRUE(NibLoader::isWidgetClassRegistered(QString::fromLatin1(name))) << name;

    vantory::test::TemporaryFolder folder;
    folder.writeText("ControlsSample.ui", kSample);
    // The bundle folders are static state shared by the whole test program. They are saved here
    // and put back right after the load, ahead of the first ASSERT, since a failed ASSERT returns
    // at once and would leave later tests searching the temporary folder.
    const QStringList bundle = NibLoader::bundleFolders();
    NibLoader::setBundleFolders({QString::fromStdString(folder.path())});
    const NibLoadResult result = NibLoader::loadNib(QStringLiteral("ControlsSample"), nullptr);
    NibLoader::setBundleFolders(bundle);
    ASSERT_TRUE(result.loaded()) << result.problems.join(QStringLiteral("; ")).toStdString();
    // Checked apart from loaded(), so a load that succeeds but still reports problems fails too.
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join(QStringLiteral("; ")).toStdString();
    // value(0) yields null on an empty list instead of reading out of range, and the cast yields
    // null for a non-widget, so the next line catches both. The load had no parent, so the
    // unique_ptr deletes the top widget and its children with it.
    std::unique_ptr<QWidget> top(qobject_cast<QWidget*>(result.topLevelObjects.value(0)));
    ASSERT_NE(top, nullptr);

    // findChild matches type as well as name, so a plain QPushButton called scanButton would give
    // null here.
    auto* button = top->findChild<TALVENButton*>(QStringLiteral("scanButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->title(), QStringLiteral("Scan"));
    EXPECT_EQ(button->titleColor(), QColor(Qt::white));
    EXPECT_FALSE(button->run10p7Mode());
    EXPECT_TRUE(button->wantsUpdateLayer());
    button->setTitle(QStringLiteral("Sort by name"));
    EXPECT_EQ(button->titleColor(), QColor(Qt::white));

    auto* cell = top->findChild<TALVENButtonCell*>(QStringLiteral("chooseButton"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), QStringLiteral("Choose"));
    EXPECT_EQ(cell->titleColor(), QColor(Qt::black));

    auto* bar = top->findChild<TALVENProgressBar*>(QStringLiteral("folderGraph"));
    ASSERT_NE(bar, nullptr);
    // 0.5 has an exact binary form, so comparing floats for equality is sound.
    EXPECT_EQ(bar->barPercent(), 0.5f);
    EXPECT_FALSE(bar->fColor().isValid());

    EXPECT_NE(top->findChild<TALVENTitleView*>(QStringLiteral("titleview")), nullptr);
}
