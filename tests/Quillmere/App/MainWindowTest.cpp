/*
 * Shows a main window and checks its title, then that it closes and hides once pending events have
 * run.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "App/MainWindow.h"

using namespace quillmere;

TEST(MainWindow, TitleAndCleanClose) {
    MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillmere"));
    QApplication::processEvents();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}
