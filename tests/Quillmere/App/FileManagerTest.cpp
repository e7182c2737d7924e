#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

#include "App/FileManager.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "support/UrlCatcher.h"

using namespace quillmere;

namespace {

// A file manager on the bus: records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    QString startupId;

public slots:
    void ShowItems(const QStringList& uris, const QString& startup) {
        shown = uris;
        startupId = startup;
    }
};

// A private session bus with nothing to start on demand, so no real file manager can answer.
class PrivateBus {
public:
    explicit PrivateBus(const test::TempDir& dir) {
        const auto config = dir.write("bus.conf", "<busconfig><type>session</type>"
                                                  "<listen>unix:tmpdir=" + dir.path() + "</listen><auth>EXTERNAL</auth>"
                                                  "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                                  "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                                                  "</busconfig>");
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                       QStringLiteral("--config-file=") + QString::fromStdString(config)});
        if (daemon_.waitForReadyRead(5000)) address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished(2000);
    }
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }

private:
    QProcess daemon_;
    QString address_;
};

} // namespace

TEST(FileManager, RevealAsksTheFileManagerElseOpensTheFolder) {
    test::TempDir dir;
    const std::string file = dir.write("Quillmere-1-2.ips", "{}\n");
    test::UrlCatcher folders(QStringLiteral("file"));
    PrivateBus bus(dir);
    QDBusConnection client = bus.connect(QStringLiteral("reveal-client"));
    QDBusConnection peer = bus.connect(QStringLiteral("reveal-peer"));
    ASSERT_TRUE(client.isConnected() && peer.isConnected());

    // Nobody owns the name: the folder opens instead.
    FileManager::reveal(QString::fromStdString(file), client);
    ASSERT_TRUE(test::waitFor([&] { return !folders.opened.empty(); }));
    EXPECT_EQ(folders.opened[0], QUrl::fromLocalFile(QString::fromStdString(dir.path())));

    FakeFileManager manager;
    ASSERT_TRUE(peer.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                    QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(peer.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    FileManager::reveal(QString::fromStdString(file), client);
    ASSERT_TRUE(test::waitFor([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(QString::fromStdString(file)).toString()});
    EXPECT_EQ(manager.startupId, QString());
    EXPECT_EQ(folders.opened.size(), 1u);

    // A file that is gone: its folder, without asking the bus.
    FileManager::reveal(QString::fromStdString(dir / "gone.ips"), client);
    EXPECT_EQ(folders.opened.size(), 2u);

    QDBusConnection::disconnectFromBus(QStringLiteral("reveal-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("reveal-peer"));
}

#include "FileManagerTest.moc"
