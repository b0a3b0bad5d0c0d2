// The black-titled button, as an interface file makes it.

#include "controls/TALVENButtonCell.h"

#include <gtest/gtest.h>

TEST(TALVENButtonCell, TitleIsBlackInTheStandardLook)
{
    TALVENButtonCell button;
    button.setText(QStringLiteral("Choose"));
    EXPECT_EQ(button.titleColor(), QColor(Qt::black));
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(Qt::black));
    EXPECT_EQ(button.palette().color(QPalette::WindowText), QColor(Qt::black));
}
