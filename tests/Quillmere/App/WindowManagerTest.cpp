/*
 * Takes the main window through its life on a ShellFixture: made on demand, closed, shown again,
 * minimized, and opened with a saved geometry. The first test is one sequence, each stage starting
 * from the state the last one left, and it checks the widget against the model's demand,
 * navigation and settings. The second starts afresh and prepares the settings and content before
 * any window exists.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>

#include "App/MainWindow.h"
#include "support/ShellFixture.h"

using namespace quillmere;

TEST(WindowManager, OneWindowThatHidesOnCloseAndComesBackAsItWas) {
    test::ShellFixture f;
    WindowManager& windows = f.app->windows();
    EXPECT_EQ(windows.window(), nullptr); // made on first demand
    windows.showMainWindow(Page::memory);
    MainWindow* window = windows.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillmere"));
    EXPECT_EQ(window->minimumSize(), QSize(960, 620));
    // 1240 × 800 where the screen has room, else as much as it shows, down to the minimum.
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    // An available width of 1100 gives 1100, 1920 gives 1240, and 800 still gives the minimum 960.
    EXPECT_EQ(window->width(), std::clamp(room.width(), 960, 1240)) << room.width();
    EXPECT_EQ(window->height(), std::clamp(room.height(), 620, 800)) << room.height();
    EXPECT_TRUE(f.model().demand().windowVisible);
    // Until the sidebar and pages are set, the frame names the selected page.
    auto* title = window->findChild<QLabel*>(QStringLiteral("pageTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Memory"));

    // Unlike the 1240 × 800 opening size, so the size check after reopening tells a kept size from
    // a reset one.
    window->resize(1000, 700);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(f.model().demand().windowVisible);
    EXPECT_FALSE(f.model().settings().storedValue(QLatin1String(SettingKeys::mainWindow)).toByteArray().isEmpty());

    // With no page given, the earlier choice of Memory has to survive.
    windows.showMainWindow();
    EXPECT_EQ(windows.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(1000, 700));
    EXPECT_EQ(f.model().navigation().selectedPage(), Page::memory);
    EXPECT_TRUE(f.model().demand().windowVisible);

    window->showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(f.model().demand().windowVisible);
    windows.showMainWindow();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(f.model().demand().windowVisible);
}

TEST(WindowManager, TheSavedGeometryIsUsedNextTimeAndTheContentComesFromTheFactory) {
    test::ShellFixture f;
    MainWindow sized;
    sized.resize(1111, 777);
    // Stored before the first show, since that is when the window is made.
    f.model().settings().writeValue(QLatin1String(SettingKeys::mainWindow), sized.saveGeometry());
    QWidget* made = nullptr;
    // Keeps the pointer, so the last check compares the very widget, not just its type.
    f.app->windows().setContentFactory([&made](QWidget* parent) { return made = new QLabel(parent); });
    f.app->windows().showMainWindow();
    EXPECT_EQ(f.app->windows().window()->size(), QSize(1111, 777));
    EXPECT_EQ(f.app->windows().window()->centralWidget(), made);
}
