/*
 * Checks that reveal asks a file manager on D-Bus to show a file, and opens the containing folder
 * instead when nobody owns the name or the file is gone.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>

#include "App/FileManager.h"
#include "support/EventLoop.h"
#include "support/FakeFileManager.h"
#include "support/TempDir.h"
#include "support/UrlCatcher.h"

using namespace quillmere;

TEST(FileManager, RevealAsksTheFileManagerElseOpensTheFolder) {
    test::TempDir dir;
    const std::string file = dir.write("Quillmere-1-2.ips", "{}\n");
    test::UrlCatcher folders(QStringLiteral("file"));
    // A bus of its own keeps the desktop's real file manager from answering; client makes the
    // calls and peer, a second connection, publishes the fake one.
    test::PrivateBus bus(dir);
    QDBusConnection client = bus.connect(QStringLiteral("reveal-client"));
    QDBusConnection peer = bus.connect(QStringLiteral("reveal-peer"));
    ASSERT_TRUE(client.isConnected() && peer.isConnected());

    // Nobody owns the name: the folder opens instead.
    FileManager::reveal(QString::fromStdString(file), client);
    ASSERT_TRUE(test::waitFor([&] { return !folders.opened.empty(); }));
    EXPECT_EQ(folders.opened[0], QUrl::fromLocalFile(QString::fromStdString(dir.path())));

    test::FakeFileManager manager;
    ASSERT_TRUE(manager.publish(peer));
    FileManager::reveal(QString::fromStdString(file), client);
    ASSERT_TRUE(test::waitFor([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(QString::fromStdString(file)).toString()});
    EXPECT_EQ(manager.startupId, QString());
    // Still one folder: an answered request does not also open it.
    EXPECT_EQ(folders.opened.size(), 1u);

    // A file that is gone: its folder, without asking the bus.
    FileManager::reveal(QString::fromStdString(dir / "gone.ips"), client);
    // Checked without waiting, as this folder is opened before reveal returns.
    EXPECT_EQ(folders.opened.size(), 2u);

    QDBusConnection::disconnectFromBus(QStringLiteral("reveal-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("reveal-peer"));
}

