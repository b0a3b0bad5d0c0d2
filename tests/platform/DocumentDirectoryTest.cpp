// The document directory: under the XDG data home, made when missing.

#include "platform/DocumentDirectory.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(DocumentDirectoryTest, IsMadeUnderTheDataHomeAndMadeAgainWhenRemoved)
{
    const QString expected = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Vantory");
    // Starting without the folder means the checks below can only pass if the call made it.
    QDir(expected).removeRecursively();

    EXPECT_EQ(documentDirectory(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(documentDirectoryPath(), expected.toStdString());

    // A path remembered from the first call without a fresh look at the disk would fail here.
    ASSERT_TRUE(QDir(expected).removeRecursively());
    EXPECT_EQ(documentDirectory(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

} // namespace
